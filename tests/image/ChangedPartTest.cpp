/*
 * Checks that an animation stored as changed rectangles plays back like one stored as whole
 * frames. The drawing functions make each capture a pure function of a step number, so separate
 * runs see identical input. Scenarios turns them into lists of timed captures, and RunUpdates
 * plays one list through the exporter, decoding the animation after each update. The first test
 * compares those decoded files between the two ways of storing frames. The second looks at the
 * rectangles and transparent index in the last file of three scenarios.
 */
#include "AnimationTestSupport.h"
#include "ColorCensus.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"

#include <gtest/gtest.h>

namespace {

const std::int64_t Base = LocalEpoch(2026, 4, 20, 8, 0, 0);

// A colour for each small number, well spread.
std::uint32_t Shade(std::uint32_t n) {
    // The product wraps at 32 bits and its top 24 bits become the colour: 1 gives 0x9E3779, and 0
    // stays black.
    return (n * 2654435761u >> 8) & 0xFFFFFF;
}

// A desktop of `colours` shades in blocks; a clock at the bottom right that counts `step`,
// and, when `scrolling`, a log in the top half whose lines move up a line each step and a
// window at the top right that opens at step 1 and stays.
TestBitmap Desktop(int width, int height, int step, std::uint32_t colours, bool scrolling = false,
                   int bits = 32) {
    // The lambda captures by value because the picture is drawn long after this call has returned.
    return TestBitmap{
        .width = width, .height = height, .bits = bits, .pixel = [=](int x, int y) {
            std::uint32_t n = static_cast<std::uint32_t>((x / 3) * 7 + (y / 2) * 13) % colours;
            // At 40 x 30 this is columns 31 to 37 of rows 26 to 29.
            if (x >= width - 9 && x < width - 2 && y >= height - 4) {
                // With 40 colours the clock would repeat after 8 steps (8 * 5 = 40), so steps 0 to
                // 7 all differ.
                n = (n + static_cast<std::uint32_t>(step) * 5) % colours;
            }
            if (scrolling && y < height / 2 && x > 2 && x < width / 2) {
                // Row y shows at one step what row y + 1 showed at the step before. Values run
                // from 0 to 7, so callers need at least 8 colours to keep within their count.
                n = static_cast<std::uint32_t>((y + step) * 3 % 7 + (x % 4 == 0));
            }
            if (scrolling && step >= 1 && x >= width - 12 && x < width - 3 && y >= 2 && y < 8) {
                n = colours - 1;
            }
            return Shade(n);
        }};
}

// Every pixel changes and every one of `colours` shades is used: a full colour table whose
// entries every changed pixel needs, leaving none to spare for transparency.
TestBitmap Shifting(int step, std::uint32_t colours) {
    // The 1024 pixels run through 300 colours at least three times, and one step moves each pixel
    // on by 37 places, so none keeps its shade.
    return TestBitmap{.width = 32, .height = 32, .bits = 32, .pixel = [=](int x, int y) {
                          return Shade(static_cast<std::uint32_t>(x + y * 32 + step * 37) %
                                       colours);
                      }};
}

// Noise in 300 shades, enough codes to fill the string table many times, of which a band
// moves with `step`.
TestBitmap Noise(int step) {
    return TestBitmap{.width = 160, .height = 120, .bits = 24, .pixel = [=](int x, int y) {
                          // The band is 30 rows high and moves up 7 rows a step, wrapping at the
                          // top: rows 0 to 29 at step 0, then 0 to 22 and 113 to 119 at step 1.
                          // Rows outside it get the seed 0 and so look the same at each step.
                          const int band = (y + step * 7) % 120 < 30 ? step : 0;
                          auto n = static_cast<std::uint32_t>(x * 1000 + y + band * 1000003);
                          n = (n ^ (n >> 16)) * 0x85EBCA6Bu;
                          n = (n ^ (n >> 13)) * 0xC2B2AE35u;
                          return Shade((n ^ (n >> 16)) % 300);
                      }};
}

struct Step {
    std::int64_t time;
    TestBitmap picture;
    int depth = 6;
    // Far longer than the 35 minutes between the first and last capture of a scenario, so by
    // default the cutoff lies before all frames.
    int spanMinutes = 600;
    std::uint16_t skipMinutes = 0;
};

// The updates of `steps` on one animation, as the export routine makes them: the census, then
// the frame export and the update, in one pass or one after the other. Gives the file after
// each update as giflib reads it.
std::vector<DecodedGif> RunUpdates(const std::vector<Step>& steps, bool changedOnly, bool onePass) {
    // Each call starts in a new folder without an animation, and the steps of that call then build
    // on the same file.
    TempFolder dir;
    const std::string capture = dir.File("capture.bmp");
    const std::string animation = dir.File("anim.gif");
    std::vector<DecodedGif> files;
    for (const Step& step : steps) {
        const Bytes bitmap = MakeBitmap(step.picture);
        WriteFile(capture, bitmap);
        MemoryTextControl control;
        StatusLog log(control);
        std::vector<std::uint32_t> colors, counts;
        std::FILE* open = std::fopen(capture.c_str(), "rb");
        EXPECT_TRUE(open);
        // CountColors takes the counts first, while AddFrame and AddFrameAndUpdate below are given
        // the colours first. Both vectors have the same type, so a swap is easy to miss.
        EXPECT_GE(CountColors(open, counts, colors, log), 0);
        std::fclose(open);
        PosixFileAccess fileAccess;
        // A new exporter for each step means that earlier frames have to come from the animation
        // file, not from this object.
        CGifExporter exporter(fileAccess);
        exporter.captureFile = capture;
        exporter.exportName = animation;
        exporter.colorDepth = step.depth;
        exporter.comment = "changes";
        exporter.captureFileSize = static_cast<std::int64_t>(bitmap.size());
        exporter.frameId = BuildFrameId(LocalTime(step.time));
        exporter.changedOnly = changedOnly;
        // With a span of 16 minutes, the capture at minute 20 puts the cutoff at minute 4, past
        // the first frame.
        const std::int64_t cutoff = step.time - step.spanMinutes * 60;
        CGifExporter::FrameAndUpdate result;
        if (onePass) {
            result = exporter.AddFrameAndUpdate(colors, counts, cutoff, 1, 150, step.skipMinutes);
        } else {
            result.frameAdded = exporter.AddFrame(colors, counts);
            result.updated = exporter.UpdateAnimation(cutoff, 1, 150, step.skipMinutes);
        }
        EXPECT_TRUE(result.frameAdded && result.updated) << "at " << step.time - Base;
        // Decoding after each step, not just at the end, lets the tests compare the intermediate
        // files too.
        files.push_back(DecodeGif(animation));
        EXPECT_TRUE(files.back().ok) << files.back().error;
    }
    EXPECT_EQ(dir.Names().size(), 2u) << "no temporary file left";
    return files;
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// The second test picks scenarios by position (0, 6 and 7), so a new one belongs at the end of the
// returned list.
std::vector<Scenario> Scenarios() {
    std::vector<Scenario> scenarios;
    Scenario growth{"growth: only the clock changes", {}};
    Scenario sliding{"the span slides old frames out", {}};
    Scenario skipping{"every other capture skipped", {}};
    Scenario skipChanged{"a longer skip interval drops frames in the middle", {}};
    Scenario depths{"the colour depth changes", {}};
    Scenario sizes{"a capture of another size, and back", {}};
    Scenario fullTable{"all 256 colour entries in use", {}};
    Scenario same{"a capture identical to the one before", {}};
    Scenario scroll{"a scrolling log, 16-bit captures", {}};
    Scenario noise{"noise that fills the string table", {}};
    for (int i = 0; i < 8; ++i) {
        const std::int64_t time = Base + i * 300;
        growth.steps.push_back({time, Desktop(40, 30, i, 40)});
        // 16 minutes is no multiple of the 5 between captures, so no frame falls exactly on the
        // cutoff. The noise scenario's 20 minutes does put one there.
        sliding.steps.push_back({time, Desktop(40, 30, i, 40, true), 5, 16});
        skipping.steps.push_back({time, Desktop(40, 30, i, 40), 6, 600, 10});
        skipChanged.steps.push_back({time, Desktop(40, 30, i, 40, true), 6, 600,
                                     static_cast<std::uint16_t>(i < 5 ? 0 : 15)});
        // The depths run 2, 7, 5, 3, 8, 6, 4, 2: each from 2 to 8 occurs, and each step changes
        // it.
        depths.steps.push_back({time, Desktop(40, 30, i, 300), 2 + (i * 5) % 7});
        const bool small = i == 3 || i == 4;
        sizes.steps.push_back({time, Desktop(small ? 30 : 40, small ? 20 : 30, i, 40, true)});
        fullTable.steps.push_back({time, Shifting(i, 300), 8});
        // Dividing by 3 gives pictures 0, 0, 0, 1, 1, 1, 2, 2, so steps 1 and 2 repeat step 0.
        same.steps.push_back({time, Desktop(40, 30, i / 3, 40)});
        // 41 pixels of 2 bytes make 82 bytes, not a multiple of four, so the bitmap's rows need
        // padding.
        scroll.steps.push_back({time, Desktop(41, 30, i, 60, true, 16), 5});
        noise.steps.push_back({time, Noise(i), 8, 20});
    }
    return {growth, sliding, skipping, skipChanged, depths, sizes, fullTable, same, scroll, noise};
}

TEST(ChangedPartAnimation, ShowsEveryFrameAsTheWholeFrameAnimationDoes) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        // The reference run. Frame rectangles may differ from it, so only times, delays and shown
        // pictures are compared.
        const std::vector<DecodedGif> whole = RunUpdates(scenario.steps, false, false);
        for (const bool onePass : {true, false}) {
            SCOPED_TRACE(onePass ? "one pass" : "frame export, then update");
            const std::vector<DecodedGif> changed = RunUpdates(scenario.steps, true, onePass);
            // Must stop the test on a mismatch, since the loop indexes both lists by the size of
            // one.
            ASSERT_EQ(changed.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i) {
                SCOPED_TRACE("update " + std::to_string(i));
                EXPECT_EQ(FrameTimes(changed[i]), FrameTimes(whole[i]));
                EXPECT_EQ(FrameDelays(changed[i]), FrameDelays(whole[i]));
                EXPECT_EQ(ShownPictures(changed[i]), ShownPictures(whole[i]));
                // The first frame is whole, on its own.
                const DecodedFrame& first = changed[i].frames.at(0);
                // GIF offsets are never negative, so a sum of 0 means both are 0. This matters
                // most once old frames are dropped, when a frame that used to follow another
                // becomes the first.
                EXPECT_EQ(first.left + first.top, 0);
                EXPECT_EQ(first.width, whole[i].frames.at(0).width);
                EXPECT_EQ(first.height, whole[i].frames.at(0).height);
                EXPECT_EQ(first.transparent, -1);
            }
        }
    }
}

TEST(ChangedPartAnimation, StoresOnlyTheChangedRectangleWithTransparencyWhereAnEntryIsSpare) {
    const std::vector<Scenario> scenarios = Scenarios();
    const DecodedGif clock = RunUpdates(scenarios[0].steps, true, true).back();
    ASSERT_EQ(clock.frames.size(), 8u);
    for (std::size_t i = 1; i < clock.frames.size(); ++i) {
        const DecodedFrame& frame = clock.frames[i];
        // The clock's 7 x 4 pixels at the bottom right, and nothing else.
        EXPECT_EQ(frame.left, 40 - 9);
        EXPECT_EQ(frame.top, 30 - 4);
        EXPECT_LE(frame.width, 7);
        EXPECT_EQ(frame.height, 4);
        // At most 40 shades in a 6-bit table of 64 leave entries free for transparency.
        EXPECT_GE(frame.transparent, 0);
    }
    const DecodedGif full = RunUpdates(scenarios[6].steps, true, true).back();
    for (std::size_t i = 1; i < full.frames.size(); ++i) {
        EXPECT_EQ(full.frames[i].transparent, -1) << "no entry to spare in frame " << i;
    }
    const DecodedGif same = RunUpdates(scenarios[7].steps, true, true).back();
    // Frame 1 comes from a capture equal to the one before it, so it has no changed pixel to
    // store.
    const DecodedFrame& unchanged = same.frames.at(1);
    EXPECT_EQ(unchanged.width * unchanged.height, 1) << "a frame holds at least one pixel";
    // The only pixel is transparent, so drawing this frame leaves the earlier picture as it was.
    EXPECT_EQ(unchanged.indexes.at(0), unchanged.transparent);
}

} // namespace
