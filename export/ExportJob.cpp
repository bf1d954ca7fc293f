#include "ExportJob.h"

#include "TextControl.h"

namespace {

constexpr int UploadLineLength = 1023;

} // namespace

std::vector<std::string> UploadListLines(const TextControl& uploadList) {
    return uploadList.GetLines(UploadLineLength);
}

int DepthForColorCount(std::size_t colorCount) {
    int bits = 2;
    while (bits < 8 && (std::size_t{1} << bits) < colorCount) {
        ++bits;
    }
    return bits;
}

int ColorDepth(int depthIndex, std::size_t colorCount) {
    const int bits = depthIndex + 2;
    return bits > 8 || bits < 2 ? DepthForColorCount(colorCount) : bits;
}
