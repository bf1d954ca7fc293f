#include "Menus.h"

#include <array>

namespace {

constexpr const char* OpenPublishedPageText = "Open published page";
constexpr const char* CopyLinkText = "Copy link";

constexpr std::array trayItems{
    MenuItemResource{CommandTrayOpen, "Open"},
    // One of the two, as the dialog's buttons are enabled.
    MenuItemResource{CommandTrayStart, "Start"},
    MenuItemResource{CommandTrayStop, "Stop"},
    MenuItemResource{CommandTrayPublishNow, "Publish now"},
    // Each shown only while it has something to open.
    MenuItemResource{CommandOpenPublishedPage, OpenPublishedPageText},
    MenuItemResource{CommandCopyLink, CopyLinkText},
    MenuItemResource{CommandShowLastPicture, "Show last picture"},
    MenuItemResource{CommandTrayOpenLog, "Open status log"},
    MenuItemResource{CommandTrayExit, "Exit"},
};

constexpr std::array publicAddressItems{
    MenuItemResource{CommandOpenPublishedPage, OpenPublishedPageText},
    MenuItemResource{CommandCopyLink, CopyLinkText},
};

constexpr std::array menus{
    MenuResource{MenuTray, "POPUP", trayItems},
    MenuResource{MenuPublicAddress, "POPUP", publicAddressItems},
};

} // namespace

const MenuResource* FindMenuResource(int menuId) {
    for (const MenuResource& menu : menus) {
        if (menu.id == menuId) {
            return &menu;
        }
    }
    return nullptr;
}
