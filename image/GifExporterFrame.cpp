// The frame export: copies the animation without its trailer into a replacement file, adds the
// frame and a new trailer there, and renames it over the animation. A process killed on the
// way, or a disk that fills up, so leaves the animation as it was, never half-appended.
#include "FrameId.h"
#include "GifExporter.h"
#include "ReplacementFile.h"

#include <algorithm>
#include <cerrno>

namespace {

// Copies all but the last byte (the trailer) of the animation at `path` into `copy`, and
// gives its length; a missing animation is one of length 0.
bool CopyAnimationBody(const std::string& path, ReplacementFile& copy, std::int64_t& length) {
    std::FILE* animation = std::fopen(path.c_str(), "rb");
    if (!animation) {
        length = 0;
        return errno == ENOENT;
    }
    std::setvbuf(animation, nullptr, _IONBF, 0);
    length = std::fseek(animation, 0, SEEK_END) == 0 ? std::ftell(animation) : -1;
    const bool copied =
        length >= 0 && copy.CopyFrom(animation, std::max<std::int64_t>(length - 1, 0));
    std::fclose(animation);
    return copied;
}

} // namespace

bool CGifExporter::AddFrame(const std::vector<std::uint32_t>& colors,
                            std::vector<std::uint32_t>& counts) {
    palette.fill(-1);
    CapturePicture picture;
    if (!HasValidDepth() || frameId.size() != FrameIdLength || !ReadCapture(picture))
        return false;
    ReplacementFile rewritten(exportName);
    std::int64_t length = 0;
    if (!rewritten.Create() || !CopyAnimationBody(exportName, rewritten, length))
        return false;
    return AppendFrame(rewritten.File(), length, picture, colors, counts) && rewritten.Commit();
}

bool CGifExporter::AppendFrame(std::FILE* animation, std::int64_t length, CapturePicture& picture,
                               const std::vector<std::uint32_t>& colors,
                               std::vector<std::uint32_t>& counts) {
    // The new frame takes the place of the trailer.
    output.Attach(animation, length > 0 ? length - 1 : 0);
    if (length == 0)
        WriteAnimationHead(picture);
    WriteFrame(picture, colors, counts);
    output.Put(0x3B);
    return output.Detach();
}

void CGifExporter::WriteAnimationHead(const CapturePicture& picture) {
    WriteScreenDescriptor(picture, static_cast<std::uint8_t>(0x50 + colorDepth - 1));
    if (!comment.empty())
        WriteComment(comment);
    WriteComment(ProgramComment);
    // Loop for ever.
    output.Write("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
}

void CGifExporter::WriteFrame(CapturePicture& picture, const std::vector<std::uint32_t>& colors,
                              std::vector<std::uint32_t>& counts) {
    ResetEncoder();
    output.Put(0x21);
    output.Put(0xFE);
    output.Put(static_cast<std::uint8_t>(FrameIdLength));
    output.Write(frameId.data(), FrameIdLength);
    output.Put(0x00);
    // Graphic control: no disposal, no transparency, delay 0 until the animation update.
    output.Write("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    WriteImageDescriptor(picture, static_cast<std::uint8_t>(0x80 + colorDepth - 1));
    BuildPalette(colors, counts);
    WriteImageData(picture);
}
