#include "GifExporter.h"

#include "AlignedBuffer.h"
#include "CaptureBitmap.h"
#include "ReplacementFile.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr std::size_t MaxCommentLength = 255;
constexpr std::size_t ReadBlockSize = std::size_t{1} << 18;

int Expand(std::uint32_t channel5) {
    return static_cast<int>(channel5 * 255 / 31);
}

// 0x00RRGGBB of a colour word; bit 15 plays no part.
std::int32_t ColorOfWord(std::uint32_t word) {
    return (Expand((word >> 10) & 31) << 16) | (Expand((word >> 5) & 31) << 8) | Expand(word & 31);
}

// Bytes from one row's start to the next. Without padding the file size tells whether each
// row carries one more pixel that is dropped; with padding the rows are as the bitmap format
// lays them out, unless the file is exactly as long as the rows without padding.
std::size_t RowStride(const CaptureHeader& header, std::int64_t fileSize) {
    const std::size_t rowBytes = header.PixelBytesPerRow();
    if (fileSize == header.UnpaddedFileSize())
        return rowBytes;
    if (header.HasRowPadding())
        return header.PaddedStride();
    const std::int64_t withPaddingPixel =
        static_cast<std::int64_t>(CaptureHeaderSize) +
        static_cast<std::int64_t>(rowBytes + static_cast<std::size_t>(header.bytesPerPixel)) *
            header.height;
    return fileSize == withPaddingPixel ? rowBytes + static_cast<std::size_t>(header.bytesPerPixel)
                                        : rowBytes;
}

template <int BytesPerPixel>
void ConvertRow(const std::uint8_t* pixels, std::uint16_t* words, int width) {
    for (int x = 0; x < width; ++x, pixels += BytesPerPixel)
        words[x] = PixelWord<BytesPerPixel>(pixels);
}

// Converts `rows` rows of the file, starting at file row `firstRow`, into the picture.
void ConvertRows(const CaptureHeader& header, const std::uint8_t* rows, std::size_t stride,
                 int firstRow, int rowCount, CapturePicture& picture) {
    const int width = header.width;
    for (int i = 0; i < rowCount; ++i) {
        const std::uint8_t* pixels = rows + static_cast<std::size_t>(i) * stride;
        // The file's rows run from the bottom of the picture upwards.
        const int y = header.height - 1 - (firstRow + i);
        std::uint16_t* words = picture.words.data() + static_cast<std::size_t>(y) * width;
        switch (header.bytesPerPixel) {
        case 2:
            ConvertRow<2>(pixels, words, width);
            break;
        case 3:
            ConvertRow<3>(pixels, words, width);
            break;
        default:
            ConvertRow<4>(pixels, words, width);
            break;
        }
    }
}

} // namespace

CGifExporter::CGifExporter() : mappedIndex(32768, -1) {
    palette.fill(-1);
}

CGifExporter::~CGifExporter() = default;

bool CGifExporter::ExportImage(const std::vector<std::uint32_t>& colors,
                               std::vector<std::uint32_t>& counts) {
    palette.fill(-1);
    CapturePicture picture;
    if (!HasValidDepth() || !ReadCapture(picture))
        return false;
    ReplacementFile image(exportName);
    if (!image.Create())
        return false;
    output.Attach(image.File(), 0);
    WriteScreenDescriptor(picture, static_cast<std::uint8_t>(0xD0 + colorDepth - 1));
    BuildPalette(colors, counts);
    if (!comment.empty())
        WriteComment(comment);
    WriteComment(ProgramComment);
    ResetEncoder();
    WriteImageDescriptor(picture, static_cast<std::uint8_t>(colorDepth - 1));
    WriteImageData(picture);
    output.Put(0x3B);
    return output.Detach() && image.Commit();
}

bool CGifExporter::ReadCapture(CapturePicture& picture) const {
    std::FILE* capture = std::fopen(captureFile.c_str(), "rb");
    if (!capture)
        return false;
    // Reads go straight into aligned buffers, in one piece.
    std::setvbuf(capture, nullptr, _IONBF, 0);
    const bool loaded = LoadCapturePixels(capture, picture);
    std::fclose(capture);
    return loaded;
}

bool CGifExporter::LoadCapturePixels(std::FILE* capture, CapturePicture& picture) const {
    std::uint8_t head[CaptureHeaderSize];
    if (std::fread(head, 1, sizeof head, capture) != sizeof head)
        return false;
    CaptureHeader header;
    if (ReadCaptureHeader(head, header) != CaptureCheck::Accepted)
        return false;
    if (header.width == 0 || header.height == 0)
        return false;
    const std::size_t stride = RowStride(header, captureFileSize);
    picture.width = header.width;
    picture.height = header.height;
    picture.words.resize(static_cast<std::size_t>(header.width) * header.height);
    // Rows are read a block at a time; the last row needs no padding after it, since padding
    // carries no pixel.
    const int rowsPerBlock = static_cast<int>(std::max<std::size_t>(1, ReadBlockSize / stride));
    AlignedBuffer block(static_cast<std::size_t>(rowsPerBlock) * stride);
    for (int row = 0; row < header.height; row += rowsPerBlock) {
        const int rows = std::min(rowsPerBlock, header.height - row);
        const bool last = row + rows == header.height;
        const std::size_t bytes = static_cast<std::size_t>(rows - 1) * stride +
                                  (last ? header.PixelBytesPerRow() : stride);
        if (std::fread(block.data(), 1, bytes, capture) != bytes)
            return false;
        ConvertRows(header, block.data(), stride, row, rows, picture);
    }
    return true;
}

void CGifExporter::BuildPalette(const std::vector<std::uint32_t>& colors,
                                std::vector<std::uint32_t>& counts) {
    const std::size_t tableEntries = std::size_t{1} << colorDepth;
    const std::size_t censusColors = std::min(colors.size(), counts.size());
    std::vector<std::uint32_t> chosen;
    if (tableEntries >= censusColors) {
        chosen.assign(colors.begin(), colors.begin() + static_cast<std::ptrdiff_t>(censusColors));
    } else {
        // The most frequent colours, most frequent first; of equal counts the one that
        // appeared first. A sort gives the same order as picking the largest count again and
        // again, setting each pick's count to 0.
        std::vector<std::uint32_t> order(censusColors);
        std::iota(order.begin(), order.end(), 0u);
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(tableEntries),
                          order.end(), [&counts](std::uint32_t a, std::uint32_t b) {
                              return counts[a] != counts[b] ? counts[a] > counts[b] : a < b;
                          });
        for (std::size_t i = 0; i < tableEntries && counts[order[i]] > 0; ++i) {
            chosen.push_back(colors[order[i]]);
            counts[order[i]] = 0;
        }
        // Picking by largest count among counts that are all 0 takes the first such colour,
        // every time. Only counts that were 0 on entry lead here.
        if (chosen.size() < tableEntries) {
            const auto firstZero = std::find(counts.begin(), counts.begin() + censusColors, 0u);
            chosen.resize(tableEntries,
                          colors[static_cast<std::size_t>(firstZero - counts.begin())]);
        }
    }
    for (std::size_t i = 0; i < tableEntries; ++i) {
        const std::int32_t color = i < chosen.size() ? ColorOfWord(chosen[i]) : 0;
        palette[i] = color;
        output.Put(static_cast<std::uint8_t>(color >> 16));
        output.Put(static_cast<std::uint8_t>(color >> 8));
        output.Put(static_cast<std::uint8_t>(color));
    }
    RecordPalette();
}

int CGifExporter::SearchPalette(std::uint32_t colorWord) {
    const int found = nearest.Find(colorWord);
    mappedIndex[colorWord & 0x7FFF] = static_cast<std::int16_t>(found);
    return found;
}

void CGifExporter::RecordPalette() {
    std::fill(mappedIndex.begin(), mappedIndex.end(), std::int16_t{-1});
    nearest.Reset(palette);
}

void CGifExporter::WriteScreenDescriptor(const CapturePicture& picture, std::uint8_t packed) {
    output.Write("GIF89a", 6);
    output.PutWord(static_cast<std::uint16_t>(picture.width));
    output.PutWord(static_cast<std::uint16_t>(picture.height));
    output.Put(packed);
    output.Put(0); // background colour index
    output.Put(0); // pixel aspect ratio
}

void CGifExporter::WriteComment(std::string_view text) {
    // One sub-block, as the animation update reads it back.
    const std::size_t length = std::min(text.size(), MaxCommentLength);
    output.Put(0x21);
    output.Put(0xFE);
    output.Put(static_cast<std::uint8_t>(length));
    output.Write(text.data(), length);
    output.Put(0x00);
}

void CGifExporter::WriteImageDescriptor(const CapturePicture& picture, std::uint8_t packed) {
    output.Put(0x2C);
    output.PutWord(0); // left
    output.PutWord(0); // top
    output.PutWord(static_cast<std::uint16_t>(picture.width));
    output.PutWord(static_cast<std::uint16_t>(picture.height));
    output.Put(packed);
}

void CGifExporter::WriteImageData(CapturePicture& picture) {
    output.Put(static_cast<std::uint8_t>(colorDepth)); // LZW minimum code size
    EncodePixels(picture);
    CorrectLastBlockLength();
}
