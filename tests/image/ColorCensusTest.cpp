/*
 * Tests the colour census on bitmaps built in memory. Count writes one to a temporary file, runs
 * CountColors on it and gathers the result, the two parallel vectors and the log text. Expected
 * values are worked out by hand or come from ReferenceCensus, which reads the test picture
 * directly instead of the file's bytes. The cases cover rejected headers, colour words, order, row
 * padding and files that are too short or too long. The last test feeds a stream from memory,
 * since its capture would take gigabytes.
 */
#include "ColorCensus.h"

#include "ImageFixtures.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

// Count leaves this as the last log line before the census starts. A rejection replaces it with
// the error message, and a successful census leaves it alone.
constexpr const char* ProgressLine =
    "Detecting number of colours used in the screen capture file...\r\n";

struct CensusRun {
    // The number of distinct colours, or -1 when the capture is rejected.
    int result = 0;
    ColorCensus census;
    std::string log;
};

CensusRun Count(const Bytes& file) {
    TempFolder dir;
    const std::string path = dir.File("capture.bmp");
    WriteFile(path, file);
    MemoryTextControl control;
    // The earlier line is there to show that a rejection replaces the progress line and nothing
    // above it.
    control.SetText(std::string("Earlier line\r\n") + ProgressLine);
    StatusLog log(control);
    CensusRun run;
    std::FILE* capture = std::fopen(path.c_str(), "rb");
    run.result = CountColors(capture, run.census.counts, run.census.colors, log);
    std::fclose(capture);
    run.log = control.GetText();
    return run;
}

// The census as a plain reading of the picture gives it.
ColorCensus ReferenceCensus(const TestBitmap& bitmap) {
    ColorCensus census;
    std::map<std::uint32_t, std::size_t> index;
    for (int fileRow = 0; fileRow < bitmap.height; ++fileRow) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Bitmaps store the bottom row first, so file row 0 of a picture 2 high is y = 1.
            // Order of first appearance depends on this.
            const std::uint32_t word = WordOf(bitmap, x, bitmap.height - 1 - fileRow);
            // The size before the push is the position a new word is about to get. For a word
            // already seen, emplace keeps the old entry and returns its position.
            const auto [it, added] = index.emplace(word, census.colors.size());
            if (added) {
                census.colors.push_back(word);
                census.counts.push_back(0);
            }
            ++census.counts[it->second];
        }
    }
    return census;
}

// Overwrites a header field in little-endian order and returns the changed copy; the caller's
// bytes stay as they were. 65536 in 4 bytes becomes 00 00 01 00. The offsets used below are 18 for
// the width, 22 for the height and 28 for the bit count, and the field must lie inside the file.
Bytes WithHeaderField(Bytes file, std::size_t offset, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file;
}

struct RejectionCase {
    const char* name;
    Bytes file;
    const char* message;
};

TEST(CountColors, RejectsWhatTheExportersCannotReadWithTheFirstFailedCheck) {
    const Bytes good = MakeBitmap({.width = 2, .height = 2, .bits = 24});
    Bytes notBitmap = good;
    notBitmap[0] = 'X';
    Bytes badSecond = good;
    badSecond[1] = 'N';
    // Some cases break two fields to pin the order of the checks: signature, then size, then
    // depth. 53 bytes is one short of the 54-byte header. A negative height means a top-down
    // bitmap, so its magnitude is what counts, and -2147483648 has no positive counterpart in 32
    // bits. The bit count 0x0118 has 24 in its low byte, so a reader that looked at that byte
    // alone would accept it.
    const RejectionCase cases[] = {
        {"empty file", {}, NotABitmapMessage},
        {"53 bytes", Bytes(good.begin(), good.begin() + 53), NotABitmapMessage},
        {"signature", notBitmap, NotABitmapMessage},
        {"second signature byte", badSecond, NotABitmapMessage},
        {"signature before size", WithHeaderField(notBitmap, 18, 5000, 4), NotABitmapMessage},
        {"width 65536", WithHeaderField(good, 18, 65536, 4), TooLargeMessage},
        {"height 65536", WithHeaderField(good, 22, 65536, 4), TooLargeMessage},
        {"top-down height 65536", WithHeaderField(good, 22, static_cast<std::uint32_t>(-65536), 4),
         TooLargeMessage},
        {"negative width", WithHeaderField(good, 18, static_cast<std::uint32_t>(-2), 4),
         TooLargeMessage},
        {"height -2147483648", WithHeaderField(good, 22, 0x80000000u, 4), TooLargeMessage},
        {"size before depth", WithHeaderField(WithHeaderField(good, 28, 8, 2), 18, 200000, 4),
         TooLargeMessage},
        {"8 bits", WithHeaderField(good, 28, 8, 2), UnsupportedDepthMessage},
        {"15 bits", WithHeaderField(good, 28, 15, 2), UnsupportedDepthMessage},
        {"bit count read whole", WithHeaderField(good, 28, 0x0118, 2), UnsupportedDepthMessage},
    };
    for (const RejectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CensusRun run = Count(c.file);
        EXPECT_EQ(run.result, -1);
        // A rejected capture must leave both vectors empty, so no partial census reaches the
        // caller.
        EXPECT_TRUE(run.census.colors.empty());
        EXPECT_TRUE(run.census.counts.empty());
        EXPECT_EQ(run.log, std::string("Earlier line\r\n") + c.message + "\r\n");
    }
}

TEST(CountColors, AcceptsEverySignatureCaseAndTheLargestSize) {
    for (const char* signature : {"BM", "bm", "Bm", "bM"}) {
        TestBitmap bitmap{.width = 3, .height = 2, .bits = 32};
        bitmap.signature[0] = signature[0];
        bitmap.signature[1] = signature[1];
        EXPECT_EQ(Count(MakeBitmap(bitmap)).result, 1) << signature;
    }
    const CensusRun largest = Count(MakeBitmap({.width = 1024, .height = 1024, .bits = 16}));
    EXPECT_EQ(largest.result, 1);
    // Braces make a vector with one element of this value; parentheses would make a million zeros.
    EXPECT_EQ(largest.census.counts, std::vector<std::uint32_t>{1024u * 1024u});
    EXPECT_EQ(largest.log, std::string("Earlier line\r\n") + ProgressLine) << "nothing logged";
}

TEST(CountColors, FormsColourWordsAtFiveBitsPerChannel) {
    struct Case {
        int bits;
        std::uint32_t pixel;
        std::uint32_t word;
    };
    // Pixels of 24 and 32 bits are written as red, green, blue from the high byte down. For
    // 0xFF0908, red gives 31, green 9 * 31 / 255 = 1 and blue 8 * 31 / 255 = 0, so the word is 31
    // << 10 | 1 << 5 = 0x7C20.
    const Case cases[] = {
        {24, 0xFF0908, 0x7C20}, // red 255, green 9, blue 8
        {24, 0x080808, 0x0000}, // 8 is still 0: floor(c * 31 / 255), not c >> 3
        {32, 0x101010, 0x0421}, // 16 gives 1
        {32, 0xFFFFFF, 0x7FFF}, {16, 0xFFFF, 0xFFFF}, // bit 15 kept as stored
        {16, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        // Four pixels fill a multiple of four bytes at each of these depths, so padding plays no
        // part here.
        const CensusRun run = Count(MakeBitmap(
            {.width = 4, .height = 1, .bits = c.bits, .pixel = [&](int, int) { return c.pixel; }}));
        // Guards the access to the first colour below.
        ASSERT_EQ(run.result, 1);
        EXPECT_EQ(run.census.colors[0], c.word) << std::hex << c.pixel;
    }
}

TEST(CountColors, KeepsOrderOfFirstAppearanceWithParallelCounts) {
    // File order is bottom row first.
    const std::uint32_t rows[2][3] = {{0x7FFF, 0xFFFF, 0x7FFF}, {0x0001, 0x7FFF, 0x0001}};
    const CensusRun run = Count(MakeBitmap(
        {.width = 3, .height = 2, .bits = 16, .pixel = [&](int x, int y) { return rows[y][x]; }}));
    EXPECT_EQ(run.result, 3);
    // Row y = 1 is read first, so 0x0001 leads although it stands in the lower row. 0x7FFF and
    // 0xFFFF differ only in bit 15 and still count as two colours.
    EXPECT_EQ(run.census.colors, (std::vector<std::uint32_t>{0x0001, 0x7FFF, 0xFFFF}));
    EXPECT_EQ(run.census.counts, (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST(CountColors, CountsOneColourOfAFullScreen) {
    const CensusRun run = Count(MakeBitmap(
        {.width = 640, .height = 480, .bits = 32, .pixel = [](int, int) { return 0x336699u; }}));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.census.counts, std::vector<std::uint32_t>{307200});
}

TEST(CountColors, TakesUnpaddedPixelsAsOneRunToTheEndOfTheFile) {
    const auto red = [](int, int) { return 0xFF0000u; };
    // 4 x 2 at 24 bits has no padding: 8 pixels; 2 more bytes are an incomplete pixel.
    EXPECT_EQ(Count(MakeBitmap({.width = 4, .height = 2, .bits = 24, .pixel = red})).census.counts,
              std::vector<std::uint32_t>{8});
    EXPECT_EQ(
        Count(MakeBitmap({.width = 4, .height = 2, .bits = 24, .pixel = red, .trailing = {1, 2}}))
            .census.counts,
        std::vector<std::uint32_t>{8});
    // Whole pixels after the rows count, as do the bytes of a colour table after the header.
    const CensusRun trailing = Count(MakeBitmap(
        {.width = 2, .height = 2, .bits = 32, .pixel = red, .trailing = {0, 0, 0, 0, 0xFF}}));
    // The first four trailing bytes form a fifth pixel, which is black; the single 0xFF left over
    // is dropped.
    EXPECT_EQ(trailing.census.colors, (std::vector<std::uint32_t>{0x7C00, 0x0000}));
    EXPECT_EQ(trailing.census.counts, (std::vector<std::uint32_t>{4, 1}));
    // A file that ends early ends the census quietly.
    Bytes cut =
        MakeBitmap({.width = 4, .height = 4, .bits = 16, .pixel = [](int, int) { return 7u; }});
    // 16 pixels of 2 bytes are 32 bytes; 23 remain, which is 11 whole pixels and one odd byte.
    cut.resize(cut.size() - 9);
    EXPECT_EQ(Count(cut).census.counts, std::vector<std::uint32_t>{11});
}

TEST(CountColors, SkipsRowPaddingLikeTheExporters) {
    // Rows start 37 values apart, so in the narrow pictures no two pixels share a value. Padding
    // taken for pixels would shift all that follows and change the census.
    const auto distinct = [](int x, int y) {
        return static_cast<std::uint32_t>((y * 37 + x) * 0x010305);
    };
    struct Case {
        int width;
        int bits;
    };
    // At 24 bits these widths need 1, 2, 3 and 1 bytes of padding, which covers each possible
    // amount; the 16-bit rows need 2.
    for (const Case c :
         {Case{1, 24}, Case{2, 24}, Case{3, 24}, Case{5, 24}, Case{101, 16}, Case{3, 16}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
        TestBitmap bitmap{.width = c.width, .height = 7, .bits = c.bits, .pixel = distinct};
        const ColorCensus expected = ReferenceCensus(bitmap);
        const CensusRun padded = Count(MakeBitmap(bitmap));
        EXPECT_EQ(padded.census.colors, expected.colors);
        EXPECT_EQ(padded.census.counts, expected.counts);
        // Exactly as long as the rows without padding: read as unpadded rows.
        bitmap.padRows = false;
        // The expected census still holds because it was taken from the picture, not from the
        // file. Only the length tells the layouts apart: at width 5 and 24 bits, 7 rows take 112
        // bytes with padding and 105 without.
        const CensusRun unpadded = Count(MakeBitmap(bitmap));
        EXPECT_EQ(unpadded.census.colors, expected.colors);
        EXPECT_EQ(unpadded.census.counts, expected.counts);
    }
}

TEST(CountColors, StopsAtTheRowsOfAPaddedCapture) {
    const auto blue = [](int, int) { return 0x0000FFu; };
    // Bytes after the last row are ignored when rows are padded.
    const CensusRun after = Count(MakeBitmap(
        {.width = 5, .height = 3, .bits = 24, .pixel = blue, .trailing = Bytes(12, 0x40)}));
    // The 12 extra bytes would make four more pixels if they were counted.
    EXPECT_EQ(after.census.counts, std::vector<std::uint32_t>{15});
    // A padded capture cut short counts the whole pixels it still holds.
    Bytes cut = MakeBitmap({.width = 5, .height = 3, .bits = 24, .pixel = blue});
    cut.resize(54 + 16 + 7); // one row of 15 + 1 bytes, then two pixels and a part
    // The full row gives 5 pixels and the cut one 2. The file is now shorter than even the
    // unpadded layout of 45 bytes, and its rows are still read as padded.
    EXPECT_EQ(Count(cut).census.counts, std::vector<std::uint32_t>{7});
}

TEST(CountColors, MatchesAPlainReadingAcrossLargeReads) {
    // Many colours, rows that straddle the reader's blocks, padded and not.
    const auto noisy = [](int x, int y) {
        std::uint32_t h =
            static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
        h ^= h >> 13;
        return (h * 2246822519u) & 0xFFFFFF;
    };
    // The first two bitmaps both have rows of 3072 bytes, but in the first of them 3 of those are
    // padding. The 16-bit one has 2042 bytes of pixels and 2 of padding in a row.
    for (const TestBitmap& bitmap :
         {TestBitmap{.width = 1023, .height = 1024, .bits = 24, .pixel = noisy},
          TestBitmap{.width = 1024, .height = 1024, .bits = 24, .pixel = noisy},
          TestBitmap{.width = 1021, .height = 700, .bits = 16, .pixel = noisy}}) {
        SCOPED_TRACE(bitmap.width);
        const ColorCensus expected = ReferenceCensus(bitmap);
        const CensusRun run = Count(MakeBitmap(bitmap));
        EXPECT_EQ(run.result, static_cast<int>(expected.colors.size()));
        EXPECT_EQ(run.census.colors, expected.colors);
        EXPECT_EQ(run.census.counts, expected.counts);
    }
}

} // namespace

// A capture of one 16-bit colour that runs on past what a 32-bit count holds, as a file that
// another program keeps growing would, read from memory instead of gigabytes of disk.
struct EndlessCapture {
    Bytes header;
    std::size_t headerRead = 0;
    // Bytes, not pixels, still to be delivered after the header.
    std::uint64_t zerosLeft = 0;

    // Read callback for fopencookie. It hands out the header first, in as many calls as that
    // takes, and then zero bytes. A call may return less than was asked for, and the stream then
    // simply asks again.
    static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
        auto* capture = static_cast<EndlessCapture*>(cookie);
        if (capture->headerRead < capture->header.size()) {
            const std::size_t part = std::min(size, capture->header.size() - capture->headerRead);
            std::memcpy(buffer, capture->header.data() + capture->headerRead, part);
            capture->headerRead += part;
            return static_cast<ssize_t>(part);
        }
        // The minimum is taken in 64 bits because the remainder exceeds 32 bits. Once nothing is
        // left, the result is 0, which the stream takes as end of file.
        const auto part =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, capture->zerosLeft));
        std::memset(buffer, 0, part);
        capture->zerosLeft -= part;
        return static_cast<ssize_t>(part);
    }
};

TEST(CountColors, CountsNoMorePixelsThanACountHolds) {
    // Eight pixels more than 32 bits can count, so a wrapped counter would end at 8.
    const std::uint64_t pixels = (std::uint64_t{1} << 32) + 8;
    // A picture of 0 x 0 adds no pixels of its own, so the zeros follow the header directly. At 2
    // bytes a pixel there are 8589934608 of them.
    EndlessCapture endless{MakeBitmap({.width = 0, .height = 0, .bits = 16}), 0, pixels * 2};
    // The other callbacks stay null. Without a seek function the stream can only be read forward,
    // so its length can't be found by seeking.
    cookie_io_functions_t functions{};
    functions.read = EndlessCapture::Read;
    // The stream keeps a pointer to endless, which therefore has to outlive it. fopencookie is a
    // glibc extension.
    std::FILE* capture = fopencookie(&endless, "rb", functions);
    ASSERT_NE(capture, nullptr);
    MemoryTextControl control;
    StatusLog log(control);
    ColorCensus census;
    EXPECT_EQ(CountColors(capture, census.counts, census.colors, log), 1);
    std::fclose(capture);
    EXPECT_EQ(census.colors, std::vector<std::uint32_t>{0});
    // The count stops at the largest 32-bit value instead of wrapping round.
    EXPECT_EQ(census.counts, std::vector<std::uint32_t>{0xFFFFFFFF});
}
