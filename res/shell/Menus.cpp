#include "Menus.h"

#include <array>

namespace {

constexpr std::array trayItems{
    MenuItemResource{CommandTrayOpen, "Open"},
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
