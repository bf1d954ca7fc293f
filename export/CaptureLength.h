#pragma once

#include <cstdint>
#include <cstdio>

// Whether the capture file open at `capture`, `size` bytes long, is shorter than the GIF
// writers need to read every pixel of the picture its header describes: a file caught while
// its writer is still at it. A file whose header the writers do not read is not short; it is
// rejected for what it is. Leaves the file positioned at its start.
bool CaptureIsShort(std::FILE* capture, std::int64_t size);
