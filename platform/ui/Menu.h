// Menu resources compiled into the program, found by id, and popup menus
// built from them: items with command ids, separators and check marks.
#pragma once

#include "platform/ui/Messages.h"

#include <initializer_list>
#include <string>
#include <vector>

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct MenuItemTemplate {
    UINT id; // 0: a separator
    const char* text; // UTF-8
};

// A menu resource: its name and the items of its first popup.
void RegisterMenuResource(UINT id, const char* name, std::initializer_list<MenuItemTemplate> items);

class CPopupMenu {
public:
    struct Item {
        UINT id = 0;
        std::string text;
        bool checked = false;
        bool grayed = false;
    };

    // The first popup of the menu resource; false when there is none.
    bool LoadMenu(UINT id);
    // Adds an item (MF_STRING, with MF_CHECKED a check mark) or a
    // separator (MF_SEPARATOR) at the end.
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    BOOL CheckMenuItem(UINT id, UINT flags);
    // MF_GRAYED shows the item disabled; MF_ENABLED enables it again.
    BOOL EnableMenuItem(UINT id, UINT flags);
    // Removes the item with the command id; FALSE when there is none.
    BOOL DeleteMenu(UINT id, UINT flags = MF_BYCOMMAND);
    std::string GetMenuString(UINT id) const;
    const std::vector<Item>& Items() const { return m_items; }
    // Offers each item's command to the owner (CCmdUI), which greys,
    // enables or checks it; items it says nothing about stay as they are.
    void UpdateCommands(HWND owner);
    // Shows the menu, its items updated by the owner first, with its
    // top-left corner at the screen point (in the window records'
    // coordinates) until the user chooses or dismisses it; a grey item
    // cannot be chosen. The choice is posted to the owner as WM_COMMAND
    // (with TPM_RETURNCMD returned instead); 0 for none.
    UINT TrackPopupMenu(UINT flags, int x, int y, HWND owner);
    // The same with the menu at the pointer (a context menu).
    UINT TrackPopupMenuAtPointer(UINT flags, HWND owner);

private:
    Item* Find(UINT id);
    // At the screen point, or at the pointer without one.
    UINT Track(UINT flags, const POINT* at, HWND owner);

    std::vector<Item> m_items;
};
