#pragma once

#include <string>

// The user's runtime folder, for sockets and locks: $XDG_RUNTIME_DIR where it is a folder of
// this user's own that nobody else can enter; otherwise `Vellicor/runtime` in the state
// folder ($XDG_STATE_HOME, or ~/.local/state), made 0700 and checked to be this user's. Empty
// when neither can be had: never a folder that others could have prepared.
std::string UserRuntimeFolder();
