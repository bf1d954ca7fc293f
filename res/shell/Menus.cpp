#include "Menus.h"

#include <array>

namespace {

constexpr std::array trayItems{
    MenuItemResource{CommandTrayOpen, "Open"},
    // One of the two, as the dialog's buttons are enabled.
    MenuItemResource{CommandTrayStart, "Start"},
    MenuItemResource{CommandTrayStop, "Stop"},
    MenuItemResource{CommandTrayPublishNow, "Publish now"},
    MenuItemResource{CommandTrayOpenLog, "Open status log"},
    MenuItemResource{CommandTrayExit, "Exit"},
};

constexpr std::array menus{
    MenuResource{MenuTray, "POPUP", trayItems},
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
