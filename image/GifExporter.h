#pragma once

#include "CaptureBitmap.h"
#include "GifOutput.h"
#include "NearestColor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The comment both GIF files always carry, after the user's comment.
inline constexpr std::string_view ProgramComment = "Created with Vellicor for Korvane";

class AnimationRewriter;
class CaptureRows;
class FileAccess;
class FileReplacement;
class FrameCompositor;
class ReadStop;
struct FrameSource;

// Writes the program's GIF files: the single image, each frame of the animation, and the
// rewritten animation. One exporter serves one update: the caller sets the fields before each
// operation; no file stays open between operations. Files are read and written through `files`.
// Every operation reports true only when its file was written completely, and leaves the previous
// file as it was otherwise.
class CGifExporter {
public:
    explicit CGifExporter(FileAccess& files);
    ~CGifExporter();
    CGifExporter(const CGifExporter&) = delete;
    CGifExporter& operator=(const CGifExporter&) = delete;

    // Writes `exportName` as a single GIF image of the capture at `colorDepth` bits, with
    // `comment` when it is not empty. May set entries of `counts` to 0.
    bool ExportImage(const std::vector<std::uint32_t>& colors, std::vector<std::uint32_t>& counts);
    // Appends the capture as a frame stamped `frameId` with delay 0 to the animation
    // `exportName`, which is created with its head (and `comment`) when missing or empty.
    // May set entries of `counts` to 0.
    bool AddFrame(const std::vector<std::uint32_t>& colors, std::vector<std::uint32_t>& counts);
    // Rewrites the animation `exportName`: drops the frames before `cutoff` (seconds since the
    // epoch) and those closer than `skipMinutes` to the last kept one, and sets every delay
    // from the gap to the next kept frame at `rate` minutes per second, the last to
    // `frameDelay` (1/100 s).
    bool UpdateAnimation(std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                         std::uint16_t skipMinutes);

    struct FrameAndUpdate {
        bool frameAdded = false; // what AddFrame reports
        bool updated = false;    // what UpdateAnimation then reports
        int frames = 0;          // what FramesKept then reports
    };
    // AddFrame and then UpdateAnimation, with the results and the file the two calls in a row
    // give, but the animation written once: the new frame is added in the pass that chooses
    // the frames. Where that pass fails, the two calls are made one after the other.
    FrameAndUpdate AddFrameAndUpdate(const std::vector<std::uint32_t>& colors,
                                     std::vector<std::uint32_t>& counts, std::int64_t cutoff,
                                     std::int32_t rate, std::uint16_t frameDelay,
                                     std::uint16_t skipMinutes);

    // The frames of the animation as the last UpdateAnimation or AddFrameAndUpdate wrote it; 0
    // when it was not rewritten.
    int FramesKept() const { return framesKept; }

    std::string captureFile;          // the screen capture bitmap
    std::string exportName;           // the GIF file to write
    std::int32_t colorDepth = 0;      // 2 to 8 bits per pixel
    std::string comment;              // at most 255 characters; may be empty
    std::int64_t captureFileSize = 0; // in bytes, taken by the caller after the census
    std::string frameId;              // FrameIdLength bytes; used only by AddFrame
    // Frames after the first store only the rectangle that changes the picture shown, the
    // pixels in it that stay as they were transparent where the colour table has an entry to
    // spare. The animation shows the same pictures as one of whole frames.
    bool changedOnly = false;
    // Asked between large reads, at least every 64 MB; when it answers true, the operation
    // ends there and returns false. May be left empty.
    std::function<bool()> stopRequested;

private:
    static constexpr int TableSize = 7177; // a prime, at most 57 percent full

    bool HasValidDepth() const { return colorDepth >= 2 && colorDepth <= 8; }
    // Chooses the 2^colorDepth colours of the table into `palette`; WritePalette writes them.
    void ChoosePalette(const std::vector<std::uint32_t>& colors,
                       std::vector<std::uint32_t>& counts);
    void WritePalette();
    int MapColor(std::uint32_t colorWord) {
        const std::int16_t known = mappedIndex[colorWord & 0x7FFF];
        return known >= 0 ? known : SearchPalette(colorWord);
    }
    int SearchPalette(std::uint32_t colorWord);
    void RecordPalette();

    // Maps one row of stored pixels to palette indexes.
    void MapRow(const std::uint8_t* pixels, int bytesPerPixel, int width, std::uint8_t* indexes);
    template <int BytesPerPixel>
    void MapRowOf(const std::uint8_t* pixels, int width, std::uint8_t* indexes);

    void ResetEncoder();
    void ClearStringTable();
    // The bits of the codes on their way into data sub-blocks. The encoding loop works on a
    // copy of its own, which the compiler keeps in registers.
    struct CodeBits {
        std::uint32_t accumulator = 0; // bits not yet written, lowest bit first
        std::int32_t pendingBits = 0;  // valid bits in accumulator; 0..7 between codes
        std::int32_t codeWidth = 0;    // current code width, colorDepth + 1 up to 12
        std::size_t subBlockBytes = 0; // bytes in the data sub-block being filled
    };
    // Where the string of `prefix` and `suffixIndex` is, or the free slot it would take.
    bool FindString(int prefix, int suffixIndex, int& slot) const;
    void WriteCode(CodeBits& bits, int code);
    void WriteDataByte(CodeBits& bits, std::uint8_t byte);
    // The image data are encoded a row at a time: BeginPixels, EncodeRow for every row,
    // EndPixels.
    void BeginPixels();
    void EncodeRow(const std::uint8_t* indexes, std::size_t count);
    void EndPixels();
    void FlushBits();
    void WriteSubBlock(std::size_t size);

    void WriteScreenDescriptor(const CaptureHeader& header, std::uint8_t packed);
    void WriteComment(std::string_view text);
    void WriteImageDescriptor(const CaptureHeader& header, std::uint8_t packed);
    // The LZW minimum code size and the image data of every row; false when a row could not
    // be read.
    bool WriteImageData(CaptureRows& rows);
    void WriteAnimationHead(const CaptureHeader& header);
    void WriteFrameStamp();
    // Chooses the frame's colour table and finds what its image data come from.
    bool OpenFrameSource(const std::vector<std::uint32_t>& colors,
                         std::vector<std::uint32_t>& counts, FrameSource& source);
    // The head of a new animation when `withHead`, then the frame, drawn over `shown` when
    // given.
    bool WriteNewFrame(FrameSource& source, bool withHead, ReadStop& stop,
                       FrameCompositor* shown = nullptr);
    // The graphic control, image descriptor, colour table and image data of the new frame:
    // whole, or the part that differs from `shown` when it is given.
    bool WriteFrameImage(FrameSource& source, ReadStop& stop, FrameCompositor* shown);
    // The part of the capture that differs from `shown`, which has the capture's size.
    bool WriteChangedImage(CaptureRows& rows, FrameCompositor& shown);
    // The picture of `shown` whole, in its last frame's depth and colour table.
    bool WriteWholeImage(FrameCompositor& shown);
    // The picture the animation at `path` shows after its last frame; false, and no picture,
    // when the file is not an animation the frame export writes.
    bool DecodeLastPicture(const std::string& path, FrameCompositor& shown, ReadStop& stop);
    bool AddFrameInUpdate(const std::vector<std::uint32_t>& colors,
                          std::vector<std::uint32_t>& counts, std::int64_t cutoff,
                          std::int32_t rate, std::uint16_t frameDelay, std::uint16_t skipMinutes);
    // The pass of AddFrameInUpdate for changed parts: the animation's frames (`length` bytes
    // of it, without its trailer) are walked and decoded, and the new frame is drawn over the
    // picture after the last one.
    bool AddChangedFrameInUpdate(FrameSource& source, std::FILE* animation, std::int64_t length,
                                 std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                                 std::uint16_t skipMinutes, ReadStop& stop);
    // Ends a rewrite of the animation: true, and the frames counted, when the walk went
    // through and the new file was written whole and took the animation's name.
    bool Committed(bool walked, const AnimationRewriter& rewriter, FileReplacement& rewritten);
    // Rewrites the frames of a changed-part animation whole where needed.
    std::function<bool(FrameCompositor&)> WholeImageWriter() {
        return [this](FrameCompositor& shown) { return WriteWholeImage(shown); };
    }

    // The image data of the last image written, which a frame of the same capture, depth and
    // colour table takes over instead of encoding the picture again.
    // The size and modification time of a file, to tell that it has not changed.
    struct FileState {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const FileState&) const = default;
    };
    static std::optional<FileState> StateOf(const std::string& path);
    struct EncodedImage {
        FileState capture; // as it was throughout the image's reading
        CaptureHeader header;
        std::int32_t depth = 0;
        std::array<std::int32_t, 256> palette{};
        std::string captureFile;
        std::int64_t captureFileSize = 0;
        std::string path;
        std::int64_t dataStart = 0; // the LZW minimum code size byte
        std::int64_t dataEnd = 0;   // just after the block terminator
        FileState image;
    };
    void RememberImage(EncodedImage&& written);
    // The last image's file, positioned at its image data, when this frame's data would be
    // the same (the capture unchanged since, the same depth and colour table) and the file is
    // still the one written; null otherwise.
    std::FILE* OpenSameImageData() const;

    FileAccess& files;
    GifOutput output; // the GIF file being written
    std::optional<EncodedImage> lastImage;
    int framesKept = 0;

    // Encoder state.
    CodeBits codeBits;
    std::int32_t codeLimit = 0; // the first code that needs a wider code
    std::int32_t nextCode = 0;  // the code the next new string is stored with
    std::int32_t prefix = -1;   // code of the string matched so far; -1 before the first pixel
    // The data sub-block being filled; written out when full, so that its length is known.
    std::array<std::uint8_t, 255> subBlock{};

    std::array<std::int32_t, 256> palette{}; // 0x00RRGGBB of the colour table; -1 is free
    NearestColor nearest;                    // for colours without an exact match in the palette
    // The string table: each slot packs a string's code (bits 31-20), its prefix code (19-8)
    // and its suffix index (7-0) into one word, so that a probe is one load and the table
    // stays within the first-level cache. All ones marks an empty slot: no string has a
    // prefix code as high as its own code.
    static constexpr std::uint32_t EmptySlot = 0xFFFFFFFF;
    static std::uint32_t StringKey(int prefix, int suffixIndex) {
        return static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(suffixIndex);
    }
    int StringCode(int at) const { return static_cast<int>(stringTable[at] >> 20); }
    std::array<std::uint32_t, TableSize> stringTable{};

    // The string last found or stored with each code as its prefix: its code (bits 19-8) and
    // suffix index (7-0); all ones for none. A run of one colour, or a pattern met before,
    // so finds its next string without probing the table. It follows the table: a code's
    // entry is forgotten when the code is stored anew, the roots' when the table is cleared.
    static constexpr std::uint32_t NoExtension = 0xFFFFFFFF;
    int KnownExtension(int prefix, int suffixIndex) const {
        const std::uint32_t known = lastExtension[static_cast<std::size_t>(prefix)];
        return (known & 0x800000FF) == static_cast<std::uint32_t>(suffixIndex)
                   ? static_cast<int>(known >> 8 & 0xFFF)
                   : -1;
    }
    void RememberExtension(int prefix, int suffixIndex, int code) {
        lastExtension[static_cast<std::size_t>(prefix)] =
            static_cast<std::uint32_t>(code) << 8 | static_cast<std::uint32_t>(suffixIndex);
    }
    void ForgetExtensions(int rootCount) {
        std::fill_n(lastExtension.begin(), rootCount, NoExtension);
    }
    std::array<std::uint32_t, 4096> lastExtension{};
    // MapColor's answer per colour word (bit 15 plays no part) within one export; -1 unknown.
    std::vector<std::int16_t> mappedIndex;
};
