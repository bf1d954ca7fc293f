/*
 * Makes the capture bitmaps the tests feed to the export routine and counts the pictures in the
 * GIF files that come out. The bitmap goes through the document's DIB writer first and gets its
 * time stamp last, as writing sets a time of its own.
 */
#include "CaptureFiles.h"

#include "PosixFileAccess.h"
#include "ScreenCapture.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>

bool WriteCapture(const std::string& path, int width, int height, int variant, std::int64_t time) {
    ScreenBitmap screen;
    screen.width = width;
    screen.height = height;
    screen.redMask = 0xFF0000;
    screen.greenMask = 0x00FF00;
    screen.blueMask = 0x0000FF;
    screen.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Bands that move with the variant, in a few thousand colours, so that every update
    // writes a picture of its own that takes the encoder some work.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto band = static_cast<std::uint32_t>((x + y + variant * 7) / 5 % 64);
            const auto shade = static_cast<std::uint32_t>((y / 8 + variant) % 8);
            // Band fills bits 18 to 23, shade bits 13 to 15 and the column's eighth bits 5 to 7,
            // so at most 64 * 8 * 8 = 4096 colours occur.
            screen.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] =
                band << 18 | shade << 13 | static_cast<std::uint32_t>(x * 8 / width) << 5;
        }
    }
    PosixFileAccess files;
    if (!WriteDibFile(files, path, BitmapToDib(screen, {}))) {
        return false;
    }
    const timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

int DecodedPictureCount(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        return -1;
    }
    const bool read = DGifSlurp(gif) == GIF_OK;
    // Taken before the close, which frees the structure that holds it.
    const int count = read ? gif->ImageCount : -1;
    DGifCloseFile(gif, &error);
    return count;
}
