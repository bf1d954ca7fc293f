// Frames that store only what changed: the rectangle around every pixel whose colour differs
// from the picture shown after the frame before, and within it the pixels that stay as they
// were as a transparent index, where the frame's colour table has one to spare.
#include "AnimationRewriter.h"
#include "BlockReader.h"
#include "CaptureRows.h"
#include "FrameCompositor.h"
#include "FrameSource.h"
#include "GifExporter.h"
#include "ReadStop.h"
#include "FileAccess.h"

#include <algorithm>
#include <limits>

namespace {

struct Rectangle {
    int left = 0;
    int top = 0;
    int right = -1; // inclusive; below left while empty
    int bottom = -1;
    bool Empty() const { return right < left; }
    void Take(int y, int first, int last) {
        if (Empty()) {
            *this = {first, y, last, y};
            return;
        }
        left = std::min(left, first);
        right = std::max(right, last);
        bottom = y;
    }
};

} // namespace

bool CGifExporter::WriteChangedImage(CaptureRows& rows, FrameCompositor& shown) {
    const CaptureHeader& header = rows.Header();
    const int width = header.width;
    const std::size_t tableEntries = std::size_t{1} << colorDepth;
    std::array<std::uint16_t, 256> words{};
    for (std::size_t i = 0; i < tableEntries; ++i) {
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(palette[i] >> 16),
                                     static_cast<std::uint8_t>(palette[i] >> 8),
                                     static_cast<std::uint8_t>(palette[i])};
        TableWords(rgb, 1, &words[i]);
    }
    // The whole picture mapped first: the rectangle is known only once every row is.
    std::uint8_t* const mapped =
        shown.Workspace(static_cast<std::size_t>(width) * static_cast<std::size_t>(header.height));
    std::array<bool, 256> usedByChange{};
    Rectangle changed;
    for (int y = 0; y < header.height; ++y) {
        const std::uint8_t* pixels = rows.NextRow();
        if (!pixels) {
            return false;
        }
        std::uint8_t* row = mapped + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        MapRow(pixels, header.bytesPerPixel, width, row);
        const std::uint16_t* before = shown.Row(y);
        int first = 0;
        while (first < width && words[row[first]] == before[first]) {
            ++first;
        }
        if (first == width) {
            continue;
        }
        int last = width - 1;
        while (words[row[last]] == before[last]) {
            --last;
        }
        for (int x = first; x <= last; ++x) {
            if (words[row[x]] != before[x]) {
                usedByChange[row[x]] = true;
            }
        }
        changed.Take(y, first, last);
    }
    if (changed.Empty()) {
        changed = {0, 0, 0, 0}; // a frame holds at least one pixel
    }
    int spare = -1;
    for (std::size_t i = 0; i < tableEntries && spare < 0; ++i) {
        if (!usedByChange[i]) {
            spare = static_cast<int>(i);
        }
    }
    // Graphic control: do not dispose, the spare entry transparent, delay 0 until the update.
    const std::uint8_t control[8] = {0x21,
                                     0xF9,
                                     0x04,
                                     static_cast<std::uint8_t>(spare >= 0 ? 0x05 : 0x04),
                                     0x00,
                                     0x00,
                                     static_cast<std::uint8_t>(spare >= 0 ? spare : 0),
                                     0x00};
    output.Write(control, sizeof control);
    output.Put(0x2C);
    output.PutWord(static_cast<std::uint16_t>(changed.left));
    output.PutWord(static_cast<std::uint16_t>(changed.top));
    const int changedWidth = changed.right - changed.left + 1;
    output.PutWord(static_cast<std::uint16_t>(changedWidth));
    output.PutWord(static_cast<std::uint16_t>(changed.bottom - changed.top + 1));
    output.Put(static_cast<std::uint8_t>(0x80 + colorDepth - 1));
    WritePalette();
    output.Put(static_cast<std::uint8_t>(colorDepth)); // LZW minimum code size
    BeginPixels();
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(changedWidth));
    for (int y = changed.top; y <= changed.bottom; ++y) {
        const std::uint8_t* row =
            mapped + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + changed.left;
        const std::uint16_t* before = shown.Row(y) + changed.left;
        for (int x = 0; x < changedWidth; ++x) {
            indexes[x] = spare >= 0 && words[row[x]] == before[x] ? static_cast<std::uint8_t>(spare)
                                                                  : row[x];
        }
        EncodeRow(indexes.data(), indexes.size());
    }
    EndPixels();
    return true;
}

bool CGifExporter::WriteWholeImage(FrameCompositor& shown) {
    const std::int32_t depth = colorDepth;
    colorDepth = shown.Frame().depth;
    output.Put(static_cast<std::uint8_t>(colorDepth)); // LZW minimum code size
    BeginPixels();
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(shown.Width()));
    bool mapped = true;
    for (int y = 0; y < shown.Height() && mapped; ++y) {
        mapped = shown.RowIndexes(y, indexes.data());
        EncodeRow(indexes.data(), indexes.size());
    }
    EndPixels();
    colorDepth = depth;
    return mapped;
}

bool CGifExporter::DecodeLastPicture(const std::string& path, FrameCompositor& shown,
                                     ReadStop& stop) {
    std::FILE* animation = files.OpenRegularFile(path);
    if (!animation) {
        return false;
    }
    // Every frame decoded, nothing written: the walk keeps them all and writes into a buffer
    // that is never flushed to a file.
    BlockReader input(animation, stop);
    GifOutput discarded(4096);
    discarded.Attach(nullptr, 0);
    AnimationRewriter walk(
        input, discarded, std::numeric_limits<std::int64_t>::min(), 1, 0, shown,
        [](FrameCompositor&) { return true; }, animation, stop);
    const bool decoded = walk.CopyHead() && walk.CopyFrames() && walk.CompletePicture();
    std::fclose(animation);
    if (!decoded) {
        shown.Clear();
    }
    return decoded;
}
