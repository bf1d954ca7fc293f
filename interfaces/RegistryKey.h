#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The most a settings key holds: a larger store is refused whole, for reading and writing
// alike, and left as it is. Room for an upload list of 1 MiB beside every other value.
constexpr std::uint32_t RegistryKeySizeLimit = 1536 * 1024;

// A handle onto the program's settings key of the current user. A value holds bytes: a text
// is its characters followed by one zero byte, a number is 4 bytes, least significant first.
class RegistryKey {
public:
    enum class Access { Read, Write, All };

    virtual ~RegistryKey() = default;

    // Opens the key, creating it when it does not exist yet; false when neither is possible.
    virtual bool Create(Access access) = 0;
    // Copies the data of value `name` into `buffer`, which holds `size` bytes; on success
    // `size` becomes the data's byte count. Fails, leaving `buffer` as it was, when the value
    // is missing or its data is larger than `size`.
    virtual bool QueryText(std::string_view name, char* buffer, std::uint32_t& size) = 0;
    // Reads value `name` as a 32-bit number. Fails when the value is missing or its data does
    // not fit in 4 bytes.
    virtual bool QueryNumber(std::string_view name, std::int32_t& value) = 0;
    // Stores `text` (which may hold zero bytes) and a terminating zero.
    virtual bool SetText(std::string_view name, std::string_view text) = 0;
    virtual bool SetNumber(std::string_view name, std::int32_t value) = 0;
    // Ends the handle. What was set through it is stored all at once or, when a value could
    // not be set or the store cannot be written, not at all: false then.
    virtual bool Close() = 0;
    // Where the last Create, set or Close that failed went wrong and why, as "<where>: <reason>";
    // empty when the key cannot tell.
    virtual std::string Failure() const { return {}; }
};

// Makes a new, not yet opened handle onto the settings key.
class RegistryKeyFactory {
public:
    virtual ~RegistryKeyFactory() = default;

    virtual std::unique_ptr<RegistryKey> NewKey() = 0;
    // False while no settings were ever stored, the program's first run; a store that cannot
    // tell counts as holding them.
    virtual bool Exists() { return true; }
};
