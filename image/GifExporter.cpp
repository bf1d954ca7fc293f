/*
 * Turns one screen capture into a single-image GIF and supplies the colour table, pixel mapping
 * and block writing this needs. ExportImage puts the blocks into `output` in file order; the table
 * is chosen from the census first, then rows go from CaptureRows through MapRow, which yields
 * palette indexes, to the LZW encoder. `palette`, `mappedIndex` and `nearest` must describe the
 * same table, which RecordPalette ensures. After a commit the position of the image data is
 * remembered, so that OpenSameImageData can offer them to a later frame of the same capture.
 */
#include "GifExporter.h"

#include "CaptureBitmap.h"
#include "CaptureRows.h"
#include "FileAccess.h"
#include "ReadStop.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace {

// A GIF sub-block gives its length in one byte, so 255 is the most it can hold.
constexpr std::size_t MaxCommentLength = 255;

// Scales 0..31 to 0..255 with both ends exact; the division truncates, so 16 gives 4080 / 31 =
// 131.
int Expand(std::uint32_t channel5) {
    return static_cast<int>(channel5 * 255 / 31);
}

// 0x00RRGGBB of a colour word; bit 15 plays no part.
std::int32_t ColorOfWord(std::uint32_t word) {
    return (Expand((word >> 10) & 31) << 16) | (Expand((word >> 5) & 31) << 8) | Expand(word & 31);
}

} // namespace

// One entry for each 15-bit colour word, hence 32768. The -1 in `palette` can't be mistaken for a
// colour, as those use 24 bits and are never negative.
CGifExporter::CGifExporter(FileAccess& files) : files(files), mappedIndex(32768, -1) {
    palette.fill(-1);
}

CGifExporter::~CGifExporter() = default;

bool CGifExporter::ExportImage(const std::vector<std::uint32_t>& colors,
                               std::vector<std::uint32_t>& counts) {
    // Entries beyond 2^colorDepth stay -1, because ChoosePalette fills just the table's own.
    palette.fill(-1);
    // Forgotten before anything can fail, so a failed export leaves no older image to reuse.
    lastImage.reset();
    // Taken before the capture is opened; compared again after the commit, it covers the whole
    // time of reading.
    const std::optional<FileState> captureBefore = StateOf(captureFile);
    ReadStop stop(stopRequested);
    CaptureRows rows(stop);
    if (!HasValidDepth() || !rows.Open(files, captureFile, captureFileSize)) {
        return false;
    }
    const std::unique_ptr<FileReplacement> image = files.ReplaceFile(exportName);
    if (!image->Create()) {
        return false;
    }
    output.Attach(image->File(), 0);
    // 0xD0 sets the global colour table flag, and the low three bits hold the depth less 1: depth
    // 8 gives 0xD7, a table of 2^(7+1) = 256 entries.
    WriteScreenDescriptor(rows.Header(), static_cast<std::uint8_t>(0xD0 + colorDepth - 1));
    ChoosePalette(colors, counts);
    WritePalette();
    if (!comment.empty()) {
        WriteComment(comment);
    }
    WriteComment(ProgramComment);
    ResetEncoder();
    // Without the 0x80 bit the image has no local colour table and uses the global one.
    WriteImageDescriptor(rows.Header(), static_cast<std::uint8_t>(colorDepth - 1));
    EncodedImage written;
    written.header = rows.Header();
    // Taken before WriteImageData, so the range begins with the minimum code size byte; `dataEnd`
    // is taken before the trailer and leaves it out.
    written.dataStart = output.Position();
    const bool encoded = WriteImageData(rows);
    written.dataEnd = output.Position();
    output.Put(0x3B);
    // Detach comes first so that the output is let go even when encoding failed; Commit is reached
    // only when both succeeded, as it replaces the previous file.
    if (!output.Detach() || !encoded || !image->Commit()) {
        return false;
    }
    // Only a capture that stayed as it was while it was read can give a frame the same data.
    if (captureBefore && StateOf(captureFile) == captureBefore) {
        written.capture = *captureBefore;
        RememberImage(std::move(written));
    }
    return true;
}

std::optional<CGifExporter::FileState> CGifExporter::StateOf(const std::string& path) {
    std::error_code error;
    FileState state;
    state.size = std::filesystem::file_size(path, error);
    if (!error) {
        state.modified = std::filesystem::last_write_time(path, error);
    }
    if (error) {
        return std::nullopt;
    }
    return state;
}

// Runs after Commit, since it records the size and time of the file now standing at `exportName`.
void CGifExporter::RememberImage(EncodedImage&& written) {
    const std::optional<FileState> image = StateOf(exportName);
    if (!image) {
        return;
    }
    written.depth = colorDepth;
    written.palette = palette;
    written.captureFile = captureFile;
    written.captureFileSize = captureFileSize;
    written.path = exportName;
    written.image = *image;
    lastImage = std::move(written);
}

// The caller owns the returned file and must close it. A capture whose state can't be read
// compares unequal to the remembered one, so it gives null as well.
std::FILE* CGifExporter::OpenSameImageData() const {
    if (!lastImage || lastImage->depth != colorDepth || lastImage->palette != palette ||
        lastImage->captureFile != captureFile || lastImage->captureFileSize != captureFileSize ||
        StateOf(captureFile) != lastImage->capture) {
        return nullptr;
    }
    std::FILE* image = files.OpenRegularFile(lastImage->path);
    if (!image) {
        return nullptr;
    }
    // Still the file written: it is the one at the path once it is open.
    if (StateOf(lastImage->path) != lastImage->image ||
        std::fseek(image, static_cast<long>(lastImage->dataStart), SEEK_SET) != 0) {
        std::fclose(image);
        return nullptr;
    }
    return image;
}

// A census that fits the table keeps its order and its counts. Otherwise, at depth 2, counts 3, 9,
// 3, 1, 7 choose entries 1, 4, 0, 2 in that order, and the counts become 0, 0, 0, 1, 0; pixels of
// entry 3 are left to the nearest colour search.
void CGifExporter::ChoosePalette(const std::vector<std::uint32_t>& colors,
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
            // The picks above have set their own counts to 0, so the first zero may be a colour
            // already chosen: at depth 2, counts 5, 0, 0, 0, 0 fill all four entries with colour
            // 0. A zero is sure to exist, because the loop stopped at one.
            const auto firstZero = std::find(counts.begin(), counts.begin() + censusColors, 0u);
            chosen.resize(tableEntries,
                          colors[static_cast<std::size_t>(firstZero - counts.begin())]);
        }
    }
    // Spare entries become 0, black, since the table is written at its full power of two.
    for (std::size_t i = 0; i < tableEntries; ++i) {
        palette[i] = i < chosen.size() ? ColorOfWord(chosen[i]) : 0;
    }
    RecordPalette();
}

void CGifExporter::WritePalette() {
    const std::size_t tableEntries = std::size_t{1} << colorDepth;
    for (std::size_t i = 0; i < tableEntries; ++i) {
        output.Put(static_cast<std::uint8_t>(palette[i] >> 16));
        output.Put(static_cast<std::uint8_t>(palette[i] >> 8));
        output.Put(static_cast<std::uint8_t>(palette[i]));
    }
}

// Reached from MapColor on the first use of a colour word; storing the answer spares later pixels
// the search. The mask drops bit 15, so both forms of a word share an entry.
int CGifExporter::SearchPalette(std::uint32_t colorWord) {
    const int found = nearest.Find(colorWord);
    mappedIndex[colorWord & 0x7FFF] = static_cast<std::int16_t>(found);
    return found;
}

// Must follow every change of `palette`, or MapColor would return indexes that belong to the table
// before.
void CGifExporter::RecordPalette() {
    std::fill(mappedIndex.begin(), mappedIndex.end(), std::int16_t{-1});
    nearest.Reset(palette);
}

template <int BytesPerPixel>
void CGifExporter::MapRowOf(const std::uint8_t* pixels, int width, std::uint8_t* indexes) {
    // Neighbours with the same stored bytes, most of a screenshot, take the index before.
    std::uint32_t raw = RawPixel<BytesPerPixel>(pixels);
    auto index = static_cast<std::uint8_t>(MapColor(PixelWord<BytesPerPixel>(pixels)));
    indexes[0] = index;
    for (int x = 1; x < width; ++x) {
        pixels += BytesPerPixel;
        const std::uint32_t next = RawPixel<BytesPerPixel>(pixels);
        if (next != raw) {
            raw = next;
            index = static_cast<std::uint8_t>(MapColor(PixelWord<BytesPerPixel>(pixels)));
        }
        indexes[x] = index;
    }
}

void CGifExporter::MapRow(const std::uint8_t* pixels, int bytesPerPixel, int width,
                          std::uint8_t* indexes) {
    switch (bytesPerPixel) {
    case 2:
        MapRowOf<2>(pixels, width, indexes);
        break;
    case 3:
        MapRowOf<3>(pixels, width, indexes);
        break;
    default:
        MapRowOf<4>(pixels, width, indexes);
        break;
    }
}

void CGifExporter::WriteScreenDescriptor(const CaptureHeader& header, std::uint8_t packed) {
    output.Write("GIF89a", 6);
    output.PutWord(static_cast<std::uint16_t>(header.width));
    output.PutWord(static_cast<std::uint16_t>(header.height));
    output.Put(packed);
    output.Put(0); // background colour index
    output.Put(0); // pixel aspect ratio
}

// Longer text is cut to 255 bytes. The zero byte at the end is the empty sub-block that closes the
// extension.
void CGifExporter::WriteComment(std::string_view text) {
    // One sub-block, as the animation update reads it back.
    const std::size_t length = std::min(text.size(), MaxCommentLength);
    output.Put(0x21);
    output.Put(0xFE);
    output.Put(static_cast<std::uint8_t>(length));
    output.Write(text.data(), length);
    output.Put(0x00);
}

void CGifExporter::WriteImageDescriptor(const CaptureHeader& header, std::uint8_t packed) {
    output.Put(0x2C);
    output.PutWord(0); // left
    output.PutWord(0); // top
    output.PutWord(static_cast<std::uint16_t>(header.width));
    output.PutWord(static_cast<std::uint16_t>(header.height));
    output.Put(packed);
}

// Rows are mapped and encoded one at a time, so one row of indexes is the only buffer here. A
// failed read returns before EndPixels and leaves the data unfinished; ExportImage then doesn't
// commit the file.
bool CGifExporter::WriteImageData(CaptureRows& rows) {
    const CaptureHeader& header = rows.Header();
    output.Put(static_cast<std::uint8_t>(colorDepth)); // LZW minimum code size
    BeginPixels();
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(header.width));
    for (int y = 0; y < header.height; ++y) {
        const std::uint8_t* pixels = rows.NextRow();
        if (!pixels) {
            return false;
        }
        MapRow(pixels, header.bytesPerPixel, header.width, indexes.data());
        EncodeRow(indexes.data(), indexes.size());
    }
    EndPixels();
    return true;
}
