/*
 * Exports generated captures to GIF and checks the files against results worked out independently
 * in the tests. A picture described by a TestBitmap is written as a bitmap file, its colours are
 * counted by CensusOf, and the census goes with the capture into CGifExporter, as an image or as
 * an animation frame. The GIF is then decoded and each pixel compared with the colour that the
 * expected table gives its 16-bit colour word, while ReferenceImageData encodes the decoded
 * indexes again to check the compressed bytes. The census has to come first, because the exporter
 * builds its table from those colours and counts. Further tests cover exact bytes, row padding,
 * comments, size limits and failures that must leave the old image in place.
 */
#include "ColorCensus.h"
#include "ExportJob.h"
#include "FrameId.h"
#include "GifExporter.h"
#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "PosixFileAccess.h"
#include "StatusLog.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unordered_map>

namespace {

ColorCensus CensusOf(const std::string& capturePath) {
    MemoryTextControl control;
    StatusLog log(control);
    ColorCensus census;
    std::FILE* capture = std::fopen(capturePath.c_str(), "rb");
    EXPECT_NE(capture, nullptr);
    // The failed expectation above does not end the function, so the null stream is kept from
    // CountColors here. The caller then gets an empty census and a recorded failure.
    if (!capture) {
        return census;
    }
    // A negative result stands for a census that did not finish. No stop request is passed, so the
    // count runs through the whole capture.
    EXPECT_GE(CountColors(capture, census.counts, census.colors, log), 0);
    std::fclose(capture);
    return census;
}

struct ImageExport {
    bool ok = false;
    Bytes gif;
    ColorCensus census;
};

// Writes `capture.bmp` and `image.gif` into `dir`, replacing those of an earlier call with the
// same folder. Tests that decode `image.gif` themselves must do so before they export again. The
// depth is the caller's choice and may be too small for the colours in the picture.
ImageExport ExportCapture(const TempFolder& dir, const TestBitmap& bitmap, int depth,
                          const std::string& comment = {}) {
    const std::string capture = dir.File("capture.bmp");
    const Bytes file = MakeBitmap(bitmap);
    WriteFile(capture, file);
    ImageExport result;
    result.census = CensusOf(capture);
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = dir.File("image.gif");
    exporter.colorDepth = depth;
    exporter.comment = comment;
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    // The exporter works on a copy, so `result.census` stays as counted and can serve to work out
    // the expected table afterwards.
    std::vector<std::uint32_t> counts = result.census.counts;
    result.ok = exporter.ExportImage(result.census.colors, counts);
    result.gif = ReadFile(exporter.exportName);
    return result;
}

enum class Export { Image, Frame };

// The capture at `capture` exported as the export routine does it, census first, at the
// depth it picks automatically.
bool ExportFile(const std::string& capture, const std::string& gif, Export kind,
                ColorCensus& census, int& depth) {
    // `census` and `depth` are filled before the export starts, because the caller needs both to
    // work out which table and pixels to expect.
    census = CensusOf(capture);
    depth = DepthForColorCount(census.colors.size());
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = gif;
    exporter.colorDepth = depth;
    exporter.captureFileSize = static_cast<std::int64_t>(std::filesystem::file_size(capture));
    exporter.frameId = BuildFrameId(LocalTime(1700000000));
    std::vector<std::uint32_t> counts = census.counts;
    return kind == Export::Image ? exporter.ExportImage(census.colors, counts)
                                 : exporter.AddFrame(census.colors, counts);
}

// Every pixel of the decoded frame shows the colour the mapping promises for its own: its
// colour when the census fits the table, else the nearest of the most frequent colours.
void ExpectMappedPixels(const TestBitmap& bitmap, const ColorCensus& census, int depth,
                        const DecodedFrame& frame) {
    // The table is worked out again from the census and must match entry by entry, order included.
    // The assertions on table and size end the check early, since the pixel loop relies on both to
    // index the frame.
    const std::vector<std::uint32_t> table = ExpectedTable(census.colors, census.counts, depth);
    ASSERT_EQ(frame.colorTable, table);
    ASSERT_EQ(frame.width, bitmap.width);
    ASSERT_EQ(frame.height, bitmap.height);
    // One slot for each 16-bit colour word, with -1 for not looked up yet. Colours have 24 bits
    // and are never negative, so the signed 64-bit type keeps the mark apart from them. The
    // nearest entry is searched once per word instead of once per pixel, which matters at 7680 x
    // 4320.
    std::vector<std::int64_t> expectedOf(65536, -1);
    std::int64_t wrong = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint16_t word = WordOf(bitmap, x, y);
            std::int64_t& expected = expectedOf[word];
            if (expected < 0) {
                expected = NearestInTable(table, ColorOfWord(word));
            }
            const std::uint32_t shown =
                frame.colorTable[frame.indexes[static_cast<std::size_t>(y) * frame.width + x]];
            // Each wrong pixel is counted, but just the first three are reported one by one; the
            // total is checked after the loop. A shifted row in a large picture would otherwise
            // produce millions of messages.
            if (shown != static_cast<std::uint32_t>(expected) && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown
                              << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The image data of palette indexes as a plain LZW encoder gives it under the encoder's rules:
// a clear code first and whenever code 4096 would be stored, widths that grow once the code
// equal to the limit is stored, the end code at the width of the last code, the flush with a
// code 0, and sub-blocks of 255 bytes closed by the terminator.
Bytes ReferenceImageData(const std::vector<std::uint8_t>& indexes, int depth) {
    // At depth 2 the palette uses codes 0 to 3, clear is 4, the end code 5, and the first stored
    // string gets 6. Codes begin at 3 bits, with the limit at 8.
    const int clear = 1 << depth, endCode = clear + 1;
    int width = depth + 1, limit = 1 << width, next = clear + 2;
    std::unordered_map<int, int> strings;
    Bytes data;
    std::uint32_t bits = 0;
    int pending = 0;
    // Codes are packed from the lowest bit up. At most 7 bits are left over from the code before
    // and a code has at most 12, so 19 bits are the most that `bits` holds at once.
    const auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << pending;
        pending += width;
        while (pending >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            pending -= 8;
        }
    };
    emit(clear);
    // The list must hold at least one index; the first one becomes the opening prefix without a
    // lookup.
    int prefix = indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        const int suffix = indexes[i];
        // Prefix and suffix share one key. The suffix is a palette index below 256, so it fits the
        // low 8 bits and two different pairs cannot meet.
        const auto found = strings.find(prefix << 8 | suffix);
        if (found != strings.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        // The number is taken after the prefix has been emitted, so a change of width applies from
        // the next code on. At depth 2, codes 6 and 7 leave the width at 3, and storing 8 raises
        // it to 4 and the limit to 16.
        const int stored = next++;
        strings[prefix << 8 | suffix] = stored;
        prefix = suffix;
        if (stored != limit) {
            continue;
        }
        if (width == 12) {
            // The clear code still goes out at 12 bits; resetting the width first would make it
            // unreadable. `prefix` already holds the current pixel, which becomes the first code
            // after the clear.
            emit(clear);
            strings.clear();
            width = depth + 1;
            limit = 1 << width;
            next = clear + 2;
        } else {
            ++width;
            limit *= 2;
        }
    }
    // The string still held when the pixels run out is written without storing a new one, so the
    // end code cannot become wider here.
    emit(prefix);
    emit(endCode);
    if (pending > 0) {
        const std::size_t before = data.size();
        const int pendingBefore = pending;
        // The zero code pushes the leftover bits out. With 1 bit pending and 3-bit codes it
        // reaches only 4 bits, so no byte leaves and the branch below adds it. With 4 or more
        // pending at 12 bits two bytes leave, the second one zero, and the expected data includes
        // it.
        emit(0);
        if (data.size() == before && pendingBefore + width < 8) {
            data.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    Bytes blocks;
    // 300 bytes become blocks of 255 and 45. Exactly 255 bytes give one full block, followed
    // directly by the terminator.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(length));
        blocks.insert(blocks.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    blocks.push_back(0);
    return blocks;
}

// A hash of the position instead of a random generator: the same x and y give the same colour each
// time, so the bitmap writer and the later check agree without storing the picture. Unsigned
// arithmetic wraps by definition, and the mask keeps 24 bits.
std::uint32_t Noise(int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 97u;
    h ^= h >> 15;
    return (h * 2246822519u) & 0xFFFFFF;
}

// A desktop: a few flat areas and some text-like detail, a few dozen colours.
std::uint32_t Screenshot(int x, int y) {
    static const std::uint32_t palette[] = {0x3A6EA5, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x0A246A,
                                            0x808080, 0xA6CAF0, 0xFF0000, 0x008000, 0xFFFF00};
    if (y < 24) {
        // The title strip becomes lighter by one step per 64 columns. At x = 1023 fifteen steps
        // have been added, giving 0xA0BA6A, so no channel has carried into its neighbour.
        return palette[4] + static_cast<std::uint32_t>(x / 64) * 0x0A0A00;
    }
    if ((x / 8 + y / 12) % 7 == 0) {
        // Cells of 8 x 12 pixels with colours changing from pixel to pixel break up the flat
        // areas, so the encoder meets both long repeats and short strings.
        return palette[(x * 3 + y) % 10];
    }
    return palette[(x / 200 + y / 150) % 4];
}

TestBitmap Picture(int width, int height, int bits, std::uint32_t (*pixel)(int, int)) {
    return TestBitmap{.width = width, .height = height, .bits = bits, .pixel = pixel};
}

// A 16-bit picture laid out from a list of colour words, row by row.
TestBitmap WordPicture(int width, const std::vector<std::uint16_t>& words) {
    // Rounded up, so a last row that is only partly filled still counts: 10 words at width 3 give
    // 4 rows.
    const int height = static_cast<int>((words.size() + width - 1) / width);
    // The list is copied into the pixel function, because the bitmap is used after the caller's
    // temporary list is gone. Positions behind the last word repeat it, which adds to that
    // colour's count in the census.
    return TestBitmap{
        .width = width, .height = height, .bits = 16, .pixel = [words, width](int x, int y) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            return i < words.size() ? std::uint32_t{words[i]} : std::uint32_t{words.back()};
        }};
}

// `data` starts at the length byte of the first sub-block and ends with the terminator; the
// minimum code size in front of it is not part of it.
struct LzwCase {
    const char* name;
    std::vector<std::uint16_t> words;
    int depth;
    Bytes data;
};

TEST(GifImage, EncodesKnownLzwSequences) {
    // Colours get their indexes in order of appearance here, since each case has at most four. For
    // one pixel the codes 4, 0, 5 make 4 + (0 << 3) + (5 << 6) = 0x144, hence a block of two
    // bytes, 44 and 01.
    const LzwCase cases[] = {
        // clear 4, 0, end 5 at 3 bits; the flush writes the last byte.
        {"one pixel", {0x001F}, 2, {0x02, 0x44, 0x01, 0x00}},
        // 4, 0, 6, 0, 5 at 3 bits.
        {"four equal pixels", {0x001F, 0x001F, 0x001F, 0x001F}, 2, {0x02, 0x84, 0x51, 0x00}},
        // 4, 0, 1, 2, 5: the picture ends as the next free code reaches the limit 8; the end
        // code keeps 3 bits.
        {"end at the code limit", {0x001F, 0x03E0, 0x7C00}, 2, {0x02, 0x44, 0x54, 0x00}},
        // Storing code 8 widens the codes that follow: 4, 0, 1, 2 at 3 bits, 3, 5 at 4 bits.
        {"width grows after storing the limit",
         {0x001F, 0x03E0, 0x7C00, 0x7FFF},
         2,
         {0x03, 0x44, 0x34, 0x05, 0x00}},
    };
    for (const LzwCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const ImageExport result =
            ExportCapture(dir, WordPicture(static_cast<int>(c.words.size()), c.words), c.depth);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(FirstImageData(result.gif), c.data);
    }
}

TEST(GifImage, WritesTheSingleImageLayoutByteForByte) {
    TempFolder dir;
    // Red and green have one pixel each, so the table follows their first appearance: red is index
    // 0, green index 1, and two black entries fill it up to four.
    const ImageExport result =
        ExportCapture(dir,
                      {.width = 2,
                       .height = 1,
                       .bits = 32,
                       .pixel = [](int x, int) { return x ? 0x00FF00u : 0xFF0000u; }},
                      2, "hi");
    ASSERT_TRUE(result.ok);
    // Screen width and height are stored low byte first. The lowest three bits of 0xD1 are 1,
    // which in the GIF format means a table of 2 to the power 1 + 1 = 4 entries, the 12 bytes
    // added next.
    Bytes expected = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0xD1, 0, 0};
    expected.insert(expected.end(), {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}); // global table
    expected.insert(expected.end(), {0x21, 0xFE, 2, 'h', 'i', 0});
    expected.insert(expected.end(), {0x21, 0xFE, static_cast<std::uint8_t>(ProgramComment.size())});
    expected.insert(expected.end(), ProgramComment.begin(), ProgramComment.end());
    expected.push_back(0);
    expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x01}); // descriptor
    expected.insert(expected.end(), {2, 0x02, 0x44, 0x0A, 0x00, 0x3B});    // 4, 0, 1, 5
    EXPECT_EQ(result.gif, expected);
}

TEST(GifImage, CutsImageDataIntoFullSubBlocksAndEndsWithoutAStrayBlock) {
    // Lengths of the image data around one sub-block, searched among small pictures.
    bool saw255 = false, saw256 = false;
    // The length of compressed data cannot be set directly, so widths are tried until totals of
    // 255 and 256 bytes have both come up. The first fills one block exactly, the second needs
    // another block for a single byte. The search ends as soon as both are found.
    for (int depth = 8; depth >= 7 && !(saw255 && saw256); --depth) {
        for (int width = 200; width <= 340 && !(saw255 && saw256); ++width) {
            TempFolder dir;
            const int colors = 1 << depth;
            const ImageExport result =
                ExportCapture(dir,
                              WordPicture(width,
                                          [&] {
                                              std::vector<std::uint16_t> words;
                                              for (int i = 0; i < width; ++i) {
                                                  // The factor 97 spreads the colour numbers over
                                                  // distinct words. The largest is 255 x 97 = 24735,
                                                  // below 32768, so bit 15 stays clear and no two
                                                  // numbers share a colour.
                                                  words.push_back(static_cast<std::uint16_t>(
                                                      ((i * 7 + i / 5) % colors) * 97));
                                              }
                                              return words;
                                          }()),
                              depth);
            ASSERT_TRUE(result.ok);
            const Bytes data = FirstImageData(result.gif);
            ASSERT_FALSE(data.empty());
            std::size_t at = 0, total = 0;
            // `at` stands on a length byte at each turn. After the step it is on the next one, so
            // a nonzero value there means the block just passed was not the last and must be full.
            while (data[at] != 0) {
                const std::size_t length = data[at];
                at += length + 1;
                total += length;
                if (data[at] != 0) {
                    ASSERT_EQ(length, 255u) << "only the last sub-block may be short";
                }
            }
            // The terminator must be the last byte of the data, and the line after it demands that
            // nothing but the trailer follows in the file.
            ASSERT_EQ(at + 1, data.size());
            ASSERT_EQ(result.gif.size(), FirstImageDataEnd(result.gif) + 1);
            ASSERT_EQ(result.gif.back(), 0x3B);
            saw255 = saw255 || total == 255;
            saw256 = saw256 || total == 256;
            if (total == 255 || total == 256) {
                const DecodedGif decoded = DecodeGif(dir.File("image.gif"));
                ASSERT_TRUE(decoded.ok) << decoded.error;
            }
        }
    }
    // Without these two checks the test could pass although the search never met the lengths it is
    // about.
    EXPECT_TRUE(saw255);
    EXPECT_TRUE(saw256);
}

TEST(GifImage, DecodesToTheMappedPixelsAtEveryDepth) {
    struct Case {
        const char* name;
        TestBitmap bitmap;
        std::vector<int> depths;
    };
    // The cases run from a single pixel, where the data is little more than clear and end code, to
    // 1024 x 1024 noise, which yields far more codes than a 4096-code table holds and so forces
    // clears in mid-picture. Low depths on noise send most colours to their nearest entry.
    const Case cases[] = {
        {"1 x 1", Picture(1, 1, 24, Noise), {2, 8}},
        {"7 x 3 noise", Picture(7, 3, 32, Noise), {2, 3, 4, 5, 6, 7, 8}},
        {"screenshot 640 x 480", Picture(640, 480, 32, Screenshot), {2, 3, 4, 5, 6, 7, 8}},
        {"noise 333 x 251, 24 bits", Picture(333, 251, 24, Noise), {2, 5, 8}},
        {"noise 1024 x 1024", Picture(1024, 1024, 32, Noise), {8, 3}},
        {"screenshot 1024 x 1024, 16 bits", Picture(1024, 1024, 16, Screenshot), {6}},
    };
    for (const Case& c : cases) {
        for (const int depth : c.depths) {
            SCOPED_TRACE(testing::Message() << c.name << " at depth " << depth);
            TempFolder dir;
            const ImageExport result = ExportCapture(dir, c.bitmap, depth);
            ASSERT_TRUE(result.ok);
            const DecodedGif decoded = DecodeGif(dir.File("image.gif"));
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_TRUE(decoded.hasGlobalTable);
            EXPECT_EQ(decoded.screenWidth, c.bitmap.width);
            EXPECT_EQ(decoded.screenHeight, c.bitmap.height);
            ASSERT_EQ(decoded.frames.size(), 1u);
            ExpectMappedPixels(c.bitmap, result.census, depth, decoded.frames[0]);
            // The reference is built from the decoded indexes, so this compares the encoding
            // alone. Whether the indexes show the right colours was settled by the call before.
            // Two encoders can produce different bytes for the same pixels, and this one is held
            // to a fixed set of rules.
            EXPECT_EQ(FirstImageData(result.gif),
                      ReferenceImageData(decoded.frames[0].indexes, depth));
        }
    }
}

TEST(GifImage, ChoosesTheColourTableByCountThenFirstAppearance) {
    TempFolder dir;
    // Three colours fit four entries: in order of appearance, then black.
    const ImageExport few = ExportCapture(dir, WordPicture(3, {0x4210, 0x7FFF, 0x001F, 0x4210}), 2);
    ASSERT_TRUE(few.ok);
    const DecodedGif fewGif = DecodeGif(dir.File("image.gif"));
    ASSERT_TRUE(fewGif.ok);
    EXPECT_EQ(fewGif.frames[0].colorTable,
              (std::vector<std::uint32_t>{0x838383, 0xFFFFFF, 0x0000FF, 0x000000}));

    // Five colours for four entries: 0x7C00 and 0x03E0 lead with 3 pixels, 0x001F has 2, and
    // 0x0210 and 0x0010 tie with 1 for the last entry, which goes to the earlier one.
    const ImageExport tie = ExportCapture(dir,
                                          WordPicture(5, {0x0210, 0x7C00, 0x03E0, 0x001F, 0x0010,
                                                          0x7C00, 0x03E0, 0x001F, 0x7C00, 0x03E0}),
                                          2);
    // The two colours that tie lie in the same row, so which of them comes first does not depend
    // on whether the file stores its rows from the top or the bottom.
    ASSERT_TRUE(tie.ok);
    const DecodedGif tieGif = DecodeGif(dir.File("image.gif"));
    ASSERT_TRUE(tieGif.ok);
    EXPECT_EQ(tieGif.frames[0].colorTable,
              (std::vector<std::uint32_t>{ColorOfWord(0x7C00), ColorOfWord(0x03E0),
                                          ColorOfWord(0x001F), ColorOfWord(0x0210)}));
    // The colour left out takes its nearest entry: (0, 0, 131) is nearer blue than (0, 131, 131).
    EXPECT_EQ(tieGif.frames[0].ColorAt(4, 0), ColorOfWord(0x001F));

    // 300 colours at depth 8: the 256 most frequent, most frequent first.
    std::vector<std::uint16_t> words;
    // Each colour gets 1 to 7 pixels, so many colours tie at each count and the order of
    // appearance has to decide among them. 299 x 109 = 32591 stays below 32768, so the remainder
    // changes nothing and the 300 words are distinct.
    for (int color = 0; color < 300; ++color) {
        for (int n = 0; n < 1 + color % 7; ++n) {
            words.push_back(static_cast<std::uint16_t>(color * 109 % 32768));
        }
    }
    // The list has 1197 words, which fill 18 rows of 64 and 45 pixels of the 19th. The other 19
    // repeat the last word, so colour 299 has 6 + 19 = 25 pixels and leads the table.
    const TestBitmap many = WordPicture(64, words);
    const ImageExport manyResult = ExportCapture(dir, many, 8);
    ASSERT_TRUE(manyResult.ok);
    // Were two of the words the same colour, the test would no longer have the planned number to
    // choose from.
    ASSERT_EQ(manyResult.census.colors.size(), 300u);
    const DecodedGif manyGif = DecodeGif(dir.File("image.gif"));
    ASSERT_TRUE(manyGif.ok);
    ExpectMappedPixels(many, manyResult.census, 8, manyGif.frames[0]);
}

TEST(GifImage, ExpandsColourWordsToEightBitChannels) {
    TempFolder dir;
    // Four words fit the four entries at this depth, so each pixel shows its own colour and not a
    // near one.
    const ImageExport result =
        ExportCapture(dir, WordPicture(4, {0x7FFF, 0x4210, 0xFFFF, 0x0000}), 2);
    ASSERT_TRUE(result.ok);
    const DecodedGif decoded = DecodeGif(dir.File("image.gif"));
    ASSERT_TRUE(decoded.ok);
    const DecodedFrame& frame = decoded.frames[0];
    EXPECT_EQ(frame.ColorAt(0, 0), 0xFFFFFFu);
    // A 5-bit value is scaled by 255 / 31: 16 x 255 / 31 = 131.6, cut down to 131 or 0x83, and 31
    // gives the full 255.
    EXPECT_EQ(frame.ColorAt(1, 0), 0x838383u); // 16 gives 131
    EXPECT_EQ(frame.ColorAt(2, 0), 0xFFFFFFu); // bit 15 plays no part in the colour
    EXPECT_EQ(frame.ColorAt(3, 0), 0x000000u);
}

TEST(GifImage, ReadsPaddedRowsAsTheBitmapLaysThemOut) {
    struct Case {
        int width;
        int bits;
        bool padRows;
    };
    // Rows are padded to a multiple of 4 bytes. The 24-bit widths 1, 2 and 3 take 3, 6 and 9 bytes
    // and need 1, 2 and 3 of padding, as do 5, 6 and 7; 101 pixels of 16 bits need 2. Rows of 32
    // bits never need padding.
    const Case cases[] = {{101, 16, true},  {1, 24, true}, {2, 24, true}, {3, 24, true},
                          {5, 24, true},    {6, 24, true}, {7, 24, true}, {5, 24, false},
                          {101, 16, false}, {13, 32, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.bits << (c.padRows ? " padded" : " unpadded"));
        TempFolder dir;
        TestBitmap bitmap = Picture(c.width, 50, c.bits, Noise);
        // Without padding the rows follow each other directly. A reader that assumed the wrong
        // layout would drift by a few bytes with each row, which the noise makes visible in the
        // pixel check.
        bitmap.padRows = c.padRows;
        const ImageExport result = ExportCapture(dir, bitmap, 8);
        ASSERT_TRUE(result.ok);
        const DecodedGif decoded = DecodeGif(dir.File("image.gif"));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.screenWidth, c.width);
        ExpectMappedPixels(bitmap, result.census, 8, decoded.frames[0]);
    }
}

TEST(GifImage, DropsTheExtraPixelOfRowsOneLongerThanTheHeaderSays) {
    TempFolder dir;
    // Rows of 4 pixels in a file whose header says 3: the file is 54 + (3 + 1) x 2 x 4 long.
    TestBitmap bitmap = Picture(4, 2, 32, Noise);
    Bytes file = MakeBitmap(bitmap);
    // Offset 18 is the low byte of the width. The pixel data stays as it was, so the 86 bytes of
    // the file contradict the header by one pixel per row.
    file[18] = 3;
    const std::string capture = dir.File("capture.bmp");
    WriteFile(capture, file);
    ColorCensus census = CensusOf(capture);
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = dir.File("image.gif");
    exporter.colorDepth = 8;
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    ASSERT_TRUE(exporter.ExportImage(census.colors, census.counts));
    const DecodedGif decoded = DecodeGif(exporter.exportName);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames[0].width, 3);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The expected words come from the 4-pixel picture. Reading the file as rows of 3
            // would already put the wrong pixel at the start of the second row. Eight pixels fit
            // the 256 entries, so the colours have to match exactly.
            EXPECT_EQ(decoded.frames[0].ColorAt(x, y), ColorOfWord(WordOf(bitmap, x, y)));
        }
    }
}

TEST(GifImage, WritesTheUserCommentBeforeTheProgramComment) {
    // A GIF sub-block has one length byte, so 255 is the longest text that fits into one block.
    const std::string longest(255, 'c');
    struct Case {
        std::string comment;
        std::vector<std::string> comments;
    };
    const Case cases[] = {
        {"", {std::string(ProgramComment)}},
        {"Weather radar", {"Weather radar", std::string(ProgramComment)}},
        {longest, {longest, std::string(ProgramComment)}},
        {std::string(300, 'x'), {std::string(255, 'x'), std::string(ProgramComment)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment.size());
        TempFolder dir;
        const ImageExport result = ExportCapture(dir, Picture(3, 3, 24, Noise), 4, c.comment);
        ASSERT_TRUE(result.ok);
        const DecodedGif decoded = DecodeGif(dir.File("image.gif"));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.frames[0].comments, c.comments);
        if (!c.comment.empty()) { // one sub-block, closed right after it
            const std::size_t length = std::min<std::size_t>(c.comment.size(), 255);
            // The header takes 13 bytes and the 16-entry table of depth 4 takes 48; two introducer
            // bytes follow, which puts the length at offset 63. For "Weather radar", 13
            // characters, the closing zero is then at 64 + 13 = 77.
            EXPECT_EQ(result.gif[13 + 48 + 2], length);
            EXPECT_EQ(result.gif[13 + 48 + 3 + length], 0);
        }
    }
}

TEST(GifImage, MapsColoursThatAppearedAfterTheCensusToTheNearestEntry) {
    TempFolder dir;
    const std::string capture = dir.File("capture.bmp");
    const Bytes file =
        MakeBitmap(Picture(2, 1, 32, [](int x, int) { return x ? 0x0000FFu : 0xFF0000u; }));
    WriteFile(capture, file);
    // The census of an earlier capture: red and green.
    std::vector<std::uint32_t> colors = {0x7C00, 0x03E0};
    std::vector<std::uint32_t> counts = {1, 1};
    PosixFileAccess files;
    // No new census is made, so the exporter meets blue with a table that was chosen without it,
    // as happens when the capture is rewritten between the two passes.
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = dir.File("image.gif");
    exporter.colorDepth = 2;
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    ASSERT_TRUE(exporter.ExportImage(colors, counts));
    const DecodedGif decoded = DecodeGif(exporter.exportName);
    ASSERT_TRUE(decoded.ok);
    // The table is red, green, black, black. Blue differs from black in one channel and from red
    // or green in two, and of the two black entries the first, index 2, is taken.
    EXPECT_EQ(decoded.frames[0].indexes,
              (std::vector<std::uint8_t>{0, 2})); // blue is nearest black
}

// `arrange` runs on an exporter already set up to succeed, so each case spoils just what it names.
// A null `arrange` marks the case that needs a size limit around the export instead of a changed
// input.
struct FailureCase {
    const char* name;
    std::function<void(const TempFolder&, CGifExporter&)> arrange;
};

TEST(GifImage, KeepsThePreviousImageWhenAnExportFails) {
    const FailureCase cases[] = {
        {"capture missing",
         [](const TempFolder& dir, CGifExporter& e) { e.captureFile = dir.File("none.bmp"); }},
        {"capture shorter than its header says",
         [](const TempFolder& dir, CGifExporter& e) {
             Bytes file = MakeBitmap(Picture(10, 10, 24, Noise));
             // Each row has 30 pixel bytes and 2 of padding, so the file shrinks from 374 to 334
             // bytes and loses more than a row. The announced size is corrected too, so the header
             // alone disagrees with the file.
             file.resize(file.size() - 40);
             WriteFile(dir.File("capture.bmp"), file);
             e.captureFileSize = static_cast<std::int64_t>(file.size());
         }},
        {"capture rewritten as another depth",
         [](const TempFolder& dir, CGifExporter&) {
             Bytes file = MakeBitmap(Picture(10, 10, 24, Noise));
             // Offset 28 holds the bits per pixel. The census has already been taken from the
             // 24-bit file, so the change must be noticed by the export itself.
             file[28] = 8;
             WriteFile(dir.File("capture.bmp"), file);
         }},
        {"capture rewritten too large",
         [](const TempFolder& dir, CGifExporter&) {
             Bytes file = MakeBitmap(Picture(10, 10, 24, Noise));
             file[19] = 8; // width 2058
             WriteFile(dir.File("capture.bmp"), file);
         }},
        {"width 0",
         [](const TempFolder& dir, CGifExporter&) {
             WriteFile(dir.File("capture.bmp"), MakeBitmap(Picture(0, 10, 32, Noise)));
         }},
        {"height 0",
         [](const TempFolder& dir, CGifExporter&) {
             WriteFile(dir.File("capture.bmp"), MakeBitmap(Picture(10, 0, 32, Noise)));
         }},
        {"depth 1", [](const TempFolder&, CGifExporter& e) { e.colorDepth = 1; }},
        {"depth 9", [](const TempFolder&, CGifExporter& e) { e.colorDepth = 9; }},
        {"folder of the image missing",
         [](const TempFolder& dir, CGifExporter& e) { e.exportName = dir.File("gone/image.gif"); }},
        {"disk full", nullptr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const Bytes capture = MakeBitmap(Picture(10, 10, 24, Noise));
        WriteFile(dir.File("capture.bmp"), capture);
        const Bytes previous = {'o', 'l', 'd'};
        WriteFile(dir.File("image.gif"), previous);
        // Taken before `arrange` runs, so the colours and counts are sound in each case and a
        // failure comes from the export, not from an unfinished census.
        ColorCensus census = CensusOf(dir.File("capture.bmp"));
        PosixFileAccess files;
        CGifExporter exporter(files);
        exporter.captureFile = dir.File("capture.bmp");
        exporter.exportName = dir.File("image.gif");
        exporter.colorDepth = 4;
        exporter.captureFileSize = static_cast<std::int64_t>(capture.size());
        bool ok = true;
        if (c.arrange) {
            c.arrange(dir, exporter);
            ok = exporter.ExportImage(census.colors, census.counts);
        } else {
            // The limit object exists just for this block, so it surrounds the export and is gone
            // before the results are examined.
            FileSizeLimit limit(100);
            ok = exporter.ExportImage(census.colors, census.counts);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(ReadFile(dir.File("image.gif")), previous);
        std::vector<std::string> entries = dir.Names();
        // A directory lists its entries in no fixed order, so the names are sorted before the
        // comparison. A missing `image.gif` would show up here as well as a leftover file.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"capture.bmp", "image.gif"}))
            << "no temporary file left";
    }
}

TEST(GifImage, AcceptsAPaddedCaptureThatLacksOnlyItsLastPadding) {
    TempFolder dir;
    const TestBitmap bitmap = Picture(5, 4, 24, Noise);
    Bytes file = MakeBitmap(bitmap);
    // 54 + 4 x 16 = 118 bytes become 117. The missing byte belongs to no pixel, and the size
    // passed to the exporter below is the shortened one.
    file.resize(file.size() - 1); // 15 pixel bytes and 1 padding byte per row
    const std::string capture = dir.File("capture.bmp");
    WriteFile(capture, file);
    ColorCensus census = CensusOf(capture);
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capture;
    exporter.exportName = dir.File("image.gif");
    exporter.colorDepth = 8;
    exporter.captureFileSize = static_cast<std::int64_t>(file.size());
    std::vector<std::uint32_t> counts = census.counts;
    ASSERT_TRUE(exporter.ExportImage(census.colors, counts));
    const DecodedGif decoded = DecodeGif(exporter.exportName);
    ASSERT_TRUE(decoded.ok);
    ExpectMappedPixels(bitmap, census, 8, decoded.frames[0]);
}

TEST(GifImage, ReplacesTheImageKeepingItsPermissions) {
    TempFolder dir;
    WriteFile(dir.File("image.gif"), {'o', 'l', 'd'});
    namespace fs = std::filesystem;
    // An unusual combination, readable by others but not by the group, that a newly created file
    // would hardly have by default. Finding it after the export shows that it was carried over
    // from the old file.
    fs::permissions(dir.File("image.gif"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const ImageExport result = ExportCapture(dir, Picture(4, 4, 32, Screenshot), 3);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.gif.back(), 0x3B);
    EXPECT_EQ(fs::status(dir.File("image.gif")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

// Runs the whole path with the automatic depth, once as an image and once as the first frame of a
// new animation. The assertions end this helper, not the calling test, so a caller's loop goes on
// to its next picture.
void ExpectDecodesToItsPixels(const TestBitmap& bitmap) {
    TempFolder dir;
    const std::string capture = dir.File("capture.bmp");
    WriteBitmap(capture, bitmap);
    for (const Export kind : {Export::Image, Export::Frame}) {
        SCOPED_TRACE(kind == Export::Image ? "image" : "animation");
        const std::string gif = dir.File(kind == Export::Image ? "image.gif" : "animation.gif");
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
    if ((x / 300 + y / 200) % 3 == 0 && (x % 300 > 280 || y % 200 < 20)) {
        // Frame lines are the last 19 columns of a 300-pixel tile or the first 20 rows of a
        // 200-pixel one, on every third tile along the diagonals.
        return palette[4];
    }
    if ((x / 7 + y / 13) % 5 == 0) {
        // The index stays between 5 and 9, so the detail uses the second half of the palette and
        // the flat areas below use the first four entries.
        return palette[5 + (x / 100 + y) % 5];
    }
    return palette[(x / 640 + y / 360) % 4];
}

// Smooth gradients with a little noise: thousands of colours, more than any table holds.
std::uint32_t Photo(int x, int y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    // The noise is 0 to 7 and is shared by the three channels of a pixel.
    const int noise = static_cast<int>((h ^ h >> 13) & 7);
    const auto channel = [noise](int value) {
        return static_cast<std::uint32_t>((value + noise) & 0xFF);
    };
    // The green value falls as y grows and can go below zero; the mask brings it back into a byte.
    // At x = 0, y = 230 without noise it is -10, which becomes 246.
    return channel(x / 31 + y / 47) << 16 | channel(x / 17 - y / 23) << 8 | channel((x + y) / 29);
}

TestBitmap Screen(int width, int height, std::uint32_t (*pixel)(int, int), bool topDown = false) {
    return TestBitmap{
        .width = width, .height = height, .bits = 32, .pixel = pixel, .topDown = topDown};
}

TEST(GifImage, AcceptsUpTo65535PixelsEachWay) {
    const auto stripes = [](int x, int y) {
        return static_cast<std::uint32_t>((x + y) / 5 % 3) * 0x7F7F7Fu;
    };
    // 65535 is the largest value that the 16-bit width and height fields of a GIF can hold. The
    // cases reach it in each direction and differ in pixel size and row order; rows of 65535
    // pixels at 16 bits take 131070 bytes and 2 of padding.
    for (const TestBitmap& bitmap :
         {TestBitmap{.width = 65535, .height = 1, .bits = 32, .pixel = stripes},
          TestBitmap{.width = 1, .height = 65535, .bits = 24, .pixel = stripes},
          TestBitmap{.width = 65535, .height = 2, .bits = 16, .pixel = stripes, .topDown = true}}) {
        SCOPED_TRACE(testing::Message() << bitmap.width << " x " << bitmap.height);
        ExpectDecodesToItsPixels(bitmap);
    }
}

TEST(GifImage, TopDownAndBottomUpFilesDecodeToTheSamePixels) {
    // An odd width, so that the rows of 16 and 24 bits carry padding.
    for (const int bits : {16, 24, 32}) {
        // At width 37 a row of 16 bits has 74 bytes and 2 of padding, one of 24 bits 111 bytes and
        // 1 of padding, and one of 32 bits none.
        TestBitmap bitmap{.width = 37, .height = 23, .bits = bits, .pixel = [](int x, int y) {
                              return (static_cast<std::uint32_t>(x) * 0x0B0907u +
                                      static_cast<std::uint32_t>(y) * 0x030D11u) &
                                     0xFFFFFFu;
                          }};
        SCOPED_TRACE(testing::Message() << bits << " bits");
        TempFolder dir;
        std::vector<ColorCensus> censuses;
        for (const bool topDown : {false, true}) {
            // Just the order of rows in the file changes. The pixel function stays the same, so
            // both files are held to the same expected picture.
            bitmap.topDown = topDown;
            const std::string capture = dir.File(topDown ? "top-down.bmp" : "bottom-up.bmp");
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
                // The list grows as bottom-up image, bottom-up frame, top-down image, top-down
                // frame, so entries 0 and 2 are the ones that differ in row order.
                censuses.push_back(census);
            }
        }
        // The census follows the file: the same colours, first met in another order.
        EXPECT_NE(censuses[0].colors, censuses[2].colors);
        auto sorted = [](std::vector<std::uint32_t> colors) {
            std::sort(colors.begin(), colors.end());
            return colors;
        };
        // Sorting takes the order of appearance away and leaves the set of colours, which must not
        // depend on how the rows are stored.
        EXPECT_EQ(sorted(censuses[0].colors), sorted(censuses[2].colors));
    }
}

TEST(GifImage, TodaysScreensDecodeToTheirPixels) {
    struct Case {
        const char* name;
        TestBitmap bitmap;
    };
    // The desktop has few colours, so they keep their own table entries, while the photo has more
    // than 256 and goes through the nearest-entry mapping. The largest picture takes 7680 x 4320 x
    // 4 = 132710400 bytes of pixels and is stored top-down, so large sizes are read in both row
    // orders.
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
