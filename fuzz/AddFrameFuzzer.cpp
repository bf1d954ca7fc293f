// The frame export on arbitrary capture bytes and settings, after the census of the same
// file, onto no animation, an empty file, an animation of two frames, or a file that is no
// animation: it reports success exactly when the capture holds the picture its header
// announces at a depth the writers take. Then the previous file, less its last byte, is the
// start of the new one, and an animation stays one that giflib decodes, with one more frame
// that shows the picture, carries the stamp and waits 0. A failure leaves the previous file
// byte for byte, or none where there was none; no temporary file is left behind either way.
#include "CaptureModel.h"
#include "ExportInput.h"
#include "GifExporter.h"
#include "PosixFileAccess.h"

#include <algorithm>
#include <filesystem>

namespace {

enum Previous { Missing, Empty, Animation, Foreign };

const std::string Stamp = "Frame_ID: \x7E\x6B\x7C\x70\x82\x6E";

// Two frames our own export wrote, of two small captures at two depths.
const Bytes& TwoFrameAnimation() {
    static const Bytes animation = [] {
        const std::string capture = Folder().File("seed.bmp");
        const std::string path = Folder().File("seed.gif");
        for (int depth : {3, 8}) {
            const TestBitmap bitmap{
                .width = 3, .height = 2, .bits = 24, .pixel = [depth](int x, int y) {
                    return static_cast<std::uint32_t>(0x203040 * depth + x * 0x50 + y * 0x5000);
                }};
            const Bytes file = MakeBitmap(bitmap);
            WriteFile(capture, file);
            Census census = CountFile(capture);
            PosixFileAccess files;
            CGifExporter exporter(files);
            exporter.captureFile = capture;
            exporter.exportName = path;
            exporter.colorDepth = depth;
            exporter.comment = "The animation's comment";
            exporter.captureFileSize = static_cast<std::int64_t>(file.size());
            exporter.frameId = Stamp;
            Check(exporter.AddFrame(census.colors, census.counts), "the seed frame is written");
        }
        Bytes bytes = ReadFile(path);
        std::filesystem::remove(capture);
        std::filesystem::remove(path);
        return bytes;
    }();
    return animation;
}

Bytes PreviousBytes(int previous) {
    switch (previous) {
    case Missing:
    case Empty:
        return {};
    case Animation:
        return TwoFrameAnimation();
    default:
        return {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'n', 'i', 'm', 'a', 't', 'i', 'o', 'n'};
    }
}

void CheckAppended(const Bytes& written, const Bytes& before) {
    const std::size_t kept = before.empty() ? 0 : before.size() - 1;
    Check(written.size() > kept &&
              std::equal(before.begin(), before.begin() + kept, written.begin()),
          "the previous file less its trailer starts the new one");
    Check(written.back() == 0x3B, "the new file ends in the trailer");
}

void CheckFrame(const std::string& path, const ExportInput& input, std::size_t framesBefore,
                const CaptureModel& model, const std::vector<std::uint16_t>& picture,
                const Census& census) {
    const DecodedGif gif = DecodeGif(path);
    Check(gif.ok, "the animation decodes");
    Check(!gif.hasGlobalTable && gif.loopCount == 0, "an animation's head");
    Check(gif.frames.size() == framesBefore + 1, "one more frame");
    if (framesBefore == 0) {
        Check(gif.screenWidth == model.width && gif.screenHeight == model.height,
              "a new animation's screen has the capture's size");
    }
    const DecodedFrame& frame = gif.frames.back();
    Check(!frame.comments.empty() && frame.comments.back() == Stamp, "the frame carries the stamp");
    Check(frame.delay == 0, "a new frame waits 0");
    CheckDecodedPicture(frame, model, picture, census.colors, census.counts, input.depth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ExportInput input = ExportInput::Take(data, size);
    const std::string capturePath = Folder().File("capture.bmp");
    const std::string animationPath = Folder().File("anim.gif");
    const Bytes before = PreviousBytes(input.previous);
    WriteFile(capturePath, input.capture);
    std::filesystem::remove(animationPath);
    if (input.previous != Missing) {
        WriteFile(animationPath, before);
    }
    const std::vector<std::string> entriesBefore = SortedEntries();

    Census census = input.emptyCensus ? Census{} : CountFile(capturePath);
    std::vector<std::uint32_t> counts = census.counts;
    PosixFileAccess files;
    CGifExporter exporter(files);
    exporter.captureFile = capturePath;
    exporter.exportName = animationPath;
    exporter.colorDepth = input.depth;
    exporter.comment = input.comment;
    exporter.captureFileSize = static_cast<std::int64_t>(input.capture.size()) + input.sizeError;
    exporter.frameId = Stamp;
    const bool added = exporter.AddFrame(census.colors, counts);

    const std::optional<CaptureModel> model = CaptureModel::Parse(input.capture);
    const auto picture = model && model->width > 0 && model->height > 0
                             ? model->PictureWords(exporter.captureFileSize)
                             : std::nullopt;
    Check(added == (input.depth >= 2 && picture.has_value()),
          "success exactly when the capture holds its picture");
    if (!added) {
        Check(SortedEntries() == entriesBefore, "a failure writes no file");
        if (input.previous != Missing) {
            Check(ReadFile(animationPath) == before, "a failure keeps the previous file");
        }
        return 0;
    }
    Check(SortedEntries() == std::vector<std::string>{"anim.gif", "capture.bmp"},
          "the animation and nothing else is written");
    CheckAppended(ReadFile(animationPath), before);
    if (input.previous != Foreign) {
        CheckFrame(animationPath, input, input.previous == Animation ? 2 : 0, *model, *picture,
                   census);
    }
    return 0;
}
