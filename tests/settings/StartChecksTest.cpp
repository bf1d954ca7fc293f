// Start's check of the folders a run writes to, on real folders.
#include "StartChecks.h"

#include "FakeClock.h"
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

} // namespace
