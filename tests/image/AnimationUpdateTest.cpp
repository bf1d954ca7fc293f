/*
 * Checks the update that drops old or too closely spaced frames from an animation and sets the
 * delays of the rest. The first tests build an animation frame by frame, update it and compare the
 * decoded times and delays or the raw bytes. Others damage the file, limit its size or pass bad
 * arguments, and expect a refusal that changes nothing. The last part runs one capture through
 * AddFrame followed by UpdateAnimation and through the combined call, and requires equal results
 * from both.
 */
#include "AnimationTestSupport.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

const std::int64_t Base = LocalEpoch(2026, 1, 15, 9, 0, 0);
constexpr std::int64_t Minute = 60;
// The delay of the last frame in hundredths of a second; it has no successor to derive one from.
constexpr std::uint16_t Pause = 250;

// One animation before and after an update. Times are offsets from Base, so that the expected
// values can be read directly.
struct UpdateCase {
    const char* name;
    std::vector<std::int64_t> frames; // seconds after Base, in file order
    std::int64_t cutoff;              // seconds after Base
    // Minutes of real time shown in one second: the delay is seconds * 100 / (60 * rate), rounded
    // down.
    std::int32_t rate;
    // The smallest distance between kept frames, with 30 seconds of tolerance; 0 asks for no
    // distance but still drops a repeated stamp.
    std::uint16_t skipMinutes;
    std::vector<std::int64_t> kept;
    std::vector<int> delays;
};

std::vector<std::int64_t> EveryFiveMinutes(int count) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(i * 5 * Minute);
    }
    return times;
}

TEST(AnimationUpdate, KeepsTheFramesOfTheSpanAndSetsTheirDelays) {
    // The cutoff of that case is 65 - 60 = 5 minutes, so of the 14 captures the one at minute 0
    // goes and the 13 from minute 5 to 65 stay. Twelve of them have a successor 300 seconds later
    // and get 500; the last gets Pause.
    std::vector<std::int64_t> lastHour;
    for (int i = 1; i < 14; ++i) {
        lastHour.push_back(i * 5 * Minute);
    }
    std::vector<int> lastHourDelays(12, 500);
    lastHourDelays.push_back(Pause);
    // The delays follow from the distance to the next kept frame. 300 seconds at rate 1 give 30000
    // / 60 = 500, 60 seconds at rate 3 give 6000 / 180 = 33, and 300 seconds at rate 360 still
    // give 1. The field has 16 bits, so the 66000 of eleven hours become 66000 - 65536 = 464. With
    // a skip of 10 minutes, 570 seconds are enough and 569 are not.
    const UpdateCase cases[] = {
        {"one frame", {0}, -3600, 1, 0, {0}, {Pause}},
        {"14 captures 5 minutes apart, span 60", EveryFiveMinutes(14), 65 * Minute - 60 * Minute, 1,
         0, lastHour, lastHourDelays},
        {"a frame exactly at cutoff stays, one a second earlier goes",
         {-1, 0, 300},
         0,
         1,
         0,
         {0, 300},
         {500, Pause}},
        {"skip 10 with captures every 5 minutes",
         EveryFiveMinutes(5),
         -1,
         1,
         10,
         {0, 600, 1200},
         {1000, 1000, Pause}},
        {"30 seconds early still counts as the skip interval",
         {0, 570},
         -1,
         1,
         10,
         {0, 570},
         {950, Pause}},
        {"31 seconds early does not", {0, 569}, -1, 1, 10, {0}, {Pause}},
        {"the same stamp twice", {0, 0, 300}, -1, 1, 0, {0, 300}, {500, Pause}},
        {"11 hours at rate 1 keep the low 16 bits of 66000",
         {0, 11 * 3600},
         -1,
         1,
         0,
         {0, 11 * 3600},
         {464, Pause}},
        {"120 seconds at rate 5", {0, 120}, -1, 5, 0, {0, 120}, {40, Pause}},
        {"60 seconds at rate 3", {0, 60}, -1, 3, 0, {0, 60}, {33, Pause}},
        {"300 seconds at rate 360", {0, 300}, -1, 360, 0, {0, 300}, {1, Pause}},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        AnimationBuilder animation(dir);
        for (const std::int64_t time : c.frames) {
            ASSERT_TRUE(animation.AddFrame(Base + time));
        }
        ASSERT_TRUE(animation.Update(Base + c.cutoff, c.rate, Pause, c.skipMinutes));
        const DecodedGif gif = DecodeGif(animation.Path());
        ASSERT_TRUE(gif.ok) << gif.error;
        std::vector<std::int64_t> kept;
        for (const std::int64_t time : FrameTimes(gif)) {
            kept.push_back(time - Base);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(FrameDelays(gif), c.delays);
    }
}

// Updates after each capture, as in a running export. The distance is measured from the last frame
// that was kept, so the capture at minute 35 goes at once and the one at minute 40 stays.
TEST(AnimationUpdate, DropsEachCaptureBetweenSkipIntervalsInTheUpdateThatAddedIt) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    for (int minute = 0; minute <= 100; minute += 5) {
        const std::int64_t time = Base + minute * Minute;
        ASSERT_TRUE(animation.AddFrame(time));
        ASSERT_TRUE(animation.Update(time - 60 * Minute, 1, Pause, 10));
        const DecodedGif gif = DecodeGif(animation.Path());
        ASSERT_TRUE(gif.ok);
        const std::int64_t last = FrameTimes(gif).back() - Base;
        // The integer division rounds down to the last full ten minutes: for minute 35 the last
        // frame is the one of minute 30.
        EXPECT_EQ(last, minute / 10 * 10 * Minute) << "after the capture at minute " << minute;
    }
    const DecodedGif gif = DecodeGif(animation.Path());
    std::vector<std::int64_t> kept;
    for (const std::int64_t time : FrameTimes(gif)) {
        kept.push_back((time - Base) / Minute);
    }
    // The last cutoff is minute 100 - 60 = 40, and a frame exactly at the cutoff stays.
    EXPECT_EQ(kept, (std::vector<std::int64_t>{40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(FrameDelays(gif), (std::vector<int>{1000, 1000, 1000, 1000, 1000, 1000, Pause}));
}

// The head, up to the first frame stamp.
Bytes HeadOf(const Bytes& animation) {
    // The length byte 0x10 is part of the pattern, so a comment of another length that begins with
    // the same letters does not match. Without a match the whole file counts as head.
    const Bytes marker = {0x21, 0xFE, 0x10, 'F', 'r', 'a', 'm', 'e', '_'};
    const auto at = std::search(animation.begin(), animation.end(), marker.begin(), marker.end());
    return Bytes(animation.begin(), at);
}

TEST(AnimationUpdate, CopiesTheHeadWithOneOrBothCommentsAndTheFramesUnchanged) {
    // An empty comment leaves the head with the program's own comment alone, so the copy has to
    // cope with one block or two.
    for (const std::string comment : {"", "Harbour webcam"}) {
        SCOPED_TRACE(comment);
        TempFolder dir;
        AnimationBuilder animation(dir);
        const TestBitmap big{.width = 200, .height = 120, .bits = 32, .pixel = [](int x, int y) {
                                 return static_cast<std::uint32_t>(x * 0x010203 ^ y * 0x030201) &
                                        0xFFFFFF;
                             }};
        ASSERT_TRUE(animation.AddFrame(Base, big, 8, comment));
        // The second frame differs in size and depth, so the copy cannot rely on one length of
        // colour table or image data.
        ASSERT_TRUE(animation.AddFrame(Base + 300, AnimationBuilder::SmallPicture(9), 3));
        const Bytes before = ReadFile(animation.Path());
        const DecodedGif gifBefore = DecodeGif(animation.Path());
        ASSERT_TRUE(animation.Update(Base - 1, 1, Pause, 0));
        const Bytes after = ReadFile(animation.Path());
        EXPECT_EQ(HeadOf(after), HeadOf(before));
        // A delay takes two bytes whatever its value, so setting it moves nothing.
        ASSERT_EQ(after.size(), before.size()) << "only the delays change";
        const DecodedGif gif = DecodeGif(animation.Path());
        ASSERT_TRUE(gif.ok);
        ASSERT_EQ(gif.frames.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(gif.frames[i].colorTable, gifBefore.frames[i].colorTable);
            EXPECT_EQ(gif.frames[i].indexes, gifBefore.frames[i].indexes);
        }
        EXPECT_EQ(gif.frames[0].comments, gifBefore.frames[0].comments);
    }
}

// The same animation is updated once clean and once with foreign bytes between its blocks. Both
// must give the same file, so the stray bytes are dropped and not copied.
TEST(AnimationUpdate, SkipsStrayBytesBetweenFramesAndBeforeTheTrailer) {
    TempFolder dir;
    AnimationBuilder clean(dir);
    ASSERT_TRUE(clean.AddFrame(Base));
    // The offset of the trailer after one frame, which is where the second frame begins once it is
    // appended.
    const std::size_t firstFrameEnd = ReadFile(clean.Path()).size() - 1;
    ASSERT_TRUE(clean.AddFrame(Base + 300));
    // Read before the first update, so that the spoilt copy starts from the same delays as the
    // clean one.
    Bytes stray = ReadFile(clean.Path());
    ASSERT_TRUE(clean.Update(Base - 1, 1, Pause, 0));
    const Bytes expected = ReadFile(clean.Path());

    // The bytes near the end go in first, as they do not shift firstFrameEnd. Some of them look
    // like the start of a block, such as 0x2C, which introduces an image, and must not be followed
    // as one.
    stray.insert(stray.end() - 1, {0x00, 0x55, 0xFE});
    stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(firstFrameEnd), {0x00, 0x2C, 0x3A});
    WriteFile(clean.Path(), stray);
    ASSERT_TRUE(clean.Update(Base - 1, 1, Pause, 0));
    EXPECT_EQ(ReadFile(clean.Path()), expected);
}

// Each case spoils a good animation of two frames at another place. The update must refuse it and
// leave the spoilt bytes as they are, without trying to mend them.
TEST(AnimationUpdate, LeavesAFileItCannotReadExactlyAsItWas) {
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes& good)> corrupt;
    };
    const Case cases[] = {
        {"empty file", [](const Bytes&) { return Bytes{}; }},
        {"signature only", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 6); }},
        {"head cut in its comment",
         [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 30); }},
        {"head cut in the application extension",
         [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 60); }},
        {"frame cut short", [](const Bytes& good) { return Bytes(good.begin(), good.end() - 12); }},
        {"trailer missing", [](const Bytes& good) { return Bytes(good.begin(), good.end() - 1); }},
        {"no comment after the logical screen",
         [](const Bytes& good) {
             Bytes foreign = good;
             // The signature and the logical screen take 6 + 7 = 13 bytes, so index 14 is the
             // label of the first extension. 0xF9 makes a graphic control of the comment.
             foreign[14] = 0xF9;
             return foreign;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        AnimationBuilder animation(dir);
        ASSERT_TRUE(animation.AddFrame(Base));
        ASSERT_TRUE(animation.AddFrame(Base + 300));
        const Bytes bad = c.corrupt(ReadFile(animation.Path()));
        WriteFile(animation.Path(), bad);
        EXPECT_FALSE(animation.Update(Base - 1, 1, Pause, 0));
        EXPECT_EQ(ReadFile(animation.Path()), bad);
        std::vector<std::string> entries = dir.Names();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"anim.gif", "capture.bmp"}))
            << "no temporary file left";
    }
}

TEST(AnimationUpdate, KeepsTheFramesWhenEveryOneLiesBeforeTheSpan) {
    // As after an update whose own frame could not be added: a file of the head alone would
    // be no picture.
    TempFolder dir;
    AnimationBuilder animation(dir);
    ASSERT_TRUE(animation.AddFrame(Base));
    ASSERT_TRUE(animation.AddFrame(Base + 300));
    const Bytes before = ReadFile(animation.Path());
    // The cutoff lies one second after the newest frame, so nothing would be left. The update
    // reports failure and keeps the old frames.
    EXPECT_FALSE(animation.Update(Base + 301, 1, Pause, 0));
    EXPECT_EQ(ReadFile(animation.Path()), before);
    EXPECT_EQ(dir.Names().size(), 2u) << "no temporary file left";
    // One frame inside the span is enough for the same cutoff to work, and the two old frames then
    // go.
    ASSERT_TRUE(animation.AddFrame(Base + 600));
    ASSERT_TRUE(animation.Update(Base + 301, 1, Pause, 0));
    EXPECT_EQ(FrameTimes(DecodeGif(animation.Path())), (std::vector<std::int64_t>{Base + 600}));
}

TEST(AnimationUpdate, FailsWithoutTouchingAnythingWhenItCannotWrite) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    // Without an animation the update must fail and must not create one.
    EXPECT_FALSE(animation.Update(Base, 1, Pause, 0)) << "no animation";
    EXPECT_FALSE(FileExists(animation.Path()));
    ASSERT_TRUE(animation.AddFrame(
        Base,
        {.width = 300,
         .height = 300,
         .bits = 32,
         .pixel = [](int x,
                     int y) { return static_cast<std::uint32_t>(x * y * 2654435761u) & 0xFFFFFF; }},
        8));
    const Bytes before = ReadFile(animation.Path());
    {
        // The updated file would be as long as the old one, so half its size cannot hold it. The
        // block lifts the limit before the next check, which must fail for its own reason.
        FileSizeLimit limit(before.size() / 2);
        EXPECT_FALSE(animation.Update(Base - 1, 1, Pause, 0)) << "disk full";
    }
    // The rate is a divisor in the delay, so 0 is refused.
    EXPECT_FALSE(animation.Update(Base - 1, 0, Pause, 0)) << "rate 0";
    EXPECT_EQ(ReadFile(animation.Path()), before);
    EXPECT_EQ(dir.Names().size(), 2u) << "no temporary file left";
}

TEST(AnimationUpdate, KeepsThePermissionsOfTheAnimation) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    ASSERT_TRUE(animation.AddFrame(Base));
    namespace fs = std::filesystem;
    const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read;
    fs::permissions(animation.Path(), perms);
    // The update may put a new file in the place of the old one, and that file must get the rights
    // set above, not those it was created with.
    ASSERT_TRUE(animation.Update(Base - 1, 1, Pause, 0));
    EXPECT_EQ(fs::status(animation.Path()).permissions(), perms);
}

TEST(AnimationUpdate, ComparesTimesBeyond2038) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    const std::int64_t later = LocalEpoch(2040, 6, 1, 12, 0, 0);
    ASSERT_TRUE(animation.AddFrame(later - 3600));
    ASSERT_TRUE(animation.AddFrame(later));
    // These times do not fit 32 signed bits. If the cutoff or the stamps were cut to that width,
    // the comparison could go wrong; here the frame an hour earlier goes and the other stays.
    ASSERT_TRUE(animation.Update(later - 1800, 1, Pause, 0));
    const DecodedGif gif = DecodeGif(animation.Path());
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(FrameTimes(gif), std::vector<std::int64_t>{later});
}

} // namespace

namespace {

// What one run leaves behind, gathered so that two ways of updating can be compared.
struct UpdateRun {
    CGifExporter::FrameAndUpdate result;
    // Holds no value when the run left no animation, which is not the same as an empty file.
    std::optional<Bytes> animation;
    // The sorted names in the folder, which would show a temporary file left over.
    std::vector<std::string> entries;
};

// What giflib shows of an animation's bytes; empty when it cannot read them.
std::vector<std::vector<std::uint32_t>> ShownOf(const Bytes& animation) {
    // The decoder reads from a path, so the bytes go through a file in a folder of their own.
    TempFolder dir;
    WriteFile(dir.File("a.gif"), animation);
    const DecodedGif gif = DecodeGif(dir.File("a.gif"));
    return gif.ok ? ShownPictures(gif) : std::vector<std::vector<std::uint32_t>>{};
}

// One update's frame and animation update on `animation` (none when missing), made either
// by the two calls in a row or by the one that writes the animation once.
UpdateRun RunUpdate(const std::optional<Bytes>& animation, bool combined, bool captureReadable,
                    std::int64_t time, std::int64_t cutoff, std::int32_t rate,
                    std::uint16_t skipMinutes, bool changedOnly = false) {
    // Each run gets its own folder with the same start, so that runs cannot influence each other.
    TempFolder dir;
    const std::string capture = dir.File("capture.bmp");
    const Bytes file = MakeBitmap(AnimationBuilder::SmallPicture(time));
    // An unreadable capture lacks its last 5 bytes, while captureFileSize below still tells the
    // full length.
    WriteFile(capture, captureReadable ? file : Bytes(file.begin(), file.end() - 5));
    const std::string path = dir.File("anim.gif");
    if (animation) {
        WriteFile(path, *animation);
    }
    // A fixed census of four colours with one pixel each takes the place of a count. It need not
    // fit the picture, since the runs are compared with one another and all use the same one.
    std::vector<std::uint32_t> colors = {0x7FFF, 0x001F, 0x03E0, 0x7C00};
    std::vector<std::uint32_t> counts = {1, 1, 1, 1};
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = path;
    exporter.colorDepth = 3;
    exporter.comment = "kept";
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    exporter.frameId = BuildFrameId(LocalTime(time));
    exporter.changedOnly = changedOnly;
    UpdateRun run;
    if (combined) {
        run.result = exporter.AddFrameAndUpdate(colors, counts, cutoff, rate, 150, skipMinutes);
    } else {
        run.result.frameAdded = exporter.AddFrame(colors, counts);
        // Called even when AddFrame failed, since the old frames are to be updated anyway. The
        // combined call has to behave the same way.
        run.result.updated = exporter.UpdateAnimation(cutoff, rate, 150, skipMinutes);
        // Read after the update, whose result it counts.
        run.result.frames = exporter.FramesKept();
    }
    if (FileExists(path)) {
        run.animation = ReadFile(path);
    }
    run.entries = dir.Names();
    std::sort(run.entries.begin(), run.entries.end());
    return run;
}

TEST(AnimationUpdate, WritesTheAnimationOnceWithTheResultsOfFrameAndUpdateInARow) {
    const std::int64_t start = LocalEpoch(2026, 3, 1, 12, 0, 0);
    TempFolder dir;
    AnimationBuilder builder(dir);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(builder.AddFrame(start + i * 300));
    }
    const Bytes six = ReadFile(builder.Path());
    Bytes strayBytes = six;
    // Inserted before the trailer, so that the new frame is appended behind them and they end up
    // between two frames.
    strayBytes.insert(strayBytes.end() - 1, {0x00, 0x17});
    // Here the last byte is the closing 0 of the image data. The append cuts it like a trailer,
    // and both ways must then give the same result.
    const Bytes noTrailer(six.begin(), six.end() - 1);
    // A signature and a 1 x 1 screen without the comment that the update looks for, so a frame can
    // be appended although the file cannot be updated.
    const Bytes foreign = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0x3B};
    struct Case {
        const char* name;
        std::optional<Bytes> animation;
        bool captureReadable;
        std::int64_t time;
        std::int64_t cutoff;
        std::int32_t rate;
        std::uint16_t skip;
    };
    const std::int64_t next = start + 6 * 300;
    // A cutoff of 0 keeps frames of any age. The cutoff of start + 700 drops those at 0, 300 and
    // 600 seconds before the skip interval thins out the rest, and next - 300 repeats the stamp of
    // the sixth frame.
    const Case cases[] = {
        {"no animation yet", std::nullopt, true, next, 0, 1, 0},
        {"an empty file", Bytes{}, true, next, 0, 1, 0},
        {"every frame kept", six, true, next, 0, 1, 0},
        {"old frames dropped, others skipped", six, true, next, start + 700, 3, 10},
        {"the new frame at the time of the last", six, true, next - 300, 0, 1, 0},
        {"stray bytes between the frames", strayBytes, true, next, 0, 1, 0},
        {"no trailer: the frame takes the last frame's terminator", noTrailer, true, next, 0, 1, 0},
        {"a foreign file", foreign, true, next, 0, 1, 0},
        {"a capture shorter than its header says", six, false, next, 0, 1, 0},
        {"rate 0", six, true, next, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateRun inARow =
            RunUpdate(c.animation, false, c.captureReadable, c.time, c.cutoff, c.rate, c.skip);
        const UpdateRun once =
            RunUpdate(c.animation, true, c.captureReadable, c.time, c.cutoff, c.rate, c.skip);
        EXPECT_EQ(once.result.frameAdded, inARow.result.frameAdded);
        EXPECT_EQ(once.result.updated, inARow.result.updated);
        EXPECT_EQ(once.animation, inARow.animation);
        EXPECT_EQ(once.entries, inARow.entries) << "no temporary file left";
        // The frame count the page tells is the one a decoder finds; none where not rewritten.
        EXPECT_EQ(once.result.frames, inARow.result.frames);
        // The animation is dereferenced just when the update succeeded, and then it exists.
        // Otherwise the count must be 0.
        EXPECT_EQ(static_cast<std::size_t>(inARow.result.frames),
                  inARow.result.updated ? ShownOf(*inARow.animation).size() : 0u);
        // With changed parts: the same results, and the same pictures as whole frames.
        for (const bool combined : {false, true}) {
            SCOPED_TRACE(combined ? "changed parts, one pass" : "changed parts, in a row");
            // Frames that store just the changed part have other bytes, so the pictures shown are
            // compared in place of the files. The remaining results must match those of whole
            // frames.
            const UpdateRun changed = RunUpdate(c.animation, combined, c.captureReadable, c.time,
                                                c.cutoff, c.rate, c.skip, true);
            EXPECT_EQ(changed.result.frameAdded, inARow.result.frameAdded);
            EXPECT_EQ(changed.result.updated, inARow.result.updated);
            EXPECT_EQ(changed.entries, inARow.entries);
            EXPECT_EQ(changed.result.frames, inARow.result.frames);
            // An ASSERT, because the comparison below dereferences both animations once the first
            // is known to exist.
            ASSERT_EQ(changed.animation.has_value(), inARow.animation.has_value());
            if (changed.animation) {
                EXPECT_EQ(ShownOf(*changed.animation), ShownOf(*inARow.animation));
            }
        }
    }
}

} // namespace
