/*
 * Tests the status log on disk: where it lives, how its lines look, who may read it and how it
 * rotates. Each log is written in a temporary folder with the fixed clock Stamp, so its text can
 * be compared exactly. The rotation test numbers its lines and uses those numbers to show that the
 * kept files follow on from each other.
 */
#include "StatusLogFile.h"

#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::perms Permissions(const std::string& path) {
    return fs::status(path).permissions();
}

// The year counts from 1900 and the month from 0, so 104 and 2 stand for March 2004.
std::tm Stamp() {
    std::tm t{};
    t.tm_year = 104;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return t;
}

TEST(StatusLogFile, LivesInTheUsersStateFolder) {
    struct Case {
        const char* state;
        const char* home;
        std::string path;
    };
    // An empty state folder counts as unset and falls back to the home folder; with neither
    // variable there is no path at all.
    const Case cases[] = {
        {"/srv/state", "/home/ann", "/srv/state/Vellicor/status.log"},
        {"", "/home/ann", "/home/ann/.local/state/Vellicor/status.log"},
        {nullptr, "/home/ann", "/home/ann/.local/state/Vellicor/status.log"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment state("XDG_STATE_HOME", c.state);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(StatusLogFile::DefaultPath(), c.path);
    }
}

TEST(StatusLogFile, EveryLineIsStampedAndOnDiskAtOnce) {
    TempFolder folder;
    const std::string path = folder.File("state/Vellicor/status.log");
    StatusLogFile file(path, Stamp);
    file.Write("first\r\nsecond\r\n");
    file.Write("ZIDUREZ: partial");
    // Read while the log is still open, so nothing may wait in a buffer. CR LF becomes a single
    // LF, and the unfinished line gets its own line end.
    EXPECT_EQ(ReadWholeFile(path), "2004-03-03 14:05:09 first\n2004-03-03 14:05:09 second\n"
                                   "2004-03-03 14:05:09 ZIDUREZ: partial\n");
    // The user's alone, whatever the umask.
    EXPECT_EQ(Permissions(path), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Permissions(folder.File("state/Vellicor")), fs::perms::owner_all);
}

TEST(StatusLogFile, RotatesAtOneMebibyteKeepingThreeOlderFiles) {
    TempFolder folder;
    const std::string path = folder.File("status.log");
    WriteWholeFile(path, "from an earlier run\n");
    const std::string padding(80, '.');
    int lines = 0;
    {
        StatusLogFile file(path, Stamp);
        // A line with a five-digit number takes 112 bytes, so 60000 of them make over 6 MB: more
        // than four files hold, which forces the oldest to be dropped.
        for (; lines < 60000; ++lines) {
            file.Write("line " + std::to_string(lines) + " " + padding + "\r\n");
        }
    }
    const auto firstNumber = [](const std::string& text) {
        return std::stoi(text.substr(text.find("line ") + 5));
    };
    const auto lastNumber = [](const std::string& text) {
        return std::stoi(text.substr(text.rfind("line ") + 5));
    };
    std::vector<std::string> files;
    for (const char* suffix : {"", ".1", ".2", ".3"}) {
        files.push_back(ReadWholeFile(path + suffix));
        EXPECT_LE(files.back().size(), static_cast<std::size_t>(StatusLogFile::RotationSize));
        if (*suffix) {
            // A rotated file must be nearly full; the 200 bytes leave room for one line that no
            // longer fitted.
            EXPECT_GT(files.back().size(), StatusLogFile::RotationSize - 200) << suffix;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".4"));
    for (const char* suffix : {"", ".1", ".2"}) {
        EXPECT_EQ(Permissions(path + suffix), fs::perms::owner_read | fs::perms::owner_write)
            << suffix;
    }
    EXPECT_EQ(lastNumber(files[0]), lines - 1);
    for (std::size_t older = 1; older < files.size(); ++older) {
        // The last number of an older file comes just before the first of the next newer one, so
        // no line is lost or doubled at a rotation.
        EXPECT_EQ(lastNumber(files[older]) + 1, firstNumber(files[older - 1])) << older;
    }
}

} // namespace
