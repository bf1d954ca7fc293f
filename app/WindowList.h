#pragma once

#include "SessionDesktop.h"

#include <array>
#include <string>
#include <vector>

// The most windows one collection lists, and the longest title it keeps, in characters.
inline constexpr int MaxListedWindows = 1000;
inline constexpr int MaxWindowTitleLength = 98;

// The titled top-level windows of one collection. Only the first `count` entries of `handles`
// belong to it; the rest may hold handles of an earlier, longer collection.
struct WindowList {
    std::vector<std::string> titles; // UTF-8, in collection order
    std::array<WindowHandle, MaxListedWindows> handles{};
    int count = 0;
};

// `title` cut to its first 98 characters; a character is a UTF-8 sequence, never split.
std::string CutWindowTitle(const std::string& title);
// Refills `list` from `windows` in their order: untitled windows are skipped, titles cut, and
// the list ends at the 1000th window.
void FillWindowList(WindowList& list, const std::vector<TitledWindow>& windows);
// The titled top-level windows of the session's desktop; empty without a display.
WindowList CollectWindows(DesktopSession& session);
