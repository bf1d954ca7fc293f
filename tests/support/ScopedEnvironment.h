/*
 * The constructor copies the variable's old value before overwriting it, and the destructor puts
 * that copy back, or unsets the variable if there was none.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable (unsets it for null) for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            saved = old;
        }
        Set(value);
    }
    ~ScopedEnvironment() { Set(saved ? saved->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const char* value) {
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    // Held as a pointer, not copied: the string must outlive the object.
    const char* name;
    std::optional<std::string> saved;
};
