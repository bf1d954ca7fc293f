#pragma once

#include "CaptureRows.h"

#include <cstdio>
#include <memory>

// What a new animation frame is made from: the image data of the image its update has just
// written, when they are the frame's too, or else the rows of the capture.
struct FrameSource {
    explicit FrameSource(ReadStop& stop) : rows(stop) {}

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> imageData{nullptr, std::fclose};
    CaptureRows rows;
    const CaptureHeader* header = nullptr;
};
