#pragma once

#include <cstdint>
#include <string>

// Writes `path` as a 32-bit capture bitmap of `width` x `height` whose picture depends on
// `variant`, renamed into place, and gives it the modification time `time`. False when it
// could not be written.
bool WriteCapture(const std::string& path, int width, int height, int variant, std::int64_t time);

// The number of pictures in the GIF file at `path` as giflib reads it whole; -1 when giflib
// cannot read the file to its end.
int DecodedPictureCount(const std::string& path);
