/*
 * Imitates a settings key over a map of raw byte strings. A key handle reads straight from the
 * registry's values but gathers what it sets in its own pending map, and Close moves that map over
 * as a whole or drops it. The registry's public fields decide which calls fail, and its log
 * records creating, setting and closing in order, though not queries.
 */
#include "MemoryRegistry.h"

#include <cstring>

namespace {

const char* AccessName(RegistryKey::Access access) {
    switch (access) {
    case RegistryKey::Access::Read:
        return "read";
    case RegistryKey::Access::Write:
        return "write";
    case RegistryKey::Access::All:
        return "all";
    }
    return "?";
}

class MemoryRegistryKey : public RegistryKey {
public:
    // The key keeps a reference to the registry, which must therefore outlive it.
    MemoryRegistryKey(MemoryRegistry& registry, int handle) : registry(registry), handle(handle) {}

    bool Create(Access access) override {
        Log(std::string("create ") + AccessName(access));
        if (registry.refused.contains(access)) {
            return false;
        }
        registry.created = true;
        return true;
    }
    bool QueryText(std::string_view name, char* buffer, std::uint32_t& size) override {
        const auto value = registry.values.find(std::string(name));
        // A value larger than the buffer fails like a missing one, and the size is then left
        // unchanged.
        if (value == registry.values.end() || value->second.size() > size) {
            return false;
        }
        std::memcpy(buffer, value->second.data(), value->second.size());
        size = static_cast<std::uint32_t>(value->second.size());
        return true;
    }
    bool QueryNumber(std::string_view name, std::int32_t& number) override {
        const auto value = registry.values.find(std::string(name));
        // Values shorter than four bytes are accepted and filled up with zero bits, so the single
        // byte FF reads as 255 and not as -1.
        if (value == registry.values.end() || value->second.size() > 4) {
            return false;
        }
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < value->second.size(); ++i) {
            bits |= std::uint32_t(std::uint8_t(value->second[i])) << (8 * i);
        }
        number = static_cast<std::int32_t>(bits);
        return true;
    }
    bool SetText(std::string_view name, std::string_view text) override {
        Log("text " + std::string(name));
        // The terminating zero is stored as part of the value, so "ab" takes three bytes.
        return Set(name, std::string(text) + '\0');
    }
    bool SetNumber(std::string_view name, std::int32_t number) override {
        Log("number " + std::string(name));
        // A scratch registry serves only to turn the number into its four stored bytes.
        MemoryRegistry bytes;
        bytes.StoreNumber("n", number);
        return Set(name, bytes.values["n"]);
    }
    bool Close() override {
        Log("close");
        const bool stored = !failed && registry.closeFailure.empty();
        if (stored) {
            for (auto& [name, bytes] : pending) {
                registry.values.insert_or_assign(name, std::move(bytes));
            }
        } else if (failure.empty()) {
            failure = registry.closeFailure;
        }
        // The handle starts afresh after closing, but the failure text stays so that it can still
        // be read.
        pending.clear();
        failed = false;
        return stored;
    }
    std::string Failure() const override { return failure; }

private:
    bool Set(std::string_view name, std::string bytes) {
        if (registry.unwritable.contains(std::string(name))) {
            // One refused value marks the whole handle until Close, which then drops the values
            // set before and after it too.
            failed = true;
            failure = "memory: " + std::string(name) + " cannot be written";
            return false;
        }
        pending.insert_or_assign(std::string(name), std::move(bytes));
        return true;
    }
    void Log(const std::string& operation) {
        registry.log.push_back(std::to_string(handle) + " " + operation);
    }

    MemoryRegistry& registry;
    int handle;
    std::map<std::string, std::string> pending;
    bool failed = false;
    std::string failure;
};

} // namespace

std::unique_ptr<RegistryKey> MemoryRegistry::NewKey() {
    // Handles are numbered from 1, and the number begins each of the key's log lines.
    return std::make_unique<MemoryRegistryKey>(*this, ++handles);
}

void MemoryRegistry::StoreNumber(const std::string& name, std::int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // The low byte goes first: 258 is stored as 02 01 00 00.
        bytes[i] = static_cast<char>(std::uint32_t(value) >> (8 * i));
    }
    values[name] = bytes;
}

std::string MemoryRegistry::Text(const std::string& name) const {
    const auto value = values.find(name);
    // An empty text is stored as one zero byte and comes back empty, while a value without any
    // bytes counts as missing.
    if (value == values.end() || value->second.empty() || value->second.back() != '\0') {
        return "<missing>";
    }
    return value->second.substr(0, value->second.size() - 1);
}

bool MemoryRegistry::Number(const std::string& name, std::int32_t& number) const {
    const auto value = values.find(name);
    // Stricter than QueryNumber: a value of any size other than four bytes is rejected, and the
    // number is left untouched.
    if (value == values.end() || value->second.size() != 4) {
        return false;
    }
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= std::uint32_t(std::uint8_t(value->second[i])) << (8 * i);
    }
    number = static_cast<std::int32_t>(bits);
    return true;
}
