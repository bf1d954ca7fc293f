#include "ColorCensus.h"

#include "AlignedBuffer.h"
#include "CaptureBitmap.h"
#include "ReadStop.h"
#include "StatusLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr std::size_t BlockSize = std::size_t{1} << 18;
// Room before a block for the bytes of a pixel cut by the previous block.
constexpr std::size_t CarryRoom = 64;

// Counts the pixels of a byte stream that arrives in blocks. Rows of `rowBytes` pixel bytes
// are each followed by `padding` bytes that carry no pixel; an unpadded capture is one row
// that never ends, so that every whole pixel up to the end of the file counts.
class PixelTally {
public:
    PixelTally(int bytesPerPixel, std::size_t rowBytes, std::size_t padding, std::size_t rows)
        : bytesPerPixel(static_cast<std::size_t>(bytesPerPixel)), rowBytes(rowBytes),
          padding(padding), rowsLeft(rows),
          countByWord(static_cast<std::uint32_t*>(std::calloc(65536, sizeof(std::uint32_t)))),
          order(new std::uint16_t[65536]) {}

    // Takes what it can of `size` bytes and returns how many it took; the rest, less than
    // one pixel, belongs to the next block.
    std::size_t Feed(const std::uint8_t* data, std::size_t size) {
        std::size_t taken = 0;
        while (!Done() && taken < size) {
            if (paddingLeft > 0) {
                const std::size_t skipped = std::min(paddingLeft, size - taken);
                paddingLeft -= skipped;
                taken += skipped;
                continue;
            }
            const std::size_t whole = (size - taken) / bytesPerPixel * bytesPerPixel;
            const std::size_t bytes =
                std::min({rowBytes - rowOffset, whole, pixelsLeft * bytesPerPixel});
            if (bytes == 0) {
                break;
            }
            CountPixels(data + taken, bytes / bytesPerPixel);
            pixelsLeft -= bytes / bytesPerPixel;
            taken += bytes;
            rowOffset += bytes;
            if (rowOffset == rowBytes) {
                EndRow();
            }
        }
        return taken;
    }

    bool Done() const { return rowsLeft == 0 || pixelsLeft == 0; }

    void Fill(std::vector<std::uint32_t>& counts, std::vector<std::uint32_t>& colors) const {
        colors.assign(order.get(), order.get() + distinct);
        counts.clear();
        counts.reserve(distinct);
        for (std::size_t i = 0; i < distinct; ++i) {
            counts.push_back(countByWord[order[i]]);
        }
    }

private:
    void EndRow() {
        rowOffset = 0;
        --rowsLeft;
        paddingLeft = padding;
    }

    void CountPixels(const std::uint8_t* pixels, std::size_t count) {
        switch (bytesPerPixel) {
        case 2:
            CountPixelsOf<2>(pixels, count);
            break;
        case 3:
            CountPixelsOf<3>(pixels, count);
            break;
        default:
            CountPixelsOf<4>(pixels, count);
            break;
        }
    }

    // Four pixels of one colour, the common case in screenshots, are counted with one
    // addition: each addition waits for the one before it to the same colour.
    template <int BytesPerPixel> void CountPixelsOf(const std::uint8_t* pixels, std::size_t count) {
        std::uint32_t* const counts = countByWord.get();
        std::uint16_t* const firsts = order.get();
        const auto Add = [&](std::uint16_t word, std::uint32_t pixels) {
            if ((counts[word] += pixels) == pixels) [[unlikely]] {
                firsts[distinct++] = word;
            }
        };
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4, pixels += 4 * BytesPerPixel) {
            const std::uint16_t w0 = PixelWord<BytesPerPixel>(pixels);
            const std::uint16_t w1 = PixelWord<BytesPerPixel>(pixels + BytesPerPixel);
            const std::uint16_t w2 = PixelWord<BytesPerPixel>(pixels + 2 * BytesPerPixel);
            const std::uint16_t w3 = PixelWord<BytesPerPixel>(pixels + 3 * BytesPerPixel);
            // One test for all three comparisons: a picture of noise mispredicts each of them.
            if (((w0 ^ w1) | (w1 ^ w2) | (w2 ^ w3)) == 0) {
                Add(w0, 4);
                continue;
            }
            Add(w0, 1);
            Add(w1, 1);
            Add(w2, 1);
            Add(w3, 1);
        }
        for (; i < count; ++i, pixels += BytesPerPixel) {
            Add(PixelWord<BytesPerPixel>(pixels), 1);
        }
    }

    std::size_t bytesPerPixel;
    std::size_t rowBytes;
    std::size_t padding;
    std::size_t rowsLeft;
    std::size_t rowOffset = 0;
    std::size_t paddingLeft = 0;
    // Bytes after the picture count as pixels too; a file of more pixels than a 32-bit count
    // holds would wrap a count back to where the colour looks new, and count it twice.
    std::size_t pixelsLeft = std::numeric_limits<std::uint32_t>::max();
    struct Free {
        void operator()(std::uint32_t* counts) const { std::free(counts); }
    };
    // The O(1) index beside the census. Zeroed by calloc, which leaves the pages of colours
    // that never occur unmapped.
    std::unique_ptr<std::uint32_t[], Free> countByWord;
    std::unique_ptr<std::uint16_t[]> order; // colour words in order of first appearance
    std::size_t distinct = 0;               // the number of them
};

int Reject(StatusLog& statusLog, const char* message) {
    statusLog.RemoveLastLine();
    statusLog.Append(std::string(message) + "\r\n");
    return -1;
}

const char* RejectionMessage(CaptureCheck check) {
    switch (check) {
    case CaptureCheck::TooLarge:
        return TooLargeMessage;
    case CaptureCheck::UnsupportedDepth:
        return UnsupportedDepthMessage;
    default:
        return NotABitmapMessage;
    }
}

// The file's length, from its current position, or -1 when it cannot be told.
std::int64_t FileLength(std::FILE* file) {
    const long position = std::ftell(file);
    if (position < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long length = std::ftell(file);
    return std::fseek(file, position, SEEK_SET) == 0 ? length : -1;
}

// A padded capture is read row by row, its padding skipped, unless the file is exactly as
// long as the picture without padding; everything else is one continuous run of pixels.
PixelTally MakeTally(const CaptureHeader& header, std::int64_t fileLength) {
    const std::size_t rowBytes = header.PixelBytesPerRow();
    if (header.HasRowPadding() && fileLength != header.UnpaddedFileSize()) {
        return PixelTally(header.bytesPerPixel, rowBytes, header.PaddedStride() - rowBytes,
                          static_cast<std::size_t>(header.height));
    }
    const std::size_t endless =
        std::numeric_limits<std::size_t>::max() / 8 / 12 * 12; // whole pixels of any size
    return PixelTally(header.bytesPerPixel, endless, 0, 1);
}

} // namespace

int CountColors(std::FILE* captureFile, std::vector<std::uint32_t>& counts,
                std::vector<std::uint32_t>& colors, StatusLog& statusLog,
                const std::function<bool()>& stopRequested) {
    ReadStop stop(stopRequested);
    if (!stop.MayRead(BlockSize)) {
        return -1;
    }
    AlignedBuffer buffer(CarryRoom + BlockSize);
    std::uint8_t* const block = buffer.data() + CarryRoom;
    std::size_t got = std::fread(block, 1, BlockSize, captureFile);
    if (got < CaptureHeaderSize) {
        return Reject(statusLog, NotABitmapMessage);
    }
    CaptureHeader header;
    const CaptureCheck check = ReadCaptureHeader(block, header);
    if (check != CaptureCheck::Accepted) {
        return Reject(statusLog, RejectionMessage(check));
    }

    bool ended = got < BlockSize;
    std::int64_t fileLength = static_cast<std::int64_t>(got);
    if (header.HasRowPadding() && !ended) {
        fileLength = FileLength(captureFile);
    }
    PixelTally tally = MakeTally(header, fileLength);

    const std::uint8_t* data = block + CaptureHeaderSize;
    std::size_t size = got - CaptureHeaderSize;
    for (;;) {
        const std::size_t taken = tally.Feed(data, size);
        if (ended || tally.Done()) {
            break;
        }
        const std::size_t carry = size - taken;
        std::memmove(block - carry, data + taken, carry);
        if (!stop.MayRead(BlockSize)) {
            return -1;
        }
        got = std::fread(block, 1, BlockSize, captureFile);
        ended = got < BlockSize;
        data = block - carry;
        size = carry + got;
    }
    tally.Fill(counts, colors);
    return static_cast<int>(colors.size());
}
