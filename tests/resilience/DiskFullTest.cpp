// A disk that fills up while the routine writes the GIF image, the frame or the animation:
// the files stay as they were, the log says what failed, nothing is left beside them, and the
// next update after room was made writes them all again.
#include "CaptureFiles.h"
#include "RoutineHarness.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

constexpr std::int64_t FirstCapture = 1078322400 + 60;
const std::string Failed = "Creating GIF failed: An error occured while exporting ";
const std::string AnimationUpdated = "Animation updated successfully.\r\n";
const std::string AnimationFailed =
    "Updating animation failed. If the problem persists, try to delete the animation file.\r\n";

// Where the GIF files go, and the means of filling it up.
class Disk {
public:
    virtual ~Disk() = default;
    virtual std::filesystem::path Folder() const = 0;
    // From now on no file there can grow.
    virtual void Fill() = 0;
    virtual void MakeRoom() = 0;
};

// A tmpfs of its own, filled by a file that takes every free page.
class SmallFileSystem : public Disk {
public:
    ~SmallFileSystem() override {
        if (mounted) {
            umount2(mountPoint.path.c_str(), MNT_DETACH);
        }
    }
    bool Mount() {
        mounted = mount("tmpfs", mountPoint.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                        "size=1m,mode=0755") == 0;
        return mounted && std::filesystem::create_directory(Folder());
    }
    std::filesystem::path Folder() const override { return mountPoint.path / "web"; }
    void Fill() override {
        std::FILE* filler = std::fopen(FillerPath().c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::setvbuf(filler, nullptr, _IONBF, 0);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
        }
        while (std::fwrite("f", 1, 1, filler) == 1) {
        }
        std::fclose(filler);
    }
    void MakeRoom() override { std::filesystem::remove(FillerPath()); }

private:
    std::string FillerPath() const { return (mountPoint.path / "filler").string(); }

    TempFolder mountPoint;
    bool mounted = false;
};

// Where the process may not mount: a file size limit of 0 bytes, so that every write fails
// as on a full disk (SIGXFSZ ignored, the write reports EFBIG).
class FileSizeLimit : public Disk {
public:
    FileSizeLimit() { std::filesystem::create_directory(Folder()); }
    ~FileSizeLimit() override { MakeRoom(); }
    std::filesystem::path Folder() const override { return folder.path / "web"; }
    void Fill() override {
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = previous;
        none.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
        limited = true;
    }
    void MakeRoom() override {
        if (!limited) {
            return;
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        limited = false;
    }

private:
    TempFolder folder;
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
    bool limited = false;
};

struct FullAt {
    const char* step;
    std::string cue; // the log line after which the disk is full
    // The lines the update with the full disk must show, after its colour count.
    std::vector<std::string> (*lines)(const std::string& image, const std::string& animation);
};

// Names the case in test listings.
void PrintTo(const FullAt& step, std::ostream* out) {
    *out << step.step;
}

// The frame and the animation's update are one write of the animation: a disk that is full
// from the frame on is full for both.
const FullAt Steps[] = {
    {"Image", "Exporting screen capture file...\r\n",
     [](const std::string& image, const std::string& animation) {
         return std::vector<std::string>{Failed + image + " (image). \r\n",
                                         Failed + animation + " (animation).\r\n", AnimationFailed};
     }},
    {"Frame", "Adding screen capture file to animation...\r\n",
     [](const std::string& image, const std::string& animation) {
         return std::vector<std::string>{image + " (image) created.\r\n",
                                         Failed + animation + " (animation).\r\n", AnimationFailed};
     }},
};

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of the update that begins at the `update`th update line, up to its waiting line.
std::vector<std::string> UpdateLines(const std::string& log, int update) {
    const auto lines = LogLines(log);
    std::vector<std::string> found;
    int seen = -1;
    for (const std::string& line : lines) {
        if (line.find("Update of screen capture file detected") != std::string::npos) {
            ++seen;
        } else if (seen == update && line.rfind("Waiting for update", 0) == 0) {
            break;
        } else if (seen == update && line.rfind("Number of colours", 0) != 0) {
            found.push_back(line);
        }
    }
    return found;
}

void RunWithFullDisk(Disk& disk, const FullAt& step) {
    TempFolder captures;
    RoutineHarness run;
    run.job.captureFile = captures.File("screen.bmp");
    run.job.imageFile = (disk.Folder() / "screen.gif").string();
    run.job.animationFile = (disk.Folder() / "movie.gif").string();
    run.job.remoteLocation = "ftp.example.org";
    std::string imageBefore;
    std::string animationBefore;
    const auto capture = [&](int variant) {
        ASSERT_TRUE(
            WriteCapture(run.job.captureFile, 64, 48, variant, FirstCapture + 60 * variant));
    };
    // A whole update, then one with the disk full from the step on, then one with room again.
    run.AfterPause(1, [&] { capture(1); });
    run.AfterPause(2, [&] {
        run.log.When(step.cue, [&] {
            imageBefore = ReadWholeFile(run.job.imageFile);
            animationBefore = ReadWholeFile(run.job.animationFile);
            disk.Fill();
        });
        capture(2);
    });
    run.AfterPause(3, [&] {
        disk.MakeRoom();
        EXPECT_EQ(ReadWholeFile(run.job.imageFile), imageBefore);
        EXPECT_EQ(ReadWholeFile(run.job.animationFile), animationBefore);
        EXPECT_EQ(Names(disk.Folder()), (std::vector<std::string>{"movie.gif", "screen.gif"}));
        run.internet.stored.clear();
        capture(3);
    });
    run.StopAfterPause(4);

    ASSERT_TRUE(run.Run());
    const std::string& image = run.job.imageFile;
    const std::string& animation = run.job.animationFile;
    const std::vector<std::string> whole = {
        image + " (image) created.\r\n", animation + " (animation) created.\r\n", AnimationUpdated};
    const std::string log = run.log.GetText();
    const auto first = UpdateLines(log, 0);
    ASSERT_GE(first.size(), 3u) << log;
    EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 3), whole) << log;
    const auto full = UpdateLines(log, 1);
    ASSERT_GE(full.size(), 3u) << log;
    EXPECT_EQ(std::vector<std::string>(full.begin(), full.begin() + 3),
              step.lines(image, animation))
        << log;
    const auto again = UpdateLines(log, 2);
    ASSERT_GE(again.size(), 3u) << log;
    EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 3), whole) << log;
    EXPECT_EQ(DecodedPictureCount(image), 1);
    EXPECT_GE(DecodedPictureCount(animation), 2);
    EXPECT_EQ(run.internet.stored.size(), 2u);
    EXPECT_EQ(Names(disk.Folder()), (std::vector<std::string>{"movie.gif", "screen.gif"}));
}

class DiskFull : public ::testing::TestWithParam<FullAt> {};

TEST_P(DiskFull, OnASmallFileSystem) {
    SmallFileSystem disk;
    if (!disk.Mount()) {
        GTEST_SKIP() << "this process may not mount a file system";
    }
    RunWithFullDisk(disk, GetParam());
}

TEST_P(DiskFull, UnderAFileSizeLimit) {
    FileSizeLimit disk;
    RunWithFullDisk(disk, GetParam());
}

INSTANTIATE_TEST_SUITE_P(While, DiskFull, ::testing::ValuesIn(Steps),
                         [](const auto& info) { return std::string(info.param.step); });

} // namespace
