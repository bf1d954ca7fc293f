/*
 * Delivers a capture's rows in picture order whichever way the file stores them. Open settles the
 * row layout from the stated size, checks the real length against it and sizes the block; NextRow
 * then walks through the block and calls ReadBlock when no row is left in it. ReadBlock seeks
 * before each read, so the position Open leaves behind does not matter.
 */
#include "CaptureRows.h"

#include "FileAccess.h"
#include "ReadStop.h"

#include <algorithm>

CaptureRows::~CaptureRows() {
    if (file) {
        std::fclose(file);
    }
}

bool CaptureRows::Open(FileAccess& files, const std::string& path, std::int64_t statedSize) {
    file = files.OpenRegularFile(path);
    std::uint8_t head[CaptureHeaderSize];
    if (!file || !stop.MayRead(sizeof head) ||
        std::fread(head, 1, sizeof head, file) != sizeof head) {
        return false;
    }
    // A zero width would make the stride division below fail, and a zero height would give clamp
    // an upper bound under its lower one.
    if (ReadCaptureHeader(head, header) != CaptureCheck::Accepted || header.width == 0 ||
        header.height == 0) {
        return false;
    }
    stride = header.RowStride(statedSize);
    // The last row in the file needs no padding after it, since padding carries no pixel.
    const std::int64_t needed = static_cast<std::int64_t>(CaptureHeaderSize) +
                                static_cast<std::int64_t>(stride) * (header.height - 1) +
                                static_cast<std::int64_t>(header.PixelBytesPerRow());
    if (std::fseek(file, 0, SEEK_END) != 0 || std::ftell(file) < needed) {
        return false;
    }
    rowsPerBlock = static_cast<int>(std::clamp<std::size_t>(BlockSize / stride, 1, header.height));
    block.emplace(static_cast<std::size_t>(rowsPerBlock - 1) * stride + header.PixelBytesPerRow());
    return true;
}

// The pointer leads into the shared block and holds only until a later call reads the next one.
// Null also follows the last row.
const std::uint8_t* CaptureRows::NextRow() {
    if (rowsLeft == 0 && !ReadBlock()) {
        return nullptr;
    }
    --rowsLeft;
    // A bottom-up block holds its rows from the bottom up: the picture's next row is its last.
    const int row = header.topDown ? blockRows - 1 - rowsLeft : rowsLeft;
    return block->data() + static_cast<std::size_t>(row) * stride;
}

bool CaptureRows::ReadBlock() {
    const int unread = header.height - rowsRead;
    if (unread <= 0) {
        return false;
    }
    const int rows = std::min(rowsPerBlock, unread);
    // With 400 rows and 182 to a block, a bottom-up file is read from file rows 218, 36 and 0, the
    // last time 36 rows.
    const int firstFileRow = header.topDown ? rowsRead : unread - rows;
    const std::size_t bytes =
        static_cast<std::size_t>(rows - 1) * stride + header.PixelBytesPerRow();
    const auto offset = static_cast<long>(CaptureHeaderSize) +
                        static_cast<long>(firstFileRow) * static_cast<long>(stride);
    if (!stop.MayRead(bytes) || std::fseek(file, offset, SEEK_SET) != 0 ||
        std::fread(block->data(), 1, bytes, file) != bytes) {
        return false;
    }
    rowsRead += rows;
    blockRows = rows;
    rowsLeft = rows;
    return true;
}
