#include "ImageFixtures.h"

#include "WholeFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>

namespace {

void PutLittle(Bytes& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t Reduce(std::uint32_t c) {
    return c * 31 / 255;
}

} // namespace

namespace {

std::size_t RowStride(const TestBitmap& bitmap) {
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.width) * (bitmap.bits / 8);
    return bitmap.padRows ? (rowBytes + 3) / 4 * 4 : rowBytes;
}

std::size_t FileSize(const TestBitmap& bitmap) {
    return 54 + RowStride(bitmap) * bitmap.height + bitmap.trailing.size();
}

Bytes BitmapHeader(const TestBitmap& bitmap) {
    Bytes out(54, 0);
    out[0] = static_cast<std::uint8_t>(bitmap.signature[0]);
    out[1] = static_cast<std::uint8_t>(bitmap.signature[1]);
    PutLittle(out, 2, static_cast<std::uint32_t>(FileSize(bitmap)), 4);
    PutLittle(out, 10, 54, 4);
    PutLittle(out, 14, 40, 4);
    PutLittle(out, 18, static_cast<std::uint32_t>(bitmap.width), 4);
    PutLittle(out, 22, static_cast<std::uint32_t>(bitmap.topDown ? -bitmap.height : bitmap.height),
              4);
    PutLittle(out, 26, 1, 2);
    PutLittle(out, 28, static_cast<std::uint32_t>(bitmap.bits), 2);
    return out;
}

// Appends the row stored `fileRow`-th in the file.
void AppendRow(const TestBitmap& bitmap, int fileRow, Bytes& out) {
    const std::size_t start = out.size();
    const int y = bitmap.topDown ? fileRow : bitmap.height - 1 - fileRow;
    for (int x = 0; x < bitmap.width; ++x) {
        const std::uint32_t value = bitmap.pixel(x, y);
        if (bitmap.bits == 16) {
            out.push_back(static_cast<std::uint8_t>(value));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(value));       // blue
        out.push_back(static_cast<std::uint8_t>(value >> 8));  // green
        out.push_back(static_cast<std::uint8_t>(value >> 16)); // red
        if (bitmap.bits == 32) {
            out.push_back(0xA5); // plays no part
        }
    }
    out.resize(start + RowStride(bitmap), 0xEE);
}

} // namespace

Bytes MakeBitmap(const TestBitmap& bitmap) {
    Bytes out = BitmapHeader(bitmap);
    out.reserve(FileSize(bitmap));
    for (int fileRow = 0; fileRow < bitmap.height; ++fileRow) {
        AppendRow(bitmap, fileRow, out);
    }
    out.insert(out.end(), bitmap.trailing.begin(), bitmap.trailing.end());
    return out;
}

void WriteBitmap(const std::string& path, const TestBitmap& bitmap) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    Bytes bytes = BitmapHeader(bitmap);
    for (int fileRow = 0; fileRow < bitmap.height; ++fileRow) {
        AppendRow(bitmap, fileRow, bytes);
        if (bytes.size() >= (std::size_t{1} << 20) || fileRow + 1 == bitmap.height) {
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
    }
    file.write(reinterpret_cast<const char*>(bitmap.trailing.data()),
               static_cast<std::streamsize>(bitmap.trailing.size()));
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::uint16_t WordOf(const TestBitmap& bitmap, int x, int y) {
    const std::uint32_t value = bitmap.pixel(x, y);
    if (bitmap.bits == 16) {
        return static_cast<std::uint16_t>(value);
    }
    return static_cast<std::uint16_t>((Reduce((value >> 16) & 0xFF) << 10) |
                                      (Reduce((value >> 8) & 0xFF) << 5) | Reduce(value & 0xFF));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    if (!WriteWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadFile(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    return Bytes(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    previousSoft = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousSoft;
    setrlimit(RLIMIT_FSIZE, &limit);
}

namespace {

std::uint32_t TableColor(const GifColorType& c) {
    return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
}

std::string ExtensionText(const ExtensionBlock& block) {
    return std::string(reinterpret_cast<const char*>(block.Bytes), block.ByteCount);
}

// Comments of several sub-blocks arrive as a comment block and continuation blocks.
std::vector<std::string> Comments(const ExtensionBlock* blocks, int count) {
    std::vector<std::string> comments;
    for (int i = 0; i < count; ++i) {
        if (blocks[i].Function == COMMENT_EXT_FUNC_CODE) {
            comments.push_back(ExtensionText(blocks[i]));
        } else if (blocks[i].Function == CONTINUE_EXT_FUNC_CODE && i > 0 &&
                   blocks[i - 1].Function == COMMENT_EXT_FUNC_CODE && !comments.empty()) {
            comments.back() += ExtensionText(blocks[i]);
        }
    }
    return comments;
}

// giflib has no text for some of its failures (DGifSlurp can fail without setting a code).
std::string ErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "giflib error " + std::to_string(code);
}

} // namespace

DecodedGif DecodeGif(const std::string& path) {
    DecodedGif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        result.error = ErrorText(error);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        result.error = ErrorText(gif->Error);
        DGifCloseFile(gif, &error);
        return result;
    }
    result.ok = true;
    result.screenWidth = gif->SWidth;
    result.screenHeight = gif->SHeight;
    result.hasGlobalTable = gif->SColorMap != nullptr;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        DecodedFrame frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int c = 0; map && c < map->ColorCount; ++c) {
            frame.colorTable.push_back(TableColor(map->Colors[c]));
        }
        frame.indexes.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
        frame.comments = Comments(image.ExtensionBlocks, image.ExtensionBlockCount);
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            frame.delay = control.DelayTime;
            frame.transparent = control.TransparentColor;
        }
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                ExtensionText(block) == "NETSCAPE2.0") {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                result.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
        result.frames.push_back(std::move(frame));
    }
    result.trailingComments = Comments(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    DGifCloseFile(gif, &error);
    return result;
}

std::vector<std::vector<std::uint32_t>> ShownPictures(const DecodedGif& gif) {
    constexpr std::uint32_t Background = 0xFF000000; // no frame has drawn here
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(gif.screenWidth) *
                                          static_cast<std::size_t>(gif.screenHeight),
                                      Background);
    std::vector<std::vector<std::uint32_t>> shown;
    for (const DecodedFrame& frame : gif.frames) {
        for (int y = 0; y < frame.height && frame.top + y < gif.screenHeight; ++y) {
            for (int x = 0; x < frame.width && frame.left + x < gif.screenWidth; ++x) {
                const int index = frame.indexes.at(static_cast<std::size_t>(y * frame.width + x));
                if (index != frame.transparent) {
                    // An index beyond the table (a foreign file) shows as a colour of its own.
                    screen[static_cast<std::size_t>((frame.top + y) * gif.screenWidth + frame.left +
                                                    x)] =
                        static_cast<std::size_t>(index) < frame.colorTable.size()
                            ? frame.colorTable[static_cast<std::size_t>(index)]
                            : 0xFE000000;
                }
            }
        }
        shown.push_back(screen);
    }
    return shown;
}

std::uint32_t ColorOfWord(std::uint32_t word) {
    const auto expand = [](std::uint32_t c) { return c * 255 / 31; };
    return (expand((word >> 10) & 31) << 16) | (expand((word >> 5) & 31) << 8) | expand(word & 31);
}

std::vector<std::uint32_t> ExpectedTable(const std::vector<std::uint32_t>& colors,
                                         const std::vector<std::uint32_t>& counts, int depth) {
    const std::size_t size = std::size_t{1} << depth;
    std::vector<std::uint32_t> table;
    if (colors.size() <= size) {
        for (const std::uint32_t word : colors) {
            table.push_back(ColorOfWord(word));
        }
        table.resize(size, 0);
        return table;
    }
    std::vector<std::uint32_t> left = counts;
    while (table.size() < size) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < left.size(); ++i) {
            if (left[i] > left[best]) {
                best = i;
            }
        }
        table.push_back(ColorOfWord(colors[best]));
        left[best] = 0;
    }
    return table;
}

std::uint32_t NearestInTable(const std::vector<std::uint32_t>& table, std::uint32_t color) {
    std::int64_t best = -1;
    std::uint32_t nearest = 0;
    for (const std::uint32_t entry : table) {
        const int dr = static_cast<int>(color >> 16) - static_cast<int>(entry >> 16);
        const int dg =
            static_cast<int>((color >> 8) & 0xFF) - static_cast<int>((entry >> 8) & 0xFF);
        const int db = static_cast<int>(color & 0xFF) - static_cast<int>(entry & 0xFF);
        const std::int64_t distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = entry;
        }
    }
    return nearest;
}

std::tm LocalTime(std::int64_t epochSeconds) {
    const std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

std::int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

namespace {

bool SkipSubBlocks(const Bytes& gif, std::size_t& at) {
    while (at < gif.size() && gif[at] != 0) {
        at += gif[at] + 1;
    }
    if (at >= gif.size()) {
        return false;
    }
    ++at;
    return true;
}

} // namespace

namespace {

// Where the first image's data starts and ends; false when the walk fails.
bool FindFirstImageData(const Bytes& gif, std::size_t& start, std::size_t& end) {
    if (gif.size() < 13) {
        return false;
    }
    std::size_t at = 13;
    if (gif[10] & 0x80) {
        at += 3u << ((gif[10] & 7) + 1);
    }
    while (at < gif.size()) {
        if (gif[at] == 0x21) {
            at += 2;
            if (!SkipSubBlocks(gif, at)) {
                return false;
            }
            continue;
        }
        if (gif[at] != 0x2C || at + 11 > gif.size()) {
            return false;
        }
        const std::uint8_t packed = gif[at + 9];
        at += 10;
        if (packed & 0x80) {
            at += 3u << ((packed & 7) + 1);
        }
        start = at + 1; // after the minimum code size
        end = start;
        return SkipSubBlocks(gif, end);
    }
    return false;
}

} // namespace

Bytes FirstImageData(const Bytes& gif) {
    std::size_t start = 0, end = 0;
    if (!FindFirstImageData(gif, start, end)) {
        return {};
    }
    return Bytes(gif.begin() + static_cast<std::ptrdiff_t>(start),
                 gif.begin() + static_cast<std::ptrdiff_t>(end));
}

std::size_t FirstImageDataEnd(const Bytes& gif) {
    std::size_t start = 0, end = 0;
    return FindFirstImageData(gif, start, end) ? end : 0;
}
