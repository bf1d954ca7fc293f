// Start's checks: the public address of the web page, and the folders a run writes to, on
// real folders.
#include "StartChecks.h"

#include "FakeClock.h"
#include "PublicAddress.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string Advice = " does not exist.\nPlease create it, or choose a folder inside your "
                           "home folder.";

TEST(StartChecks, MissingFolderOutsideTheHomeIsRefusedByNameAndOneInsideItPasses) {
    TempFolder folder;
    const std::string home = folder.File("home");
    const std::string outside = folder.File("outside");
    std::filesystem::create_directories(outside + "/www");
    ScopedEnvironment homeVariable("HOME", home.c_str());
    FakeClock files(0);
    struct Case {
        std::string capture;
        std::string image;
        std::string animation;
        std::string message;
    };
    const Case cases[] = {
        {outside + "/screen.bmp", outside + "/www/screen.gif", "", ""},
        {home + "/Pictures/Vellicor/screen.bmp", home + "/Pictures/screen.gif",
         home + "/a/b/movie.gif", ""},
        {outside + "/new/screen.bmp", "", "",
         "The folder " + outside +
             "/new of the screen "
             "capture file" +
             Advice},
        {home + "/screen.bmp", outside + "/www/../gone/screen.gif", outside + "/x/movie.gif",
         "The folder " + outside + "/gone of the image" + Advice},
        {home + "/screen.bmp", "", home + "/../elsewhere/movie.gif",
         "The folder " + folder.File("elsewhere") + " of the animation" + Advice},
        {"screen.bmp", "", "relative/movie.gif", "The folder relative of the animation" + Advice},
    };
    for (const Case& c : cases) {
        MainDlgSettings settings;
        settings.captureFile = c.capture;
        settings.imageFile = c.image;
        settings.animationFile = c.animation;
        EXPECT_EQ(FolderCheckMessage(settings, files), c.message) << c.capture;
    }
    EXPECT_FALSE(std::filesystem::exists(home)) << "the check makes nothing";
}

const std::string AddressMessage =
    "Please enter the public address of the web page: an http:// or https:// address with a "
    "host, such as https://example.org/cam/.";

TEST(StartChecks, PublicAddressIsCheckedOnlyWithTheWebPageOn) {
    struct Case {
        std::string address;
        bool good;
    };
    const Case cases[] = {
        {"https://example.org/cam/", true},
        {"http://example.org", true},
        {"HTTPS://Example.ORG/cam/index.html?x=1#top", true},
        {"http://127.0.0.1:8080/", true},
        {"http://[::1]:8080/cam/", true},
        {"https://b\xc3\xbc" "cher.example/%20cam/", true},
        {"https://example.org:65535/", true},
        {"", false},
        {"example.org/cam/", false},
        {"ftp://example.org/cam/", false},
        {"https:/example.org/", false},
        {"https://", false},
        {"https:///cam/", false},
        {"https://?x", false},
        {"https://:8080/", false},
        {"https://example.org:/", false},
        {"https://example.org:0/", false},
        {"https://example.org:65536/", false},
        {"https://example.org:80a/", false},
        {"http://[]/", false},
        {"http://[::1/", false},
        {"http://[::1]x/", false},
        {"https://user:secret@example.org/", false},
        {" https://example.org/", false},
        {"https://example.org/cam /", false},
        {"https://example.org/\ncam", false},
        {"https://exa\"mple.org/", false},
        {"javascript:alert(1)//https://example.org/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPublicAddress(c.address), c.good) << c.address;
        MainDlgSettings settings;
        settings.captureFile = "screen.bmp";
        settings.publicAddress = c.address;
        EXPECT_EQ(SettingsCheckMessage(settings), nullptr) << "page off: " << c.address;
        settings.publishWebPage = 1;
        const char* message = SettingsCheckMessage(settings);
        EXPECT_EQ(message == nullptr ? "" : message, c.good ? "" : AddressMessage) << c.address;
    }
}

} // namespace
