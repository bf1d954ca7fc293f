#pragma once

#include <functional>

// Whether `ring` rings the bell of the X display ($DISPLAY) at `pitch` Hz for `duration` ms,
// as the display's keyboard extension reports it. False without a display.
bool RingsXBell(const std::function<void()>& ring, int pitch, int duration);
