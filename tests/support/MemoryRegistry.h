#pragma once

#include "RegistryKey.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// A settings key held in memory. Values keep their stored bytes, so that a test can store a
// value of any size or type; every handle operation is logged as "<handle> <operation>".
// What a handle sets is stored as it closes, unless a value of `unwritable` was among them or
// `closeFailure` is set: then nothing is, and the handle fails with `closeFailure`.
class MemoryRegistry : public RegistryKeyFactory {
public:
    std::unique_ptr<RegistryKey> NewKey() override;

    void StoreText(const std::string& name, const std::string& text) { values[name] = text + '\0'; }
    void StoreNumber(const std::string& name, std::int32_t value);
    // The stored text without its terminating zero; "<missing>" when there is no such value.
    std::string Text(const std::string& name) const;
    bool Number(const std::string& name, std::int32_t& value) const;

    std::map<std::string, std::string> values;
    std::set<RegistryKey::Access> refused;
    std::set<std::string> unwritable;
    std::string closeFailure;
    bool created = false;
    std::vector<std::string> log;

private:
    int handles = 0;
};
