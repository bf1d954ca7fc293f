#include "BenchCommand.h"

#include <algorithm>
#include <charconv>

bool BenchArguments::Parse(const std::vector<std::string>& words,
                           const std::vector<std::string>& optionNames,
                           const std::vector<std::string>& flagNames) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("--", 0) != 0) {
            positional.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        if (std::find(flagNames.begin(), flagNames.end(), name) != flagNames.end()) {
            flags.push_back(name);
            continue;
        }
        if (std::find(optionNames.begin(), optionNames.end(), name) == optionNames.end() ||
            i + 1 == words.size()) {
            return false;
        }
        options.emplace_back(name, words[++i]);
    }
    return true;
}

std::optional<std::string> BenchArguments::Option(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->first == name) {
            return it->second;
        }
    }
    return std::nullopt;
}

bool BenchArguments::Flag(std::string_view name) const {
    return std::find(flags.begin(), flags.end(), name) != flags.end();
}

std::optional<long long> BenchArguments::Number(std::string_view name, long long fallback) const {
    const std::optional<std::string> text = Option(name);
    if (!text) {
        return fallback;
    }
    long long value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}
