// Captures of today's screens and the largest a GIF can hold: the size limits, top-down
// bitmaps, and pictures of millions of pixels decoded back by giflib, every pixel checked.
#include "ColorCensus.h"
#include "ExportJob.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Counts the colours of a capture into a fresh census. A file that can't be opened records a
// failure and gives back an empty census rather than stopping the test.
ColorCensus CensusOf(const std::string& path) {
    MemoryTextControl control;
    StatusLog log(control);
    ColorCensus census;
    std::FILE* capture = std::fopen(path.c_str(), "rb");
    EXPECT_NE(capture, nullptr);
    if (capture) {
        EXPECT_GE(CountColors(capture, census.counts, census.colors, log), 0);
        std::fclose(capture);
    }
    return census;
}

enum class Export { Image, Frame };

// The capture at `capture` exported as the export routine does it, census first, at the
// depth it picks automatically.
bool ExportFile(const std::string& capture, const std::string& gif, Export kind,
                ColorCensus& census, int& depth) {
    census = CensusOf(capture);
    // The depth depends on how many colours were counted, so the census has to be complete before
    // the exporter is set up.
    depth = DepthForColorCount(census.colors.size());
    CGifExporter exporter;
    exporter.captureFile = capture;
    exporter.exportName = gif;
    exporter.colorDepth = depth;
    exporter.captureFileSize = static_cast<std::int64_t>(std::filesystem::file_size(capture));
    exporter.frameId = BuildFrameId(LocalTime(1700000000));
    // The exporter gets a copy of the counts, so the caller's census still holds the numbers from
    // which ExpectMappedPixels works out the expected table.
    std::vector<std::uint32_t> counts = census.counts;
    return kind == Export::Image ? exporter.ExportImage(census.colors, counts)
                                 : exporter.AddFrame(census.colors, counts);
}

// Every pixel of the decoded frame shows the colour the mapping promises for its own: its
// colour when the census fits the table, else the nearest of the most frequent colours.
void ExpectMappedPixels(const TestBitmap& bitmap, const ColorCensus& census, int depth,
                        const DecodedFrame& frame) {
    const std::vector<std::uint32_t> table = ExpectedTable(census.colors, census.counts, depth);
    ASSERT_EQ(frame.colorTable, table);
    ASSERT_EQ(frame.width, bitmap.width);
    ASSERT_EQ(frame.height, bitmap.height);
    // Remembers the expected colour of each 16-bit word, so the table is searched once per
    // distinct word and not once per pixel. The entries are 64 bits wide so that -1, not yet
    // worked out, can't be mistaken for a colour.
    std::vector<std::int64_t> expectedOf(65536, -1);
    std::int64_t wrong = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint16_t word = WordOf(bitmap, x, y);
            std::int64_t& expected = expectedOf[word];
            if (expected < 0)
                expected = NearestInTable(table, ColorOfWord(word));
            // The indexes lie row by row from the top left: in a frame 37 wide, pixel (2, 1) is
            // index 39.
            const std::uint32_t shown =
                frame.colorTable[frame.indexes[static_cast<std::size_t>(y) * frame.width + x]];
            if (shown != static_cast<std::uint32_t>(expected) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Writes the capture once and exports it both as an image and as the first frame of an animation;
// either file must decode to a single frame of the bitmap's size. A failed ASSERT here skips the
// remaining kind.
void ExpectDecodesToItsPixels(const TestBitmap& bitmap) {
    TempDir dir;
    const std::string capture = dir.Path("capture.bmp");
    WriteBitmap(capture, bitmap);
    for (const Export kind : {Export::Image, Export::Frame}) {
        SCOPED_TRACE(kind == Export::Image ? "image" : "animation");
        const std::string gif = dir.Path(kind == Export::Image ? "image.gif" : "animation.gif");
        ColorCensus census;
        int depth = 0;
        ASSERT_TRUE(ExportFile(capture, gif, kind, census, depth));
        const DecodedGif decoded = DecodeGif(gif);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.screenWidth, bitmap.width);
        EXPECT_EQ(decoded.screenHeight, bitmap.height);
        ASSERT_EQ(decoded.frames.size(), 1u);
        ExpectMappedPixels(bitmap, census, depth, decoded.frames[0]);
    }
}

// A desktop: flat areas, window frames and text-like detail, a few dozen colours.
std::uint32_t Desktop(int x, int y) {
    static const std::uint32_t palette[] = {0x3A6EA5, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x0A246A,
                                            0x808080, 0xA6CAF0, 0xFF0000, 0x008000, 0xFFFF00};
    // The branches use separate parts of the palette: entry 4 for frames, 5 to 9 for detail, 0 to
    // 3 for flat areas. At (290, 0) the tile sum is 0 and 290 > 280, so the frame colour wins; at
    // (0, 65) the sum 0 + 5 divides by 5 and entry 5 shows.
    if ((x / 300 + y / 200) % 3 == 0 && (x % 300 > 280 || y % 200 < 20))
        return palette[4];
    if ((x / 7 + y / 13) % 5 == 0)
        return palette[5 + (x / 100 + y) % 5];
    return palette[(x / 640 + y / 360) % 4];
}

// Smooth gradients with a little noise: thousands of colours, more than any table holds.
std::uint32_t Photo(int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    // The shift binds tighter than the xor, so higher bits of the hash are folded into the low
    // three, giving a noise of 0 to 7 that depends only on x and y. The expected pixels can
    // therefore be computed again later.
    const int noise = static_cast<int>((h ^ h >> 13) & 7);
    const auto channel = [noise](int value) {
        // The mask wraps negative values back into a byte: green at x = 0, y = 2159 without noise
        // is 0 - 93, which becomes 163. Without it the sign bits would spill into red.
        return static_cast<std::uint32_t>((value + noise) & 0xFF);
    };
    return channel(x / 31 + y / 47) << 16 | channel(x / 17 - y / 23) << 8 | channel((x + y) / 29);
}

TestBitmap Screen(int width, int height, std::uint32_t (*pixel)(int, int), bool topDown = false) {
    return TestBitmap{
        .width = width, .height = height, .bits = 32, .pixel = pixel, .topDown = topDown};
}

// GIF stores the screen width and height in 16 bits each, so 65535 is the largest side. Each long
// side is paired with a short one to keep the files small.
TEST(ScreenSize, AcceptsUpTo65535PixelsEachWay) {
    const auto stripes = [](int x, int y) {
        // Diagonal bands of three greys: x + y from 0 to 4 gives 0x000000, 5 to 9 gives 0x7F7F7F,
        // 10 to 14 gives 0xFEFEFE, then black again.
        return static_cast<std::uint32_t>((x + y) / 5 % 3) * 0x7F7F7Fu;
    };
    for (const TestBitmap& bitmap :
         {TestBitmap{.width = 65535, .height = 1, .bits = 32, .pixel = stripes},
          TestBitmap{.width = 1, .height = 65535, .bits = 24, .pixel = stripes},
          TestBitmap{.width = 65535, .height = 2, .bits = 16, .pixel = stripes, .topDown = true}}) {
        SCOPED_TRACE(testing::Message() << bitmap.width << " x " << bitmap.height);
        ExpectDecodesToItsPixels(bitmap);
    }
}

TEST(ScreenSize, TopDownAndBottomUpFilesDecodeToTheSamePixels) {
    // An odd width, so that the rows of 16 and 24 bits carry padding.
    for (const int bits : {16, 24, 32}) {
        // The mask keeps the colour within 24 bits, since x = 36 alone already takes the product
        // past 0xFFFFFF.
        TestBitmap bitmap{.width = 37, .height = 23, .bits = bits, .pixel = [](int x, int y) {
                              return (static_cast<std::uint32_t>(x) * 0x0B0907u +
                                      static_cast<std::uint32_t>(y) * 0x030D11u) &
                                     0xFFFFFFu;
                          }};
        SCOPED_TRACE(testing::Message() << bits << " bits");
        TempDir dir;
        // Filled in loop order: 0 and 1 are the bottom-up image and animation, 2 and 3 the
        // top-down ones. Comparing 0 with 2 therefore compares the two row orders for the same
        // kind of export.
        std::vector<ColorCensus> censuses;
        for (const bool topDown : {false, true}) {
            bitmap.topDown = topDown;
            const std::string capture = dir.Path(topDown ? "top-down.bmp" : "bottom-up.bmp");
            WriteBitmap(capture, bitmap);
            for (const Export kind : {Export::Image, Export::Frame}) {
                const std::string gif = capture + (kind == Export::Image ? ".gif" : ".anim.gif");
                ColorCensus census;
                int depth = 0;
                ASSERT_TRUE(ExportFile(capture, gif, kind, census, depth));
                const DecodedGif gifRead = DecodeGif(gif);
                ASSERT_TRUE(gifRead.ok) << gifRead.error;
                ASSERT_EQ(gifRead.frames.size(), 1u);
                ExpectMappedPixels(bitmap, census, depth, gifRead.frames[0]);
                censuses.push_back(census);
            }
        }
        // The census follows the file: the same colours, first met in another order.
        EXPECT_NE(censuses[0].colors, censuses[2].colors);
        // Takes its argument by value, so the sort leaves the order stored in the census alone.
        auto sorted = [](std::vector<std::uint32_t> colors) {
            std::sort(colors.begin(), colors.end());
            return colors;
        };
        EXPECT_EQ(sorted(censuses[0].colors), sorted(censuses[2].colors));
    }
}

// Runs the whole path at real screen sizes, up to 33 million pixels. The desktops draw on ten
// palette entries, while the photos hold more colours than a table can and so depend on the
// nearest-colour mapping.
TEST(ScreenSize, TodaysScreensDecodeToTheirPixels) {
    struct Case {
        const char* name;
        TestBitmap bitmap;
    };
    const Case cases[] = {
        {"1920 x 1080 desktop", Screen(1920, 1080, Desktop)},
        {"1920 x 1080 photo", Screen(1920, 1080, Photo)},
        {"3840 x 2160 photo", Screen(3840, 2160, Photo)},
        {"7680 x 4320 top-down desktop", Screen(7680, 4320, Desktop, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDecodesToItsPixels(c.bitmap);
    }
}

} // namespace
