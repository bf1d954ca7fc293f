#pragma once

#include "ImageFixtures.h"

#include <cstdint>
#include <optional>
#include <vector>

// The fuzz targets' own reading of a capture bitmap, written from the file layout alone and
// kept plain, so that the census and the GIF writers can be checked against it.
class CaptureModel {
public:
    // The header as the census accepts it; none for a file it rejects.
    static std::optional<CaptureModel> Parse(const Bytes& file);

    // The colour words of every pixel the census covers, in file order.
    std::vector<std::uint16_t> CensusWords() const;
    // The picture, row 0 at the top, as the writers read it when told that the file is
    // `statedSize` bytes long; none when the file ends before its last row.
    std::optional<std::vector<std::uint16_t>> PictureWords(std::int64_t statedSize) const;

    int width = 0;
    int height = 0;       // the number of rows
    bool topDown = false; // the file stores the top row first

private:
    std::uint16_t WordAt(std::size_t offset) const;
    std::size_t RowBytes() const { return static_cast<std::size_t>(width) * bytesPerPixel; }
    bool Padded() const { return RowBytes() % 4 != 0; }
    std::int64_t UnpaddedSize() const {
        return 54 + static_cast<std::int64_t>(RowBytes()) * height;
    }

    Bytes file;
    int bytesPerPixel = 0;
};

// Aborts with `what` unless `holds`: an invariant the fuzzer found broken.
void Check(bool holds, const char* what);

// Checks a frame giflib decoded from a GIF written at `depth` bits from `picture` with the
// census `colors`/`counts`: its size, its colour table as the table choice gives it, and
// every pixel as the nearest table colour to its own.
void CheckDecodedPicture(const DecodedFrame& frame, const CaptureModel& model,
                         const std::vector<std::uint16_t>& picture,
                         const std::vector<std::uint32_t>& colors,
                         const std::vector<std::uint32_t>& counts, int depth);
