// What stands at the path of a GIF file: a symbolic link is followed and the file it leads to
// replaced in its own folder, a link to nothing makes that file, the special permission bits of
// a replaced file are not passed on, and a folder that takes no new file is named in the
// failure line.
#include "CaptureFiles.h"
#include "RoutineHarness.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t CaptureTime = 1078322460;
const std::string Failed = "Creating GIF failed: An error occured while exporting ";

// The routine's first update of a fresh capture, with the GIF files at `image` and
// `animation`; the status log afterwards.
std::string RunOneUpdate(const std::string& capture, const std::string& image,
                         const std::string& animation) {
    RoutineHarness run;
    run.job.captureFile = capture;
    run.job.imageFile = image;
    run.job.animationFile = animation;
    run.AfterPause(1, [&] { ASSERT_TRUE(WriteCapture(capture, 16, 8, 1, CaptureTime)); });
    run.StopAfterPause(2);
    EXPECT_TRUE(run.Run());
    return run.log.GetText();
}

std::vector<std::string> SortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputPath, LinksAreFollowedAndTheirTargetsReplacedInTheirOwnFolder) {
    TempFolder folder;
    const fs::path links = folder.path / "links";
    const fs::path site = folder.path / "site";
    fs::create_directories(links);
    fs::create_directories(site / "www");
    WriteWholeFile((site / "screen.gif").string(), "old picture");
    // An absolute link to a file, and a relative link, through another link, to nothing yet.
    fs::create_symlink(site / "screen.gif", links / "screen.gif");
    fs::create_symlink("../site/www/movie.gif", links / "hop.gif");
    fs::create_symlink("hop.gif", links / "movie.gif");

    const std::string log =
        RunOneUpdate(folder.File("capture.bmp"), (links / "screen.gif").string(),
                     (links / "movie.gif").string());

    EXPECT_NE(log.find((links / "screen.gif").string() + " (image) created."), std::string::npos)
        << log;
    EXPECT_EQ(SortedNames(links), (std::vector<std::string>{"hop.gif", "movie.gif", "screen.gif"}));
    for (const char* name : {"hop.gif", "movie.gif", "screen.gif"}) {
        EXPECT_TRUE(fs::is_symlink(links / name)) << name;
    }
    EXPECT_EQ(DecodedPictureCount((site / "screen.gif").string()), 1);
    EXPECT_EQ(DecodedPictureCount((site / "www/movie.gif").string()), 1);
    EXPECT_EQ(SortedNames(site), (std::vector<std::string>{"screen.gif", "www"}));
    EXPECT_EQ(SortedNames(site / "www"), std::vector<std::string>{"movie.gif"});
}

TEST(OutputPath, ReplacedFileKeepsItsPermissionsWithoutTheSpecialBits) {
    TempFolder folder;
    const std::string image = folder.File("screen.gif");
    const std::string animation = folder.File("movie.gif");
    WriteWholeFile(image, "old picture");
    ASSERT_EQ(chmod(image.c_str(), 06754), 0);
    RunOneUpdate(folder.File("capture.bmp"), image, animation);
    ASSERT_EQ(chmod(animation.c_str(), 01640), 0);

    RunOneUpdate(folder.File("again.bmp"), image, animation);

    struct stat info {};
    ASSERT_EQ(stat(image.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0754u);
    ASSERT_EQ(stat(animation.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_GT(DecodedPictureCount(animation), 0);
    EXPECT_EQ(DecodedPictureCount(image), 1);
}

// Root may write into any folder: the routine runs as another user, in a process of its own.
TEST(OutputPath, FolderThatTakesNoNewFileIsTheReasonOfTheFailure) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the routine as another user";
    }
    TempFolder folder;
    const fs::path open = folder.path / "open";
    const fs::path www = folder.path / "www";
    fs::create_directories(open);
    fs::create_directories(www);
    const std::string image = (www / "screen.gif").string();
    WriteWholeFile(image, "old picture");
    fs::permissions(image, fs::perms::all);
    // Sticky, as the temporary folder is, so that root's link in it is followed.
    fs::permissions(open, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(www, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::create_symlink(www / "movie.gif", open / "movie.gif");
    const std::string capture = (open / "capture.bmp").string();
    const std::string animation = (open / "movie.gif").string();

    const auto runAsNobody = [&] {
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
            std::_Exit(2);
        }
        const std::string log = RunOneUpdate(capture, image, animation);
        const bool named = log.find(Failed + image + ": the folder " + www.string() +
                                    " is not writable.\r\n") != std::string::npos &&
                           log.find(Failed + animation + ": the folder " + www.string() +
                                    " is not writable.\r\n") != std::string::npos;
        std::fputs(log.c_str(), stderr);
        std::_Exit(named ? 0 : 1);
    };
    EXPECT_EXIT(runAsNobody(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(image), "old picture");
}

TEST(OutputPath, MissingFolderIsTheReasonOfTheFailure) {
    TempFolder folder;
    // Outside the home, where the run makes no folder.
    ScopedEnvironment home("HOME", folder.File("home").c_str());
    const std::string image = folder.File("missing/screen.gif");
    const std::string log = RunOneUpdate(folder.File("capture.bmp"), image, "");
    EXPECT_NE(log.find(Failed + image + ": the folder " + folder.File("missing") +
                       " does not exist.\r\n"),
              std::string::npos)
        << log;
}

} // namespace
