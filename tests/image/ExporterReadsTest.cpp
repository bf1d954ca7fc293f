// What the census and the writers read: only regular files, opened without blocking, and
// never more than a bounded amount past a stop request.
#include "ColorCensus.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t StopInterval = 64'000'000; // bytes read at most between two questions

// Bytes this process has read from files so far.
std::uint64_t BytesRead() {
    // The kernel's `rchar` counts bytes returned by read calls, cached data and file holes
    // included, so a sparse capture weighs as much here as a real one. Lines look like `rchar:
    // 1234`, which is why name and number are read in pairs. The result is 0 if that name never
    // turns up.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A stop request that is granted at its n-th question, noting how much had been read at each.
class StopAt {
public:
    explicit StopAt(int question) : question(question) {}
    std::function<bool()> Request() {
        // The closure keeps a pointer to this object, so the StopAt must stay in place and outlive
        // the exporter or census that asks. The question is noted before it is answered: with
        // `question` 3 the third call finds three entries and grants the stop, and later calls
        // would grant it too.
        return [this] {
            readAt.push_back(BytesRead());
            return static_cast<int>(readAt.size()) >= question;
        };
    }
    // Questions came at most StopInterval apart, the first before anything large was read,
    // and the reads ended with the granted one.
    void ExpectAskedInTimeFrom(std::uint64_t start) const {
        // An exact match also rules out a further question after the granted one. A mismatch
        // leaves this function at once, which keeps `readAt.back()` below from being reached on an
        // empty list.
        ASSERT_EQ(readAt.size(), static_cast<std::size_t>(question));
        std::uint64_t previous = start;
        for (const std::uint64_t at : readAt) {
            EXPECT_LE(at - previous, StopInterval);
            previous = at;
        }
        // The 1 MiB allowance covers small reads around the stop, such as those BytesRead makes
        // itself, and is far below one interval.
        EXPECT_LE(BytesRead() - readAt.back(), 1u << 20) << "read on after the stop";
    }

private:
    int question;
    std::vector<std::uint64_t> readAt;
};

// A 32-bit capture of `width` x `height` black pixels whose pixels are a hole in the file.
std::string SparseCapture(const TempFolder& dir, int width, int height) {
    const std::string path = dir.File("capture.bmp");
    // A 1 x 1 bitmap supplies a valid header. Cutting it to 54 bytes drops its single pixel and
    // leaves the 14-byte file header and the 40-byte info header.
    Bytes head = MakeBitmap({.width = 1, .height = 1, .bits = 32});
    head.resize(54);
    for (int i = 0; i < 4; ++i) {
        // Width and height are stored low byte first at offsets 18 and 22: 16384 is 0x4000 and
        // becomes 00 40 00 00.
        head[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
        head[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    WriteFile(path, head);
    // Growing the file adds zero bytes, which read back as black. The product starts from a 64-bit
    // 4, so it is not computed in int: 16384 x 16384 gives 54 + 1073741824 bytes.
    std::filesystem::resize_file(path, 54 + std::uint64_t{4} * width * height);
    return path;
}

int CountWithStop(const std::string& path, const std::function<bool()>& stop, ColorCensus& census,
                  std::string& log) {
    // The control starts with a line of text, and whatever it holds after the count goes back
    // through `log`. A caller can thus tell a silent census, which leaves the line as it was, from
    // one that wrote to the log.
    MemoryTextControl control;
    control.SetText("Detecting number of colours used in the screen capture file...\r\n");
    StatusLog statusLog(control);
    std::FILE* capture = std::fopen(path.c_str(), "rb");
    EXPECT_NE(capture, nullptr);
    const int result = CountColors(capture, census.counts, census.colors, statusLog, stop);
    std::fclose(capture);
    log = control.GetText();
    return result;
}

// The size is taken from the file on disk, so `capture` has to be a regular file here. Tests that
// export from something else prepare with a real capture and change `captureFile` afterwards.
void Prepare(CGifExporter& exporter, const std::string& capture, const std::string& gif) {
    exporter.captureFile = capture;
    exporter.exportName = gif;
    exporter.colorDepth = 2;
    exporter.captureFileSize = static_cast<std::int64_t>(std::filesystem::file_size(capture));
    exporter.frameId = BuildFrameId(LocalTime(1700000000));
}

// The first `size` bytes of a file.
Bytes FileStart(const std::string& path, std::size_t size) {
    Bytes bytes(size);
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file shorter than `size` gives a shorter result instead of one padded with zeros.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

TEST(StopRequest, EndsTheCensusWithinItsInterval) {
    TempFolder dir;
    const std::string capture = SparseCapture(dir, 16384, 16384); // 1 GiB
    // Question 1 stops before the pixels are read, question 4 in the middle of them: three
    // intervals allow at most 192 million of the 1073741824 pixel bytes.
    for (const int question : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "granted at question " << question);
        StopAt stop(question);
        ColorCensus census;
        std::string log;
        const std::uint64_t start = BytesRead();
        EXPECT_EQ(CountWithStop(capture, stop.Request(), census, log), -1);
        stop.ExpectAskedInTimeFrom(start);
        // Colours counted before the stop must not reach the caller as if they were a whole
        // census.
        EXPECT_TRUE(census.colors.empty() && census.counts.empty());
        EXPECT_EQ(log, "Detecting number of colours used in the screen capture file...\r\n")
            << "a stopped census logs nothing";
    }
}

TEST(StopRequest, IsAskedThroughoutACensusThatGoesOn) {
    TempFolder dir;
    const std::string capture = SparseCapture(dir, 8192, 8192); // 256 MiB
    std::vector<std::uint64_t> readAt;
    const std::uint64_t start = BytesRead();
    ColorCensus census;
    std::string log;
    const auto never = [&] {
        readAt.push_back(BytesRead());
        return false;
    };
    EXPECT_EQ(CountWithStop(capture, never, census, log), 1);
    EXPECT_EQ(census.counts, std::vector<std::uint32_t>{8192u * 8192u});
    // One more reading after the return covers the stretch behind the last question. With
    // 268435456 pixel bytes and at most 64 million per stretch, at least five stretches are
    // needed, so a census that asked just once at the start would fail below.
    readAt.push_back(BytesRead());
    std::uint64_t previous = start;
    for (const std::uint64_t at : readAt) {
        EXPECT_LE(at - previous, StopInterval);
        previous = at;
    }
}

TEST(StopRequest, EndsEveryExportWithinItsIntervalAndKeepsTheFile) {
    TempFolder dir;
    const std::string capture = SparseCapture(dir, 16384, 16384); // 1 GiB
    const Bytes previous = {'G', 'I', 'F', '8', '9', 'a', 0x3B};
    for (const int question : {1, 3}) {
        for (const bool frame : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (frame ? "frame" : "image") << ", granted at question " << question);
            const std::string gif = dir.File("out.gif");
            // The old file is written anew for each round, so a round cannot pass or fail because
            // of what the one before left there.
            WriteFile(gif, previous);
            StopAt stop(question);
            PosixFileAccess files;
            CGifExporter exporter(files);
            Prepare(exporter, capture, gif);
            exporter.stopRequested = stop.Request();
            // The census is given by hand: one black colour with 268435456 pixels. Running the
            // real one would add a whole pass over the capture before the export begins.
            const std::vector<std::uint32_t> colors = {0};
            std::vector<std::uint32_t> counts = {16384u * 16384u};
            const std::uint64_t start = BytesRead();
            EXPECT_FALSE(frame ? exporter.AddFrame(colors, counts)
                               : exporter.ExportImage(colors, counts));
            stop.ExpectAskedInTimeFrom(start);
            EXPECT_EQ(ReadFile(gif), previous);
            // The two names are the capture and the GIF.
            EXPECT_EQ(dir.Names().size(), 2u) << "no temporary file left";
        }
    }
}

TEST(StopRequest, EndsTheAnimationUpdateWithinItsIntervalAndKeepsTheFile) {
    TempFolder dir;
    const std::string capture = dir.File("small.bmp");
    WriteFile(capture, MakeBitmap({.width = 2, .height = 2, .bits = 32}));
    const std::string animation = dir.File("animation.gif");
    PosixFileAccess files;
    CGifExporter exporter(files);
    Prepare(exporter, capture, animation);
    std::vector<std::uint32_t> counts = {4};
    ASSERT_TRUE(exporter.AddFrame({0}, counts));
    // Its trailer replaced by a gigabyte of stray bytes, each of them read on its own.
    const std::uintmax_t frameEnd = std::filesystem::file_size(animation) - 1;
    // Dropping the last byte, the trailer, leaves the file ending right after its frame. Those
    // bytes are kept in `frames` before the file grows, to be compared at the end.
    std::filesystem::resize_file(animation, frameEnd);
    const Bytes frames = ReadFile(animation);
    std::filesystem::resize_file(animation, std::uint64_t{1} << 30);
    StopAt stop(3);
    exporter.stopRequested = stop.Request();
    const std::uint64_t start = BytesRead();
    EXPECT_FALSE(exporter.UpdateAnimation(0, 1, 100, 0));
    stop.ExpectAskedInTimeFrom(start);
    // Size and opening bytes are compared instead of the whole gigabyte, which would have to be
    // loaded into memory.
    EXPECT_EQ(std::filesystem::file_size(animation), std::uint64_t{1} << 30);
    EXPECT_EQ(FileStart(animation, frames.size()), frames);
}

// Runs `operation` on a thread of its own. Should it be blocked on the named pipe, the pipe's
// other end is opened and closed again until it comes free, and the test fails.
bool RunBesidePipe(const std::string& pipe, const std::function<bool()>& operation) {
    // `std::launch::async` forces a real thread. The future's destructor waits for that thread, so
    // a blocked operation has to be released before this function can return.
    std::future<bool> result = std::async(std::launch::async, operation);
    if (result.wait_for(10s) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on the named pipe " << pipe;
        do {
            // On Linux, opening a pipe for reading and writing succeeds without a partner and
            // releases an open that waits for either end. Closing it again gives a reader its end
            // of file. The loop repeats this because the operation may open the pipe more than
            // once.
            const int end = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
            if (end >= 0) {
                close(end);
            }
        } while (result.wait_for(100ms) == std::future_status::timeout);
    }
    return result.get();
}

TEST(NamedPipe, FailsTheStepThatWouldReadItInsteadOfBlocking) {
    TempFolder dir;
    const std::string capture = dir.File("capture.bmp");
    WriteFile(capture, MakeBitmap({.width = 2, .height = 2, .bits = 32}));
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string gif = dir.File("out.gif");
    const std::vector<std::uint32_t> colors = {0};
    const auto image = [&](const std::string& from, const std::string& to) {
        // `from` and `to` are copied because they are parameters of the outer lambda and end when
        // it returns. The other captures refer to locals of the test, which outlive each run.
        return [&, from, to] {
            PosixFileAccess files;
            CGifExporter exporter(files);
            Prepare(exporter, capture, to);
            // Set after Prepare, which has measured the regular capture; the exporter therefore
            // meets a pipe where a file of known size was announced.
            exporter.captureFile = from;
            std::vector<std::uint32_t> counts = {4};
            return exporter.ExportImage(colors, counts);
        };
    };
    const auto frame = [&](const std::string& from, const std::string& to) {
        return [&, from, to] {
            PosixFileAccess files;
            CGifExporter exporter(files);
            Prepare(exporter, capture, to);
            exporter.captureFile = from;
            std::vector<std::uint32_t> counts = {4};
            return exporter.AddFrame(colors, counts);
        };
    };
    EXPECT_FALSE(RunBesidePipe(pipe, image(pipe, gif))) << "the capture a pipe, image";
    EXPECT_FALSE(RunBesidePipe(pipe, frame(pipe, gif))) << "the capture a pipe, frame";
    EXPECT_FALSE(RunBesidePipe(pipe, frame(capture, pipe))) << "the animation a pipe";
    EXPECT_FALSE(RunBesidePipe(pipe, [&] {
        PosixFileAccess files;
        CGifExporter exporter(files);
        Prepare(exporter, capture, pipe);
        return exporter.UpdateAnimation(0, 1, 100, 0);
    })) << "the animation a pipe, update";
    struct stat info {};
    // A writer that renamed a new file over the path would leave a regular file here, so the type
    // is checked and not just the presence.
    ASSERT_EQ(stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is left in place";
    EXPECT_FALSE(FileExists(gif));
    // A regular file still works after all that.
    EXPECT_TRUE(image(capture, gif)());
    EXPECT_TRUE(frame(capture, dir.File("animation.gif"))());
}

} // namespace
