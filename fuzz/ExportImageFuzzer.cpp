// The single image export on arbitrary capture bytes and settings, after the census of the
// same file: it reports success exactly when the file holds the picture its header announces
// at a depth the writers take; a written image is a GIF that giflib decodes to that picture,
// at that size, with the census's colour table; a failure leaves the previous image byte for
// byte; no temporary file is left behind either way.
#include "CaptureModel.h"
#include "ExportInput.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <filesystem>

namespace {

const Bytes PreviousImage = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, 0x3B};

void CheckWritten(const std::string& path, const ExportInput& input, const CaptureModel& model,
                  const std::vector<std::uint16_t>& picture, const Census& census) {
    const DecodedGif gif = DecodeGif(path);
    Check(gif.ok, "a written image decodes");
    Check(gif.screenWidth == model.width && gif.screenHeight == model.height,
          "the screen has the capture's size");
    Check(gif.hasGlobalTable && gif.frames.size() == 1, "one image with a global table");
    std::vector<std::string> comments;
    if (!input.comment.empty()) {
        comments.push_back(input.comment);
    }
    comments.emplace_back(ProgramComment);
    Check(gif.frames[0].comments == comments, "the comments");
    CheckDecodedPicture(gif.frames[0], model, picture, census.colors, census.counts, input.depth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ExportInput input = ExportInput::Take(data, size);
    const std::string capturePath = Folder().File("capture.bmp");
    const std::string imagePath = Folder().File("image.gif");
    WriteFile(capturePath, input.capture);
    std::filesystem::remove(imagePath);
    if (input.previous != 0) {
        WriteFile(imagePath, PreviousImage);
    }
    const std::vector<std::string> before = SortedEntries();

    Census census = input.emptyCensus ? Census{} : CountFile(capturePath);
    std::vector<std::uint32_t> counts = census.counts;
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capturePath;
    exporter.exportName = imagePath;
    exporter.colorDepth = input.depth;
    exporter.comment = input.comment;
    exporter.captureFileSize = static_cast<std::int64_t>(input.capture.size()) + input.sizeError;
    const bool written = exporter.ExportImage(census.colors, counts);

    const std::optional<CaptureModel> model = CaptureModel::Parse(input.capture);
    const auto picture = model && model->width > 0 && model->height > 0
                             ? model->PictureWords(exporter.captureFileSize)
                             : std::nullopt;
    const bool writable = input.depth >= 2 && picture.has_value();
    Check(written == writable, "success exactly when the capture holds its picture");
    if (written) {
        Check(SortedEntries() == std::vector<std::string>{"capture.bmp", "image.gif"},
              "the image and nothing else is written");
        CheckWritten(imagePath, input, *model, *picture, census);
    } else {
        Check(SortedEntries() == before, "a failure writes no file");
        if (input.previous != 0) {
            Check(ReadFile(imagePath) == PreviousImage, "a failure keeps the previous image");
        }
    }
    return 0;
}
