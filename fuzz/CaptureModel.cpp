/*
 * Reads a capture bitmap straight from its bytes and compares decoded GIF frames with the result.
 * Parse accepts or rejects the header and keeps the bytes; CensusWords and PictureWords then walk
 * the pixels, each choosing the distance between rows in its own way, and get their 16-bit colour
 * words from WordAt. CheckDecodedPicture takes such a picture and aborts at the first difference.
 */
#include "CaptureModel.h"

#include <cstdlib>
#include <iostream>
#include <unordered_map>

namespace {

int Word16(const Bytes& file, std::size_t at) {
    return file[at] | (file[at + 1] << 8);
}

// Scales each channel from 0-255 to 0-31, rounding down: 255 gives 31 and 128 gives 15. Red lands
// in bits 10-14, and bit 15 stays clear.
std::uint16_t Reduced(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    const auto reduce = [](int c) { return c * 31 / 255; };
    return static_cast<std::uint16_t>(reduce(red) << 10 | reduce(green) << 5 | reduce(blue));
}

} // namespace

void Check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "invariant broken: " << what << '\n';
        std::abort();
    }
}

std::optional<CaptureModel> CaptureModel::Parse(const Bytes& file) {
    // The size test comes first: the header reads below go up to byte 29 and have no bounds check
    // of their own.
    if (file.size() < 54 || (file[0] != 'B' && file[0] != 'b') ||
        (file[1] != 'M' && file[1] != 'm')) {
        return std::nullopt;
    }
    CaptureModel model;
    // Whole fields: the width unsigned, the height signed, negative for a top-down file.
    const std::uint32_t width = static_cast<std::uint32_t>(Word16(file, 18)) |
                                static_cast<std::uint32_t>(Word16(file, 20)) << 16;
    const auto height =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(Word16(file, 22)) |
                                  static_cast<std::uint32_t>(Word16(file, 24)) << 16);
    // Widened before the sign changes, since the lowest 32-bit height has no positive counterpart
    // in 32 bits.
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    if (width > 65535 || rows > 65535) {
        return std::nullopt;
    }
    const int bits = Word16(file, 28);
    if (bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    model.width = static_cast<int>(width);
    model.height = static_cast<int>(rows);
    model.topDown = height < 0;
    model.bytesPerPixel = bits / 8;
    model.file = file;
    return model;
}

std::uint16_t CaptureModel::WordAt(std::size_t offset) const {
    if (bytesPerPixel == 2) {
        return static_cast<std::uint16_t>(Word16(file, offset));
    }
    return Reduced(file[offset], file[offset + 1], file[offset + 2]);
}

std::vector<std::uint16_t> CaptureModel::CensusWords() const {
    std::vector<std::uint16_t> words;
    const std::size_t pixelSize = static_cast<std::size_t>(bytesPerPixel);
    const auto fits = [&](std::size_t at) { return at + pixelSize <= file.size(); };
    // A size that matches unpadded rows exactly means the pixels follow one another without gaps.
    // At 3 by 2 pixels of 24 bits, 72 bytes are read that way, while 78 are read with a stride of
    // 12.
    if (Padded() && static_cast<std::int64_t>(file.size()) != UnpaddedSize()) {
        // Rows as the format lays them out; the padding carries no pixel.
        const std::size_t stride = (RowBytes() + 3) / 4 * 4;
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = 54 + row * stride + x * pixelSize;
                if (!fits(at)) {
                    return words;
                }
                words.push_back(WordAt(at));
            }
        }
        return words;
    }
    // Runs to the end of the file whatever the height says, so pixels after the last row count
    // too; a partial pixel at the end does not.
    for (std::size_t at = 54; fits(at); at += pixelSize) {
        words.push_back(WordAt(at));
    }
    return words;
}

std::optional<std::vector<std::uint16_t>>
CaptureModel::PictureWords(std::int64_t statedSize) const {
    std::size_t stride = RowBytes();
    const std::int64_t withPaddingPixel =
        54 + static_cast<std::int64_t>(RowBytes() + bytesPerPixel) * height;
    // The stated size, not the real one, picks the stride. At 4 by 2 pixels of 24 bits, 78 bytes
    // mean rows of 12, and 84 mean rows of 15 with one extra pixel each.
    if (statedSize != UnpaddedSize()) {
        if (Padded()) {
            stride = (RowBytes() + 3) / 4 * 4;
        } else if (statedSize == withPaddingPixel) {
            stride += static_cast<std::size_t>(bytesPerPixel);
        }
    }
    // Every row must be there, the last one without its padding.
    if (height > 0 && 54 + (height - 1) * stride + RowBytes() > file.size()) {
        return std::nullopt;
    }
    std::vector<std::uint16_t> picture(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const std::size_t start = 54 + row * stride;
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            picture[static_cast<std::size_t>(y) * width + x] = WordAt(start + x * bytesPerPixel);
        }
    }
    return picture;
}

void CheckDecodedPicture(const DecodedFrame& frame, const CaptureModel& model,
                         const std::vector<std::uint16_t>& picture,
                         const std::vector<std::uint32_t>& colors,
                         const std::vector<std::uint32_t>& counts, int depth) {
    Check(frame.width == model.width && frame.height == model.height, "the frame has the size");
    const std::vector<std::uint32_t> table = ExpectedTable(colors, counts, depth);
    Check(frame.colorTable == table, "the colour table is the census's choice");
    std::unordered_map<std::uint16_t, std::uint32_t> nearest;
    for (int y = 0; y < model.height; ++y) {
        for (int x = 0; x < model.width; ++x) {
            const std::uint16_t word = picture[static_cast<std::size_t>(y) * model.width + x];
            // Each colour is looked up once; the key drops bit 15, so words that differ only there
            // share one result.
            auto [known, added] = nearest.try_emplace(word & 0x7FFF, 0);
            if (added) {
                known->second = NearestInTable(table, ColorOfWord(word));
            }
            Check(frame.ColorAt(x, y) == known->second, "every pixel shows its nearest colour");
        }
    }
}
