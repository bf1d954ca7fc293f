#pragma once

#include <string>

// The stored form of the FTP password where no secret store takes it: each byte shifted by its
// position and masked with the build's scrambler key. Not encryption; it keeps the password
// from being read at a glance in the settings file. Both directions keep the length.
std::string ScramblePassword(const std::string& password);
std::string UnscramblePassword(const std::string& scrambled);
