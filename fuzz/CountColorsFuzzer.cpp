// The colour census on arbitrary capture bytes, read from a real file as the export routine
// reads it: a rejection leaves the census empty and puts one of the three reasons in place of
// the progress line; an accepted file gives the distinct colour words of exactly the pixels
// the file layout says it holds, in order of first appearance, with their counts.
#include "CaptureModel.h"
#include "ColorCensus.h"
#include "ExportInput.h"
#include "MemoryTextControl.h"
#include "StatusLog.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

const std::string ProgressLine = "Detecting number of colours used in the screen capture file...";

void CheckRejected(const std::string& log, const std::vector<std::uint32_t>& colors,
                   const std::vector<std::uint32_t>& counts) {
    Check(colors.empty() && counts.empty(), "a rejected file leaves the census empty");
    Check(log == std::string(NotABitmapMessage) + "\r\n" ||
              log == std::string(TooLargeMessage) + "\r\n" ||
              log == std::string(UnsupportedDepthMessage) + "\r\n",
          "a rejection replaces the progress line by its reason");
}

void CheckCensus(const CaptureModel& model, const std::vector<std::uint32_t>& colors,
                 const std::vector<std::uint32_t>& counts) {
    std::vector<std::uint32_t> expectedColors;
    std::vector<std::uint32_t> expectedCounts;
    std::unordered_map<std::uint16_t, std::size_t> index;
    for (const std::uint16_t word : model.CensusWords()) {
        const auto [at, added] = index.try_emplace(word, expectedColors.size());
        if (added) {
            expectedColors.push_back(word);
            expectedCounts.push_back(0);
        }
        ++expectedCounts[at->second];
    }
    Check(colors == expectedColors, "the colours in order of first appearance");
    Check(counts == expectedCounts, "the count of every colour");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    const std::string path = Folder().File("capture.bmp");
    WriteFile(path, bytes);
    std::FILE* capture = std::fopen(path.c_str(), "rb");
    Check(capture != nullptr, "the capture opens");
    MemoryTextControl control;
    StatusLog log(control);
    log.Append(ProgressLine + "\r\n");
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> colors;
    const int found = CountColors(capture, counts, colors, log);
    std::fclose(capture);

    const std::optional<CaptureModel> model = CaptureModel::Parse(bytes);
    Check(found == (model ? static_cast<int>(colors.size()) : -1), "the result");
    if (model) {
        Check(control.GetText() == ProgressLine + "\r\n", "an accepted file logs nothing");
        CheckCensus(*model, colors, counts);
    } else {
        CheckRejected(control.GetText(), colors, counts);
    }
    return 0;
}
