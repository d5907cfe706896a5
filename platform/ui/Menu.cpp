/*
 * Holds popup menus as plain lists of items and builds a toolkit menu from them only while one is
 * shown. Menus registered by id serve as patterns that LoadMenu copies into a CPopupMenu, whose
 * items can then be added, checked, grayed or removed. Showing one first lets the owner update the
 * items' states, then turns the choice back into a command id. An id of 0 marks a separator
 * throughout.
 */
#include "platform/ui/Menu.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Window.h"
#include "platform/ui/PopupMenuLook.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <map>

namespace {

// The map is built on first use, so menus can be registered during static initialisation in
// whatever order the files start up.
std::map<UINT, std::vector<CPopupMenu::Item>>& Menus()
{
    static std::map<UINT, std::vector<CPopupMenu::Item>> menus;
    return menus;
}

} // namespace

void RegisterMenuResource(UINT id, const char*, std::initializer_list<MenuItemTemplate> items)
{
    std::vector<CPopupMenu::Item> out;
    for (const MenuItemTemplate& t : items)
        out.push_back(CPopupMenu::Item{t.id, t.text ? t.text : "", false, false});
    // Registering an id again replaces its earlier items.
    Menus()[id] = std::move(out);
}

bool CPopupMenu::LoadMenu(UINT id)
{
    auto it = Menus().find(id);
    if (it == Menus().end())
        return false;
    // This is a copy: changes to the loaded menu do not touch the registered one. An unknown id
    // leaves the current items as they are.
    m_items = it->second;
    return true;
}

BOOL CPopupMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    if (flags & MF_SEPARATOR)
        m_items.push_back(Item{});
    else if (id && text)
        m_items.push_back(Item{id, text, (flags & MF_CHECKED) != 0, false});
    else
        return FALSE;
    return TRUE;
}

CPopupMenu::Item* CPopupMenu::Find(UINT id)
{
    // Separators all have id 0, so a search for 0 finds nothing. The pointer returned is good only
    // until items are added or removed.
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item& i) { return i.id == id && id != 0; });
    return it == m_items.end() ? nullptr : &*it;
}

BOOL CPopupMenu::CheckMenuItem(UINT id, UINT flags)
{
    Item* item = Find(id);
    if (item)
        item->checked = (flags & MF_CHECKED) != 0;
    return item != nullptr;
}

BOOL CPopupMenu::EnableMenuItem(UINT id, UINT flags)
{
    Item* item = Find(id);
    if (item)
        item->grayed = (flags & MF_GRAYED) != 0;
    return item != nullptr;
}

BOOL CPopupMenu::DeleteMenu(UINT id, UINT)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item& i) { return i.id == id && id != 0; });
    if (it == m_items.end())
        return FALSE;
    m_items.erase(it);
    return TRUE;
}

std::string CPopupMenu::GetMenuString(UINT id) const
{
    for (const Item& item : m_items)
        if (item.id == id && id != 0)
            return item.text;
    return {};
}

void CPopupMenu::UpdateCommands(HWND owner)
{
    for (Item& item : m_items) {
        CCmdUI cmdUI(item.id, !item.grayed, item.checked);
        // Without an answer from the owner the item keeps the state it had.
        if (!cmdUI.DoUpdate(owner))
            continue;
        item.grayed = !cmdUI.IsEnabled();
        item.checked = cmdUI.IsChecked();
    }
}

UINT CPopupMenu::TrackPopupMenu(UINT flags, int x, int y, HWND owner)
{
    const POINT at{x, y};
    return Track(flags, &at, owner);
}

UINT CPopupMenu::TrackPopupMenuAtPointer(UINT flags, HWND owner)
{
    return Track(flags, nullptr, owner);
}

UINT CPopupMenu::Track(UINT flags, const POINT* at, HWND owner)
{
    wxWindow* widget = WxWidgetOf(owner);
    if (!widget || m_items.empty())
        return 0;
    UpdateCommands(owner);
    // The toolkit's ids stay below 0x7FFF: items are numbered 1, 2, ...
    wxMenu menu;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (item.id == 0) {
            menu.AppendSeparator();
            continue;
        }
        // Separators take a number too, so the toolkit's id is always the index plus one: the item
        // at index 2 gets 3, and a choice of 3 leads back to m_items[2].
        int wxId = static_cast<int>(i + 1);
        wxString text = WxText(item.text);
        if (item.checked)
            menu.AppendCheckItem(wxId, text)->Check(true);
        else
            menu.Append(wxId, text);
        if (item.grayed)
            menu.Enable(wxId, false);
    }
    ApplyPopupMenuLook(menu);
    // The position comes in screen coordinates but the toolkit wants the widget's own; without
    // one, wxDefaultPosition opens the menu at the pointer.
    POINT client = at ? *at : POINT{};
    ScreenToClient(owner, &client);
    int chosen = widget->GetPopupMenuSelectionFromUser(menu, at ? wxPoint(client.x, client.y) : wxDefaultPosition);
    // Closing the menu without a choice gives 0, which no command can have.
    if (chosen == wxID_NONE || chosen < 1 || chosen > static_cast<int>(m_items.size()))
        return 0;
    UINT command = m_items[static_cast<std::size_t>(chosen - 1)].id;
    // The command is posted, so the owner handles it after this call has returned. With
    // TPM_RETURNCMD the caller gets it only as the return value.
    if (!(flags & TPM_RETURNCMD))
        PostMessage(owner, WM_COMMAND, command, 0);
    return command;
}
