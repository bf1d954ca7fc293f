#pragma once

#include "AlignedBuffer.h"
#include "CaptureBitmap.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class FileAccess;
class ReadStop;

// The rows of a capture picture for the GIF writers, top row first, read from the file in
// large blocks of whole rows: a bottom-up file from its end backwards, a top-down one from its
// start. Only one block is ever held, whatever the size of the picture.
class CaptureRows {
public:
    explicit CaptureRows(ReadStop& stop) : stop(stop) {}
    ~CaptureRows();
    CaptureRows(const CaptureRows&) = delete;
    CaptureRows& operator=(const CaptureRows&) = delete;

    // Opens the capture at `path` in `files` (a regular file only, without blocking), reads its
    // header and takes the row layout that a file of `statedSize` bytes has. False when it cannot
    // be opened, the census would reject it, it holds no pixel, or it is too short for its rows.
    bool Open(FileAccess& files, const std::string& path, std::int64_t statedSize);
    const CaptureHeader& Header() const { return header; }
    // The pixel bytes of the next row down the picture (width pixels as stored); null when the
    // file has been shortened since it was opened, a read failed, or a stop was requested.
    const std::uint8_t* NextRow();

private:
    bool ReadBlock();

    static constexpr std::size_t BlockSize = std::size_t{1} << 20;

    ReadStop& stop;
    std::FILE* file = nullptr;
    CaptureHeader header;
    std::size_t stride = 0; // bytes from one row's start in the file to the next
    int rowsPerBlock = 0;   // whole rows in one block
    int rowsRead = 0;       // rows read from the file so far
    int blockRows = 0;      // rows in the block held
    int rowsLeft = 0;       // of them, not yet handed out
    std::optional<AlignedBuffer> block;
};
