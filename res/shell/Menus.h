#pragma once

#include <span>

// Menu resources: a menu holds one pop-up sub-menu with its command items.
struct MenuItemResource {
    int command;
    const char* text;
};

struct MenuResource {
    int id;
    const char* popupText;
    std::span<const MenuItemResource> items;
};

// The menu of the notification-area icon.
inline constexpr int MenuTray = 132;
inline constexpr int CommandTrayOpen = 32773;
inline constexpr int CommandTrayExit = 32774;
inline constexpr int CommandTrayStart = 32775;
inline constexpr int CommandTrayStop = 32776;
inline constexpr int CommandTrayPublishNow = 32777;
inline constexpr int CommandTrayOpenLog = 32778;
// Also in the menu of the main dialog's button beside the public address.
inline constexpr int CommandOpenPublishedPage = 32779;
inline constexpr int CommandCopyLink = 32780;
inline constexpr int CommandShowLastPicture = 32781;

// The menu of the button beside the public address in the main dialog.
inline constexpr int MenuPublicAddress = 133;

// The menu `menuId`, or null when there is no such menu.
const MenuResource* FindMenuResource(int menuId);
