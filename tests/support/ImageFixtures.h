#pragma once

#include "TempFolder.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A capture bitmap made in code: 54-byte header, rows from the bottom up, or from the top
// down with a negative height.
struct TestBitmap {
    int width = 0;
    int height = 0;
    int bits = 32;
    // Colour of picture pixel (x, y), y = 0 at the top: 0x00RRGGBB for 24 and 32 bits, the
    // stored word for 16 bits.
    std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
    bool padRows = true; // pad each row to a multiple of 4 bytes as the format does
    Bytes trailing{};    // bytes after the last row
    char signature[2] = {'B', 'M'};
    bool topDown = false;
};
Bytes MakeBitmap(const TestBitmap& bitmap);
// The same file written a row at a time, for pictures too large to make in memory.
void WriteBitmap(const std::string& path, const TestBitmap& bitmap);

// The colour word a capture pixel of `bitmap` stands for, as the census forms it.
std::uint16_t WordOf(const TestBitmap& bitmap, int x, int y);

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Limits the size of every file this process writes, as a full disk would, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t previousSoft;
};

// A GIF read back by giflib.
struct DecodedFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int transparent = -1;                  // the transparent index, -1 without
    std::vector<std::uint32_t> colorTable; // 0x00RRGGBB, the table this frame uses
    std::vector<std::uint8_t> indexes;     // width * height, row by row
    std::vector<std::string> comments;     // comment extensions before the frame
    int delay = -1;                        // from the graphic control extension, -1 without
    std::uint32_t ColorAt(int x, int y) const { return colorTable.at(indexes.at(y * width + x)); }
};
struct DecodedGif {
    bool ok = false;
    std::string error;
    int screenWidth = 0;
    int screenHeight = 0;
    bool hasGlobalTable = false;
    int loopCount = -1; // from the application extension, -1 without
    std::vector<DecodedFrame> frames;
    std::vector<std::string> trailingComments;
};
DecodedGif DecodeGif(const std::string& path);
// What a viewer shows after each frame: every frame drawn over the logical screen at its
// place, its transparent pixels leaving what was there (0xFF000000 where no frame has drawn).
std::vector<std::vector<std::uint32_t>> ShownPictures(const DecodedGif& gif);

// Expands a colour word to 0x00RRGGBB as the GIF colour table holds it.
std::uint32_t ColorOfWord(std::uint32_t word);

// What every pixel of a picture must show after the mapping at `depth` bits: its own colour
// when the census fits the table, otherwise the nearest of the 2^depth most frequent colours.
// Works from the census alone, by brute force.
std::vector<std::uint32_t> ExpectedTable(const std::vector<std::uint32_t>& colors,
                                         const std::vector<std::uint32_t>& counts, int depth);
std::uint32_t NearestInTable(const std::vector<std::uint32_t>& table, std::uint32_t color);

// Broken-down local time of an epoch time, and the epoch time of a local date and time.
std::tm LocalTime(std::int64_t epochSeconds);
std::int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second);

// The image data (sub-blocks and terminator) of the first image of a GIF file, found by
// walking its blocks; empty when the walk fails.
Bytes FirstImageData(const Bytes& gif);
// The offset just after that image data; 0 when the walk fails.
std::size_t FirstImageDataEnd(const Bytes& gif);
