#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// What the published page and its status file tell a viewer about the last update.
struct WebPageFacts {
    // When the picture was taken, in seconds since the epoch and in the program's local time.
    std::int64_t pictureTime = 0;
    std::tm pictureLocal{};
    // When the next own capture is due; none when a host program writes the capture.
    std::optional<std::int64_t> nextTime;
    std::tm nextLocal{};
    int width = 0;
    int height = 0;
    int frames = 0;
    // The published names of the image and the animation; empty where the update made none.
    std::string image;
    std::string animation;
    // The image's comment, the pictures' alternative text.
    std::string comment;
    // After how many minutes without a new picture the page says that publishing stopped.
    int staleMinutes = 15;
};

// The names the page and its status file are published under.
inline constexpr const char* WebPageName = "index.html";
inline constexpr const char* WebStatusName = "status.json";

// The page: one file of at most 4 KB with no outside resource. It shows both pictures as
// plain images, so that it works without scripts; its script reads the status file twice a
// minute (or when the next picture is due) and reloads the pictures only when it changed.
std::string WebPageHtml(const WebPageFacts& facts);
// The status file the page reads.
std::string WebStatusJson(const WebPageFacts& facts);
// Whether `page` is one this program wrote, and so may be replaced.
bool IsOwnWebPage(const std::string& page);
// `time` in ISO 8601 with the offset of `local`, its local broken-down form:
// "2027-01-02T14:05:12+01:00".
std::string Iso8601(std::int64_t time, const std::tm& local);
