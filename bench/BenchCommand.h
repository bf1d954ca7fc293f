#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The arguments of one subcommand: positional ones in order, then "--name value" options.
class BenchArguments {
public:
    // False when an option lacks its value or a name is not among `optionNames` or, for a
    // switch without a value, among `flagNames`.
    bool Parse(const std::vector<std::string>& words, const std::vector<std::string>& optionNames,
               const std::vector<std::string>& flagNames = {});

    const std::vector<std::string>& Positional() const { return positional; }
    std::optional<std::string> Option(std::string_view name) const;
    // An integer option; `fallback` when absent, nothing when present but not a number.
    std::optional<long long> Number(std::string_view name, long long fallback) const;
    // Whether the switch `name` was given.
    bool Flag(std::string_view name) const;

private:
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> flags;
};

// The switch of the commands that write animation frames: each frame after the first stores
// only the part that changed.
inline constexpr const char* ChangedOnlyFlag = "changed-only";

// Exit codes of a subcommand: the operation reported success or failure, or the words did
// not fit its usage (the dispatcher then prints the usage line).
inline constexpr int BenchSuccess = 0;
inline constexpr int BenchFailure = 1;
inline constexpr int BenchUsage = 2;

// One subcommand of vellicor-bench: `run` gets the words after its name.
struct BenchCommand {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& words);
};
