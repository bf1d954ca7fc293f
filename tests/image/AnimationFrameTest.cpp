/*
 * Checks the time stamps of animation frames and the appending of a frame to a GIF animation.
 * Stamps are built from local time and read back, singly or through a reader that is kept for many
 * stamps. Frames mostly go through AnimationBuilder, which writes a capture, counts its colours
 * and calls the exporter; the resulting file is then compared byte for byte or decoded. Failing
 * cases must leave both the animation and its folder as they were. The last test drives one
 * exporter through an image and then a frame, because the frame may reuse what the image left
 * behind.
 */
#include "AnimationTestSupport.h"
#include "ColorCensus.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Computed from local time, so the stamp bytes of this moment are the same in whatever zone the
// tests run.
const std::int64_t Base = LocalEpoch(2026, 1, 15, 9, 0, 0);

// Builds the GIF comment extension that carries a stamp: 0x21 0xFE, the length 0x10, the text and
// a closing 0. The length is fixed at 16, for the 10 characters of "Frame_ID: " and 6 field bytes,
// so the whole block takes 20 bytes.
Bytes FrameStampBlock(std::int64_t time) {
    const std::string stamp = BuildFrameId(LocalTime(time));
    Bytes block = {0x21, 0xFE, 0x10};
    for (const char c : stamp) {
        block.push_back(static_cast<std::uint8_t>(c));
    }
    block.push_back(0);
    return block;
}

// The month is counted from 1, and 100 is added to each field but the year, which is tm_year as it
// stands. Here 104 gives 0x68, March gives 3 + 100 = 0x67, the hour 14 + 100 = 0x72 and the second
// 9 + 100 = 0x6D.
TEST(FrameId, StampsTheLocalTimeInOneByteFields) {
    std::tm local{};
    local.tm_year = 104; // 3 March 2004, 14:05:09
    local.tm_mon = 2;
    local.tm_mday = 3;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    EXPECT_EQ(BuildFrameId(local), std::string("Frame_ID: ") + "\x68\x67\x67\x72\x69\x6D");
    local.tm_year = 256; // 2156 wraps to 0
    // The expected string is built with a count, because a literal holding a zero byte would be
    // taken for an empty one. The stamp must keep its full length with that zero inside.
    EXPECT_EQ(BuildFrameId(local).substr(10, 1), std::string(1, '\0'));
    EXPECT_EQ(BuildFrameId(local).size(), FrameIdLength);
}

TEST(FrameId, ReadsTheStampBackAsLocalTimeBeyond2038) {
    for (const std::int64_t time :
         {Base, LocalEpoch(2004, 3, 3, 14, 5, 9), LocalEpoch(2040, 6, 1, 12, 30, 59)}) {
        EXPECT_EQ(FrameIdTime(BuildFrameId(LocalTime(time))), time);
    }
    // Makes sure that the last time above really lies beyond what 32 signed bits hold.
    EXPECT_GT(LocalEpoch(2040, 6, 1, 12, 30, 59), std::int64_t{INT32_MAX});
}

// The stamps of one animation are read with the zone's rules looked up once; the times are
// those mktime gives, also across changes to and from daylight saving time, in the hour that
// a change skips or repeats, and for fields out of their ranges.
TEST(FrameId, ReadsEveryStampOfAnAnimationAsMktimeDoes) {
    // The value is copied, since setenv may invalidate the storage behind the pointer. Later the
    // pointer is just tested for null, to tell an unset variable from an empty one.
    const char* const previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    for (const char* zone : {"Europe/Berlin", "Australia/Lord_Howe", "America/Santiago", "UTC"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        // Created after tzset and anew for each zone, because the reader keeps the rules of the
        // zone it looked up.
        FrameTimeReader reader;
        std::vector<std::string> stamps;
        // Every 7 minutes and 13 seconds of two years, and every quarter of an hour of days
        // written out field by field, the skipped and repeated hours among them.
        for (std::int64_t t = LocalEpoch(2025, 1, 1, 0, 0, 0); t < LocalEpoch(2027, 1, 1, 0, 0, 0);
             t += 433) {
            stamps.push_back(BuildFrameId(LocalTime(t)));
        }
        for (int month = 1; month <= 12; ++month) {
            // Day 31 is stamped for the short months too. A stamp such as 31 April is read as
            // mktime normalises it, that is as 1 May.
            for (int day = 1; day <= 31; ++day) {
                for (int minute = 0; minute < 24 * 60; minute += 15) {
                    std::tm fields{};
                    fields.tm_year = 126;
                    fields.tm_mon = month - 1;
                    fields.tm_mday = day;
                    fields.tm_hour = minute / 60;
                    fields.tm_min = minute % 60;
                    stamps.push_back(BuildFrameId(fields));
                }
            }
        }
        std::string odd = BuildFrameId(LocalTime(Base));
        // Changes one byte at a time from the month to the second and leaves the year, at index
        // 10, alone. With the 100 taken off, 0 and 99 lie below zero and 160 stands for 60, so
        // that fields out of range are read as well.
        for (const int field : {1, 2, 3, 4, 5}) {
            for (const int value : {0, 99, 160, 255}) {
                std::string stamp = odd;
                stamp[10 + field] = static_cast<char>(value);
                stamps.push_back(stamp);
            }
        }
        int wrong = 0;
        for (const std::string& stamp : stamps) {
            // FrameIdTime is the reference here. Each mismatch is counted, but just the first
            // three are printed, since a wrong rule could fail for thousands of stamps.
            if (reader.Time(stamp) != FrameIdTime(stamp) && ++wrong <= 3) {
                ADD_FAILURE() << "stamp " << testing::PrintToString(stamp) << " read as "
                              << reader.Time(stamp) << " instead of " << FrameIdTime(stamp);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Puts the zone back for the tests that follow. The loop above uses no ASSERT, so a mismatch
    // cannot leave the test before this point. An unset TZ must be unset again, as an empty value
    // has a meaning of its own.
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// An empty file must be treated like a missing one: both get the complete head before the first
// frame.
TEST(AnimationFrame, CreatesTheAnimationWithItsHeadByteForByte) {
    for (const bool emptyFileFirst : {false, true}) {
        SCOPED_TRACE(emptyFileFirst ? "empty file" : "no file");
        TempFolder dir;
        AnimationBuilder animation(dir);
        if (emptyFileFirst) {
            WriteFile(animation.Path(), {});
        }
        ASSERT_TRUE(animation.AddFrame(
            Base,
            {.width = 1, .height = 1, .bits = 24, .pixel = [](int, int) { return 0xFFFFFFu; }}, 2,
            "A"));
        // The signature, a screen of 1 x 1 and the flags 0x51, whose clear top bit says that there
        // is no global colour table. The caller's comment "A" follows as the first extension.
        Bytes expected = {'G', 'I',  'F', '8', '9',  'a',  1, 0,   1,
                          0,   0x51, 0,   0,   0x21, 0xFE, 1, 'A', 0};
        expected.insert(expected.end(),
                        {0x21, 0xFE, static_cast<std::uint8_t>(ProgramComment.size())});
        expected.insert(expected.end(), ProgramComment.begin(), ProgramComment.end());
        expected.push_back(0);
        // The loop extension takes 3 + 11 + 5 = 19 bytes, and its count of 0 means endless. The
        // literal has a further zero at its end, which is why the copy stops at 19 and not at the
        // end of the array.
        const char netscape[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
        expected.insert(expected.end(), netscape, netscape + 19);
        const Bytes stamp = FrameStampBlock(Base);
        expected.insert(expected.end(), stamp.begin(), stamp.end());
        expected.insert(expected.end(), {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0});
        // The flags 0x81 announce a local table of 2^(1 + 1) = 4 colours: white first, the three
        // unused entries black.
        expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81});
        expected.insert(expected.end(), {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // With a minimum code size of 2 the codes are 3 bits wide: clear (4), index 0 and end (5).
        // Packed from the lowest bit they give 4 + 0 * 8 + 5 * 64 = 0x144, stored as 0x44 0x01.
        // The closing 0 of the data and the trailer 0x3B follow.
        expected.insert(expected.end(), {2, 0x02, 0x44, 0x01, 0x00, 0x3B});
        EXPECT_EQ(ReadFile(animation.Path()), expected);
    }
}

TEST(AnimationFrame, AppendsFramesOfTheirOwnDepthAndSizeBehindAnUnchangedHead) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    // Two columns by two rows of blocks make 4 colours, which depth 2 holds without loss.
    const TestBitmap first{.width = 40, .height = 30, .bits = 32, .pixel = [](int x, int y) {
                               return static_cast<std::uint32_t>((x / 20) * 0x400000 +
                                                                 (y / 15) * 0x4000);
                           }};
    // 64 columns in 4 bands make at most 256 colours, so depth 8 needs no reduction either. The
    // picture is wider than the first, yet the screen size in the head must stay 40 x 30.
    const TestBitmap second{
        .width = 64, .height = 20, .bits = 24, .pixel = [](int x, int y) {
            return static_cast<std::uint32_t>(x * 0x030507 + (y / 5) * 0x110000) & 0xFFFFFF;
        }};
    ASSERT_TRUE(animation.AddFrame(Base, first, 2, "first comment"));
    const Bytes before = ReadFile(animation.Path());
    ASSERT_TRUE(animation.AddFrame(Base + 300, second, 8, "changed comment"));
    const Bytes after = ReadFile(animation.Path());
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, after.begin()))
        << "only the trailer gives way";
    const Bytes stamp = FrameStampBlock(Base + 300);
    // The new frame begins at the offset where the old trailer stood, with its stamp first.
    EXPECT_TRUE(std::equal(stamp.begin(), stamp.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(before.size()) - 1));
    EXPECT_EQ(after.back(), 0x3B);

    const DecodedGif gif = DecodeGif(animation.Path());
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_FALSE(gif.hasGlobalTable);
    EXPECT_EQ(gif.screenWidth, 40);
    EXPECT_EQ(gif.screenHeight, 30);
    EXPECT_EQ(gif.loopCount, 0);
    ASSERT_EQ(gif.frames.size(), 2u);
    // The decoder gives the comments of the head to the first frame, ahead of its stamp. The
    // comment passed with the second frame is not written, because the head exists already.
    EXPECT_EQ(gif.frames[0].comments,
              (std::vector<std::string>{"first comment", std::string(ProgramComment),
                                        BuildFrameId(LocalTime(Base))}));
    EXPECT_EQ(gif.frames[1].comments,
              std::vector<std::string>{BuildFrameId(LocalTime(Base + 300))});
    // A frame is added with a delay of 0; the real delays are set by UpdateAnimation.
    EXPECT_EQ(FrameDelays(gif), (std::vector<int>{0, 0}));
    EXPECT_EQ(gif.frames[0].colorTable.size(), 4u);
    EXPECT_EQ(gif.frames[1].colorTable.size(), 256u);
    for (int frame = 0; frame < 2; ++frame) {
        const TestBitmap& bitmap = frame == 0 ? first : second;
        ASSERT_EQ(gif.frames[frame].width, bitmap.width);
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                // Expected colours go through the word of the pixel, because the export works with
                // colours reduced to such words.
                ASSERT_EQ(gif.frames[frame].ColorAt(x, y), ColorOfWord(WordOf(bitmap, x, y)))
                    << frame << ": " << x << "," << y;
            }
        }
    }
}

// The append takes the last byte for the trailer and does not check it: of "hello" the first four
// letters stay and the stamp follows them. No head is written, since the file is not empty.
TEST(AnimationFrame, CutsTheLastByteOfAnyFileWithoutLookingAtIt) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    WriteFile(animation.Path(), {'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(animation.AddFrame(Base));
    const Bytes after = ReadFile(animation.Path());
    const Bytes stamp = FrameStampBlock(Base);
    ASSERT_GT(after.size(), 4 + stamp.size());
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 4), (Bytes{'h', 'e', 'l', 'l'}));
    EXPECT_EQ(
        Bytes(after.begin() + 4, after.begin() + 4 + static_cast<std::ptrdiff_t>(stamp.size())),
        stamp);
}

// Each case makes AddFrame fail at another point. Whatever was written by then must be undone: an
// existing animation gets its old bytes back, and a new one must not remain at all.
TEST(AnimationFrame, LeavesTheAnimationAsItWasWhenAFrameFails) {
    struct Case {
        const char* name;
        bool existing;
        std::function<bool(AnimationBuilder&, const TempFolder&)> act;
    };
    const Case cases[] = {
        {"capture of width 0", true,
         [](AnimationBuilder& a, const TempFolder&) {
             return a.AddFrame(Base + 60, {.width = 0, .height = 3, .bits = 32});
         }},
        {"disk full in the middle of the frame", true,
         [](AnimationBuilder& a, const TempFolder&) {
             // The 40 bytes hold the stamp block (20), the graphic control (8) and the image
             // descriptor (10), but not the colour table of 256 entries, so writing breaks off
             // inside the frame.
             a.writeLimit = ReadFile(a.Path()).size() + 40;
             return a.AddFrame(Base + 60,
                               {.width = 300,
                                .height = 300,
                                .bits = 32,
                                .pixel =
                                    [](int x, int y) {
                                        return static_cast<std::uint32_t>(x * y * 40503u) &
                                               0xFFFFFF;
                                    }},
                               8);
         }},
        {"disk full writing a new animation", false,
         [](AnimationBuilder& a, const TempFolder&) {
             // Less than the head needs, so the very first write of a new animation fails.
             a.writeLimit = 30;
             return a.AddFrame(Base + 60);
         }},
        {"depth 9", true,
         [](AnimationBuilder& a, const TempFolder&) {
             // GIF colour indexes have at most 8 bits.
             return a.AddFrame(Base + 60, AnimationBuilder::SmallPicture(3), 9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        AnimationBuilder animation(dir);
        if (c.existing) {
            ASSERT_TRUE(animation.AddFrame(Base));
        }
        const Bytes before = c.existing ? ReadFile(animation.Path()) : Bytes{};
        EXPECT_FALSE(c.act(animation, dir));
        EXPECT_EQ(FileExists(animation.Path()), c.existing);
        if (c.existing) {
            EXPECT_EQ(ReadFile(animation.Path()), before);
        }
        // Sorted because a directory lists its names in no fixed order. The exact list also shows
        // that no temporary file stays behind.
        std::vector<std::string> entries = dir.Names();
        std::sort(entries.begin(), entries.end());
        const std::vector<std::string> expected =
            c.existing ? std::vector<std::string>{"anim.gif", "capture.bmp"}
                       : std::vector<std::string>{"capture.bmp"};
        EXPECT_EQ(entries, expected);
    }
}

TEST(AnimationFrame, RefusesACaptureThatDoesNotHoldItsPictureOrABadStamp) {
    TempFolder dir;
    AnimationBuilder animation(dir);
    ASSERT_TRUE(animation.AddFrame(Base));
    const Bytes before = ReadFile(animation.Path());
    const Bytes capture = MakeBitmap(AnimationBuilder::SmallPicture(5));
    // Three bytes short, so the last pixel is incomplete, while captureFileSize still tells the
    // full size.
    WriteFile(dir.File("capture.bmp"), Bytes(capture.begin(), capture.end() - 3));
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = dir.File("capture.bmp");
    exporter.exportName = animation.Path();
    exporter.colorDepth = 4;
    exporter.captureFileSize = static_cast<std::int64_t>(capture.size());
    exporter.frameId = BuildFrameId(LocalTime(Base + 60));
    // A census written by hand: one colour for the four pixels of the 2 x 2 capture.
    std::vector<std::uint32_t> colors = {0}, counts = {4};
    EXPECT_FALSE(exporter.AddFrame(colors, counts)) << "rows missing";
    // The capture is made whole again before the stamp is spoilt, and the stamp is mended before
    // the capture goes missing, so that each refusal has a single cause.
    WriteFile(dir.File("capture.bmp"), capture);
    exporter.frameId = "Frame_ID: short";
    EXPECT_FALSE(exporter.AddFrame(colors, counts)) << "stamp of 15 bytes";
    exporter.captureFile = dir.File("missing.bmp");
    exporter.frameId = BuildFrameId(LocalTime(Base + 60));
    EXPECT_FALSE(exporter.AddFrame(colors, counts)) << "capture missing";
    EXPECT_EQ(ReadFile(animation.Path()), before);
}

// One update's image and frame of one depth and colour table share their image data: the
// frame takes it from the image just written, byte for byte what encoding would give, as long
// as the capture keeps its size and time. Here its pixels change behind an unchanged size and
// time after the image, so that a frame that took the data over shows the first pixels.
TEST(AnimationFrame, TakesOverTheImageDataOfItsUpdateOnlyWhenItWouldEncodeTheSame) {
    // The factor changes the pixels but not the size, so the captures for 1 and 3 have files of
    // equal length.
    const auto picture = [](std::uint32_t factor) {
        return TestBitmap{
            .width = 61, .height = 37, .bits = 24, .pixel = [factor](int x, int y) {
                return static_cast<std::uint32_t>(x * 0x0A0B0C + y * 0x050301) * factor & 0xFFFFFFu;
            }};
    };
    struct Case {
        const char* name;
        int frameDepth;
        bool imageRewritten;
        bool captureTimeChanged;
        bool takenOver;
    };
    const Case cases[] = {
        {"same depth", 8, false, false, true},
        {"another depth", 6, false, false, false},
        {"the image rewritten since", 8, true, false, false},
        {"the capture's time changed", 8, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string capture = dir.File("capture.bmp");
        WriteFile(capture, MakeBitmap(picture(1)));
        std::vector<std::uint32_t> colors, counts;
        {
            std::FILE* file = std::fopen(capture.c_str(), "rb");
            MemoryTextControl control;
            StatusLog log(control);
            // More than 256 colours, so that even depth 8 has to reduce them.
            ASSERT_GT(CountColors(file, counts, colors, log), 256);
            std::fclose(file);
        }
        const auto setUp = [&](CGifExporter& exporter, const std::string& name, int depth) {
            exporter.captureFile = capture;
            exporter.exportName = dir.File(name);
            exporter.colorDepth = depth;
            exporter.captureFileSize = static_cast<std::int64_t>(MakeBitmap(picture(1)).size());
            exporter.frameId = BuildFrameId(LocalTime(Base));
        };
        // The reference is a frame encoded from the first pixels by an exporter that has written
        // no image, so it has nothing to take over.
        PosixFileAccess files;
        CGifExporter encoding(files);
        setUp(encoding, "encoded.gif", c.frameDepth);
        // Each export gets its own copy of the counts, so that no run can depend on what another
        // left in them.
        std::vector<std::uint32_t> encodingCounts = counts;
        ASSERT_TRUE(encoding.AddFrame(colors, encodingCounts));

        CGifExporter update(files);
        setUp(update, "image.gif", 8);
        std::vector<std::uint32_t> imageCounts = counts;
        // The image and the frame must come from the same exporter, because the frame can take
        // over just what that exporter wrote last.
        ASSERT_TRUE(update.ExportImage(colors, imageCounts));
        const auto later = [](const std::string& path) {
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) +
                                                       std::chrono::seconds(5));
        };
        // The image gets back the very same bytes, but as a new file with a later time. That alone
        // must keep the frame from using it.
        if (c.imageRewritten) {
            const Bytes image = ReadFile(dir.File("image.gif"));
            std::filesystem::remove(dir.File("image.gif"));
            WriteFile(dir.File("image.gif"), image);
            later(dir.File("image.gif"));
        }
        // The time is saved before the capture is overwritten and put back after, which hides the
        // change of the pixels.
        const auto captureTime = std::filesystem::last_write_time(capture);
        WriteFile(capture, MakeBitmap(picture(3)));
        std::filesystem::last_write_time(capture, captureTime);
        if (c.captureTimeChanged) {
            later(capture);
        }
        setUp(update, "animation.gif", c.frameDepth);
        std::vector<std::uint32_t> frameCounts = counts;
        ASSERT_TRUE(update.AddFrame(colors, frameCounts));
        // Equal files mean that the frame shows the first pixels and so was taken over. A frame
        // encoded afresh reads the capture made with factor 3 and differs.
        EXPECT_EQ(ReadFile(dir.File("animation.gif")) == ReadFile(dir.File("encoded.gif")),
                  c.takenOver);
    }
}

} // namespace
