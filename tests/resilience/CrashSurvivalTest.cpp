// The export routine killed with SIGKILL at random moments of its updates, hundreds of times:
// each time the GIF image and the animation must be whole files (the old or the new one), and
// no temporary file may be left beside them, where a web server or the uploader would find it.
// New files are written without a name and named only for the instant between the link and
// the rename over the old file; a kill in that instant leaves a whole file under its temporary
// name, which the next update removes. Every other lane writes frames that store only their
// changed part, which its updates decode the animation for.
#include "CaptureFiles.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

constexpr int Lanes = 4;
constexpr int KillsPerLane = 52;
constexpr int Width = 480;
constexpr int Height = 360;
constexpr std::int64_t FirstTime = 1700000000;
// Longer than the routine's poll pause of 500 ms, with room for a loaded machine.
constexpr int LinePatience = 30000; // ms
// Kills in a row that may come after their update ended, each waiting half as long as the one
// before; a kill that does is made again in the next update.
constexpr int MissesAllowed = 8;

const std::string UpdateDetected = "Update of screen capture file detected";
const std::string Waiting = "Waiting for update of screen capture file...";

using Clock = std::chrono::steady_clock;

struct LaneResult {
    int kills = 0;           // kills before the update's waiting line: inside the update
    int misses = 0;          // kills after it, made again
    int killsWhileNamed = 0; // kills that left a whole file under its temporary name
    std::vector<std::string> failures;
};

// One folder of its own: the capture in capture/, the GIF files in web/, the routine's runtime
// folder (and its lock) in run/.
class Lane {
public:
    explicit Lane(int number)
        : random(static_cast<unsigned>(number) * 7919u + 17u), changedOnly(number % 2 == 1) {
        std::filesystem::create_directories(folder.path / "capture");
        std::filesystem::create_directories(folder.path / "web");
        std::filesystem::create_directories(folder.path / "run");
        std::filesystem::permissions(folder.path / "run", std::filesystem::perms::owner_all);
        capture = (folder.path / "capture" / "screen.bmp").string();
        image = (folder.path / "web" / "screen.gif").string();
        animation = (folder.path / "web" / "movie.gif").string();
    }

    LaneResult Run() {
        LaneResult result;
        // A first full update: the files exist from then on, and its length sets how long
        // the kills wait after an update began.
        int updateMilliseconds = 0;
        if (!CompleteUpdate(updateMilliseconds)) {
            result.failures.push_back("the first update did not complete");
            return result;
        }
        for (int kill = 0; kill < KillsPerLane; ++kill) {
            // The animation grows, and with it the update: measured again now and then.
            if (kill % 10 == 9 && !CompleteUpdate(updateMilliseconds)) {
                result.failures.push_back("an update without a kill did not complete");
                return result;
            }
            if (!KilledUpdate(updateMilliseconds, result)) {
                return result;
            }
        }
        if (!CompleteUpdate(updateMilliseconds)) {
            result.failures.push_back("the last update did not complete");
        }
        return result;
    }

private:
    std::vector<std::string> WatchArguments() const {
        // Each lane's routine is a copy of its own, with a runtime folder of its own.
        std::vector<std::string> arguments = {
            "/usr/bin/env", "XDG_RUNTIME_DIR=" + (folder.path / "run").string(),
            VELLICOR_BENCH, "watch",
            "--capture",    capture,
            "--image",      image,
            "--animation",  animation,
            "--span",       "30",
            "--seconds",    "600"};
        if (changedOnly) {
            arguments.push_back("--changed-only");
        }
        return arguments;
    }

    // Starts the routine, waits until it watches, and writes the next capture.
    bool StartUpdate(ChildProcess& watch) {
        if (!watch.Start(WatchArguments()) || !watch.WaitFor(Waiting, LinePatience)) {
            return false;
        }
        ++variant;
        return WriteCapture(capture, Width, Height, variant, FirstTime + 60 * variant) &&
               watch.WaitFor(UpdateDetected, LinePatience);
    }

    bool CompleteUpdate(int& milliseconds) {
        ChildProcess watch;
        if (!StartUpdate(watch)) {
            return false;
        }
        const auto begin = Clock::now();
        if (!watch.WaitFor(Waiting, LinePatience)) {
            return false;
        }
        milliseconds = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
        const auto names = Names(folder.path / "web");
        EXPECT_EQ(names.size(), 2u)
            << "after a whole update, beside the GIF files: " << ::testing::PrintToString(names);
        return true;
    }

    // Kills the routine at a random moment of an update as long as `updateMilliseconds`; where
    // the kill comes after the update ended, again in the next update, sooner.
    bool KilledUpdate(int updateMilliseconds, LaneResult& result) {
        int latest = std::max(5, updateMilliseconds);
        for (int attempt = 0; attempt < MissesAllowed;
             ++attempt, latest = std::max(1, latest / 2)) {
            ChildProcess watch;
            if (!StartUpdate(watch)) {
                result.failures.push_back("the routine did not see the capture");
                return false;
            }
            const int delay = std::uniform_int_distribution<int>(0, latest - 1)(random);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            watch.Kill();
            const bool inUpdate = !watch.PrintedLater(Waiting);
            const std::string found = CheckFiles(result);
            if (!found.empty()) {
                result.failures.push_back("after a kill " + std::to_string(delay) +
                                          " ms into update " + std::to_string(variant) + ": " +
                                          found);
                return false;
            }
            if (inUpdate) {
                ++result.kills;
                return true;
            }
            ++result.misses;
        }
        result.failures.push_back("no kill of " + std::to_string(MissesAllowed) +
                                  " came before its update ended, the last ones at most " +
                                  std::to_string(latest * 2) + " ms into it");
        return false;
    }

    std::string CheckFiles(LaneResult& result) const {
        std::string found;
        for (const std::string& name : Names(folder.path / "web")) {
            if (name == "screen.gif" || name == "movie.gif") {
                continue;
            }
            if (DecodedPictureCount((folder.path / "web" / name).string()) >= 1) {
                ++result.killsWhileNamed;
            } else {
                found += "left beside the GIF files: " + name + "; ";
            }
        }
        if (DecodedPictureCount(image) != 1) {
            found += "the image is not a whole GIF file; ";
        }
        if (DecodedPictureCount(animation) < 1) {
            found += "the animation is not a whole GIF file; ";
        }
        return found;
    }

    static std::vector<std::string> Names(const std::filesystem::path& path) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempFolder folder;
    std::string capture;
    std::string image;
    std::string animation;
    std::mt19937 random;
    bool changedOnly;
    int variant = 0;
};

TEST(CrashSurvival, KilledUpdatesLeaveWholeGifFilesAndNoTemporaryFiles) {
    std::vector<LaneResult> results(Lanes);
    std::vector<std::thread> lanes;
    for (int number = 0; number < Lanes; ++number) {
        lanes.emplace_back([number, &results] { results[number] = Lane(number).Run(); });
    }
    for (std::thread& lane : lanes) {
        lane.join();
    }

    int kills = 0;
    int misses = 0;
    int killsWhileNamed = 0;
    for (const LaneResult& result : results) {
        kills += result.kills;
        misses += result.misses;
        killsWhileNamed += result.killsWhileNamed;
        for (const std::string& failure : result.failures) {
            ADD_FAILURE() << failure;
        }
    }
    // Every kill hit an update at work.
    EXPECT_EQ(kills, Lanes * KillsPerLane);
    std::printf("%d kills during an update (%d more after it, made again), %d while a new file "
                "was named\n",
                kills, misses, killsWhileNamed);
}

} // namespace
