// The folders of a run's files: which ones there are, which lie inside the home, and the
// missing ones that the start of a run makes.
#include "OutputFolders.h"

#include "ExportJob.h"
#include "ExportRoutine.h"
#include "FakeClock.h"
#include "FakeInternet.h"
#include "MemoryTextControl.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The first two files share a folder once "Pictures/../Pictures" is normalised, so it is listed
// once, under the label of the first file that needs it. Three files thus give two entries.
TEST(OutputFolders, EachFolderOnceInTheOrderOfItsFiles) {
    const auto folders = OutputFoldersOf("/home/u/Pictures/../Pictures/screen.bmp",
                                         "/home/u/Pictures/screen.gif", "relative/movie.gif");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].folder, "/home/u/Pictures");
    EXPECT_STREQ(folders[0].of, "screen capture file");
    EXPECT_EQ(folders[1].folder, "relative");
    EXPECT_STREQ(folders[1].of, "animation");
    EXPECT_TRUE(OutputFoldersOf("screen.bmp", "", "").empty()) << "the current folder is there";
}

TEST(OutputFolders, InsideHomeGoesByTheNormalisedNames) {
    struct Case {
        const char* folder;
        const char* home;
        bool inside;
    };
    // "/home/user2" begins with the text "/home/u" but is not inside it, so whole path components
    // must be compared. A trailing slash or "/./" in the home makes no difference, and an empty
    // home contains nothing.
    const Case cases[] = {
        {"/home/u", "/home/u", true},
        {"/home/u/Pictures/Vellicor", "/home/u/", true},
        {"/home/u/Pictures", "/home/u/./", true},
        {"/home/user2/Pictures", "/home/u", false},
        {"/home", "/home/u", false},
        {"/srv/www", "/home/u", false},
        {"relative", "/home/u", false},
        {"/home/u/x", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InsideHome(c.folder, c.home), c.inside) << c.folder << " in " << c.home;
    }
    EXPECT_EQ(FolderOf("/home/u/a/../b/screen.gif"), "/home/u/b");
}

// A run that starts and is stopped at once, with its files where `setUp` puts them.
std::string StartOfRun(ExportJob& job) {
    MemoryTextControl log;
    FakeClock clock(1078322400);
    FakeInternet internet;
    job.statusLog = &log;
    // Set before the call, because the routine runs on this thread and nothing else would stop it.
    // The stop comes at the first sleep.
    clock.onSleep = [&job] { job.routineState = RoutineStopRequested; };
    job.routineState = RoutineStarting;
    // The one FakeClock also fills the places of file access and thread priority control.
    ExportRoutine(&job, {clock, clock, clock, internet});
    return log.GetText();
}

TEST(OutputFolders, RunMakesTheMissingFoldersInTheHomeWithTheirParentsOnceUnderTheUmask) {
    TempFolder folder;
    const fs::path home = folder.path / "home";
    fs::create_directory(home);
    // A plain file where the second run needs a folder, so that creating "file/sub" must fail.
    WriteWholeFile((home / "file").string(), "in the way");
    ScopedEnvironment homeVariable("HOME", home.c_str());
    ExportJob job;
    job.captureFile = (home / "Pictures/Vellicor/screen.bmp").string();
    job.imageFile = (home / "Pictures/Vellicor/screen.gif").string();
    job.animationFile = (folder.path / "outside/movie.gif").string();
    const mode_t saved = umask(027);

    std::string log = StartOfRun(job);

    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(saved);
    // Two folders were made, but only the deepest is logged, and the one outside the home is not
    // mentioned.
    EXPECT_EQ(log, "Created folder " + (home / "Pictures/Vellicor").string() +
                       ".\r\nExport routine aborted by user.\r\n");
    for (const fs::path& made : {home / "Pictures", home / "Pictures/Vellicor"}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        // 0777 without the bits of 027 leaves 0750, for the parent as well as the last folder.
        EXPECT_EQ(info.st_mode & 07777, 0750u) << made;
    }
    EXPECT_FALSE(fs::exists(folder.path / "outside")) << "only the home's folders are made";

    // The next run finds them; one that cannot be made says why.
    job.animationFile = (home / "file/sub/movie.gif").string();
    log = StartOfRun(job);
    // The message names the path in the way, not the folder wanted, and the run still goes on to
    // its first sleep.
    EXPECT_EQ(log, "Creating folder " + (home / "file/sub").string() +
                       " failed: " + (home / "file").string() +
                       ": Not a directory.\r\nExport routine aborted by user.\r\n");
}

} // namespace
