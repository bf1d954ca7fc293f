#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Files read and written whole, as the tests set up their inputs and read back what was made.

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// Replaces the file's content with `bytes`; false when it could not be written completely.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);
