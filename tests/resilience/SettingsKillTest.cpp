// The settings file while the program saves it and is killed at a random moment: it must
// load, and each value must be whole, as saved last or as being saved. The store writes value
// by value, each a complete rewrite of the file, so the values may come from the two saves.
#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <thread>

namespace {

constexpr int Kills = 60;
// For the first save of a saver; well below the 30 s after which Qt takes a lock file whose
// owner it cannot tell for stale, so that a save waiting for one fails the test.
constexpr int Patience = 10000; // ms

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

// The settings as the load probe prints them: name -> value.
std::map<std::string, std::string> Parse(const std::string& dump) {
    std::map<std::string, std::string> values;
    std::size_t begin = 0;
    for (auto end = dump.find('\n'); end != std::string::npos; end = dump.find('\n', begin)) {
        const std::string line = dump.substr(begin, end - begin);
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        begin = end + 1;
    }
    return values;
}

// The generation a text was saved with, from its digits after `prefix`; -1 when it has none.
int GenerationOf(const std::string& text, const std::string& prefix) {
    const auto at = text.find(prefix);
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoi(text.c_str() + at + prefix.size());
}

// The last generation the saver reported as saved.
int LastSaved(const std::string& printed) {
    const auto at = printed.rfind("saved ");
    return at == std::string::npos ? 0 : std::atoi(printed.c_str() + at + 6);
}

TEST(SettingsKill, TheFileHoldsOneWholeGenerationWheneverTheSaverIsKilled) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::mt19937 random(20041);
    std::uniform_int_distribution<int> delay(0, 40);
    int emptyLocks = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        ChildProcess saver;
        ASSERT_TRUE(saver.Start({SETTINGS_SAVER}));
        ASSERT_TRUE(saver.WaitFor("saved ", Patience)) << "the saver saved nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        saver.Kill();
        const int saved = LastSaved(saver.Printed());
        // Qt's lock file, created and then written with its owner's process id: a kill in
        // between leaves it empty, which the next save must not wait for. The program is not
        // started again within the moment a live writer needs to write its id; the lock is
        // aged by that instead of waiting.
        const auto lock = home.path / "Vellicor" / "Vellicor.conf.lock";
        std::error_code absent;
        const auto lockSize = std::filesystem::file_size(lock, absent);
        if (!absent && lockSize == 0) {
            ++emptyLocks;
            std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::seconds(10));
        }

        ChildProcess loader;
        ASSERT_TRUE(loader.Start({SETTINGS_PROBE, "load"}));
        ASSERT_EQ(loader.Wait(), 0);
        const auto values = Parse(loader.Printed());
        const auto oldOrNew = [&](const char* name, const char* prefix) {
            const int generation = GenerationOf(FromHex(values.at(name)), prefix);
            EXPECT_TRUE(generation == saved || generation == saved + 1)
                << name << " of generation " << generation << " after the saver reported " << saved;
            return generation;
        };
        oldOrNew("SC", "capture-");
        oldOrNew("IF", "image-");
        oldOrNew("AF", "movie-");
        const int listed = oldOrNew("FL", "generation-");
        std::string list;
        for (int line = 0; line < 300; ++line) {
            list += "/srv/www/generation-" + std::to_string(listed) + "/file-" +
                    std::to_string(line) + ".gif\r\n";
        }
        EXPECT_EQ(FromHex(values.at("FL")), list) << "the upload list is not whole";
        if (HasFailure()) {
            return;
        }
    }
    std::printf("%d kills, %d of them left Qt's lock file empty\n", Kills, emptyLocks);
}

} // namespace
