#pragma once

#include "WebPagePublisher.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class Clock;
struct ExportJob;

// What an update made of its capture, as its page tells it.
struct UpdatedPictures {
    std::int64_t captureTime = 0; // the capture file's modification time
    int width = 0;
    int height = 0;
    int frames = 0; // of the animation as rewritten; 0 where it was not
};

// The width and height of the capture `file` from its header; 0 x 0 where it is no bitmap.
// Leaves the file at its start.
void ReadCaptureSize(std::FILE* file, UpdatedPictures& pictures);

// The web page of a run: written at every update that made a picture, into the folder of the
// image (or of the animation without one), and published after the pictures.
class WebPageUpdate {
public:
    WebPageUpdate(const ExportJob& job, Clock& clock, FileAccess& files, StatusLog& statusLog);

    // Writes the page and its status for `pictures` and appends what it wrote to
    // `uploadFiles`, which holds the pictures this update made; false when a file could not
    // be written.
    bool Publish(const UpdatedPictures& pictures, std::vector<std::string>& uploadFiles);

private:
    WebPageFacts FactsOf(const UpdatedPictures& pictures);

    const ExportJob& job;
    Clock& clock;
    WebPagePublisher publisher;
};

// When the own capture with `interval` (at least 1) is next due after `now`: the start of the next
// minute of the hour that the interval divides, in `clock`'s local time.
std::int64_t NextCaptureTime(Clock& clock, std::int64_t now, int interval);
