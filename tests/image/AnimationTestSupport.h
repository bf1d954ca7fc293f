#pragma once

#include "ImageFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

// Adds frames to an animation as the export routine does: census, then the frame export with
// the stamp of the capture's time.
class AnimationBuilder {
public:
    explicit AnimationBuilder(const TempFolder& dir);

    // Appends a capture of `bitmap` stamped `time` (seconds since the epoch) at `depth` bits.
    bool AddFrame(std::int64_t time, const TestBitmap& bitmap, int depth = 4,
                  const std::string& comment = {});
    bool AddFrame(std::int64_t time) { return AddFrame(time, SmallPicture(time)); }
    bool Update(std::int64_t cutoff, std::int32_t rate, std::uint16_t frameDelay,
                std::uint16_t skipMinutes);

    const std::string& Path() const { return animation; }
    // When not 0, the largest file the frame export may write, as a full disk would allow.
    std::uint64_t writeLimit = 0;
    // A 2 x 2 picture whose colours differ from one time to the next.
    static TestBitmap SmallPicture(std::int64_t time);

private:
    std::string capture;
    std::string animation;
};

// The stamp times of the frames of a decoded animation, and their delays.
std::vector<std::int64_t> FrameTimes(const DecodedGif& gif);
std::vector<int> FrameDelays(const DecodedGif& gif);
