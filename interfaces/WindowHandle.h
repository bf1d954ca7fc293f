#pragma once

#include <cstdint>

// A top-level window of the desktop, as the window system names it; 0 is no window.
using WindowHandle = std::uint64_t;
