#pragma once

#include <string_view>

// String resources of the program.
inline constexpr int StringAboutItem = 101; // the About item of the main dialog's menu

// The string `stringId`; empty when there is no such string.
std::string_view LoadStringResource(int stringId);
