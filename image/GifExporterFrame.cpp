// The frame export: copies the animation without its trailer into a replacement file, adds the
// frame and a new trailer there, and renames it over the animation. A process killed on the
// way, or a disk that fills up, so leaves the animation as it was, never half-appended.
#include "BlockReader.h"
#include "CaptureRows.h"
#include "FileAccess.h"
#include "FrameCompositor.h"
#include "FrameId.h"
#include "FrameSource.h"
#include "GifExporter.h"
#include "ReadStop.h"

#include <algorithm>
#include <cerrno>

namespace {

// Copies all but the last byte (the trailer) of the animation at `path` into `copy`, and
// gives its length; a missing animation is one of length 0, anything but a regular file fails.
bool CopyAnimationBody(FileAccess& files, const std::string& path, FileReplacement& copy,
                       ReadStop& stop, std::int64_t& length) {
    std::FILE* animation = files.OpenRegularFile(path);
    if (!animation) {
        length = 0;
        return errno == ENOENT;
    }
    length = std::fseek(animation, 0, SEEK_END) == 0 ? std::ftell(animation) : -1;
    const std::int64_t body = std::max<std::int64_t>(length - 1, 0);
    const bool copied = length >= 0 && stop.MayRead(static_cast<std::size_t>(body)) &&
                        copy.CopyFrom(animation, body);
    std::fclose(animation);
    return copied;
}

} // namespace

bool CGifExporter::AddFrame(const std::vector<std::uint32_t>& colors,
                            std::vector<std::uint32_t>& counts) {
    ReadStop stop(stopRequested);
    FrameSource source(stop);
    if (!OpenFrameSource(colors, counts, source)) {
        return false;
    }
    // A changed part is drawn over the picture after the last frame; where that picture
    // cannot be decoded, the frame is whole.
    FrameCompositor shown;
    const bool drawnOver = changedOnly && DecodeLastPicture(exportName, shown, stop);
    const std::unique_ptr<FileReplacement> rewritten = files.ReplaceFile(exportName);
    std::int64_t length = 0;
    if (!rewritten->Create() || !CopyAnimationBody(files, exportName, *rewritten, stop, length)) {
        return false;
    }
    // The new frame takes the place of the trailer.
    output.Attach(rewritten->File(), length > 0 ? length - 1 : 0);
    const bool encoded = WriteNewFrame(source, length == 0, stop, drawnOver ? &shown : nullptr);
    output.Put(0x3B);
    return output.Detach() && encoded && rewritten->Commit();
}

bool CGifExporter::OpenFrameSource(const std::vector<std::uint32_t>& colors,
                                   std::vector<std::uint32_t>& counts, FrameSource& source) {
    palette.fill(-1);
    if (!HasValidDepth() || frameId.size() != FrameIdLength) {
        return false;
    }
    ChoosePalette(colors, counts);
    // Where the image of this update has the frame's depth and colour table, its data are the
    // frame's: they are copied, not encoded again.
    source.imageData.reset(OpenSameImageData());
    // A changed part is made from the capture's pixels.
    if ((!source.imageData || changedOnly) &&
        !source.rows.Open(files, captureFile, captureFileSize)) {
        return false;
    }
    source.header = source.imageData ? &lastImage->header : &source.rows.Header();
    return true;
}

bool CGifExporter::WriteNewFrame(FrameSource& source, bool withHead, ReadStop& stop,
                                 FrameCompositor* shown) {
    if (withHead) {
        WriteAnimationHead(*source.header);
    }
    WriteFrameStamp();
    return WriteFrameImage(source, stop, shown);
}

bool CGifExporter::WriteFrameImage(FrameSource& source, ReadStop& stop, FrameCompositor* shown) {
    const CaptureHeader& header = *source.header;
    ResetEncoder();
    // A capture of another size than the picture shown is a whole frame.
    if (shown && shown->Width() == header.width && shown->Height() == header.height) {
        return WriteChangedImage(source.rows, *shown);
    }
    // Graphic control: no disposal, no transparency, delay 0 until the animation update.
    output.Write("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    WriteImageDescriptor(header, static_cast<std::uint8_t>(0x80 + colorDepth - 1));
    WritePalette();
    if (!source.imageData) {
        return WriteImageData(source.rows);
    }
    BlockReader image(source.imageData.get(), stop);
    return image.CopyTo(output,
                        static_cast<std::size_t>(lastImage->dataEnd - lastImage->dataStart));
}

void CGifExporter::WriteAnimationHead(const CaptureHeader& header) {
    WriteScreenDescriptor(header, static_cast<std::uint8_t>(0x50 + colorDepth - 1));
    if (!comment.empty()) {
        WriteComment(comment);
    }
    WriteComment(ProgramComment);
    // Loop for ever.
    output.Write("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
}

void CGifExporter::WriteFrameStamp() {
    output.Put(0x21);
    output.Put(0xFE);
    output.Put(static_cast<std::uint8_t>(FrameIdLength));
    output.Write(frameId.data(), FrameIdLength);
    output.Put(0x00);
}
