// The frame export: appends the capture to the animation through one read-write handle, and
// puts the file back as it was when anything fails after its trailer was overwritten.
#include "FrameId.h"
#include "GifExporter.h"

#include <filesystem>
#include <system_error>

namespace {

struct AnimationEnd {
    std::int64_t length = 0;
    std::uint8_t lastByte = 0; // the previous trailer, cut without looking at it
};

bool FindEnd(std::FILE* animation, AnimationEnd& end) {
    if (std::fseek(animation, 0, SEEK_END) != 0)
        return false;
    end.length = std::ftell(animation);
    if (end.length < 0)
        return false;
    if (end.length == 0)
        return true;
    return std::fseek(animation, static_cast<long>(end.length - 1), SEEK_SET) == 0 &&
           std::fread(&end.lastByte, 1, 1, animation) == 1 &&
           std::fseek(animation, static_cast<long>(end.length - 1), SEEK_SET) == 0;
}

void RestoreAnimation(const std::string& path, const AnimationEnd& end, bool created) {
    std::error_code ignored;
    if (created) {
        std::filesystem::remove(path, ignored);
        return;
    }
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(end.length), ignored);
    if (end.length == 0)
        return;
    if (std::FILE* animation = std::fopen(path.c_str(), "rb+")) {
        if (std::fseek(animation, static_cast<long>(end.length - 1), SEEK_SET) == 0)
            std::fwrite(&end.lastByte, 1, 1, animation);
        std::fclose(animation);
    }
}

} // namespace

bool CGifExporter::AddFrame(const std::vector<std::uint32_t>& colors,
                            std::vector<std::uint32_t>& counts) {
    palette.fill(-1);
    CapturePicture picture;
    if (!HasValidDepth() || frameId.size() != FrameIdLength || !ReadCapture(picture))
        return false;
    bool created = false;
    std::FILE* animation = std::fopen(exportName.c_str(), "rb+");
    if (!animation) {
        animation = std::fopen(exportName.c_str(), "wb+x");
        created = animation != nullptr;
    }
    if (!animation)
        return false;
    std::setvbuf(animation, nullptr, _IONBF, 0);
    AnimationEnd end;
    if (!FindEnd(animation, end)) {
        std::fclose(animation);
        if (created)
            RestoreAnimation(exportName, end, created);
        return false;
    }
    const bool appended = AppendFrame(animation, end.length, picture, colors, counts);
    const bool closed = std::fclose(animation) == 0;
    if (appended && closed)
        return true;
    RestoreAnimation(exportName, end, created);
    return false;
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
