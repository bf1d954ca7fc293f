// The settings file while the program saves it and is killed at a random moment: it must
// load, and hold one save whole, the one saved last or the one being saved, never a mixture.
// What a killed save leaves beside the file is removed by the next.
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
// For the first save of a saver: a save that waits for a killed saver's lock fails the test.
constexpr int Patience = 30000; // ms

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
    int leftLocks = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        ChildProcess saver;
        ASSERT_TRUE(saver.Start({SETTINGS_SAVER}));
        ASSERT_TRUE(saver.WaitFor("saved ", Patience)) << "the saver saved nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        saver.Kill();
        const int saved = LastSaved(saver.Printed());
        // A kill while the saver held the lock leaves the lock file, which the next saver
        // must take at once: the kernel's lock went with the process.
        std::error_code absent;
        leftLocks += std::filesystem::exists(home.path / "Vellicor" / "Vellicor.conf.lock", absent);

        ChildProcess loader;
        ASSERT_TRUE(loader.Start({SETTINGS_PROBE, "load"}));
        ASSERT_EQ(loader.Wait(), 0);
        const auto values = Parse(loader.Printed());
        const int listed = GenerationOf(FromHex(values.at("FL")), "generation-");
        EXPECT_TRUE(listed == saved || listed == saved + 1)
            << "generation " << listed << " after the saver reported " << saved;
        const std::pair<const char*, const char*> others[] = {
            {"SC", "capture-"}, {"IF", "image-"}, {"AF", "movie-"}};
        for (const auto& [name, prefix] : others) {
            EXPECT_EQ(GenerationOf(FromHex(values.at(name)), prefix), listed) << name;
        }
        std::string list;
        for (int line = 0; line < 300; ++line) {
            list += "/srv/www/generation-" + std::to_string(listed) + "/file-" +
                    std::to_string(line) + ".gif\r\n";
        }
        EXPECT_EQ(FromHex(values.at("FL")), list) << "the upload list is not whole";
        int beside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home.path / "Vellicor")) {
            beside += entry.path().filename() != "Vellicor.conf" &&
                      entry.path().filename() != "Vellicor.conf.lock";
        }
        EXPECT_LE(beside, 1) << "new files of killed saves are left to pile up";
        if (HasFailure()) {
            return;
        }
    }
    std::printf("%d kills, %d of them left the lock file\n", Kills, leftLocks);
}

} // namespace
