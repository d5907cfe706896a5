// The favourites selector of the radio tool bar (command 32826): a
// drop-down list of "Mostrar todos", the search results and each favourite
// group, each entry with its mask. The box posts WM_COMMAND 32826 to the
// top-level frame when its choice changes or Enter is pressed in it;
// Escape gives the focus back to the frame. The button knows whether the
// box has the keyboard focus.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

constexpr UINT ID_FAVORITE_SELECT = 32826;

class CFavoriteComboBox : public CWnd {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Where the posts go (the top-level frame when null).
    HWND target = nullptr;
    bool hasFocus = false;

private:
    void PostSelect() const;
};

class CFavoriteComboButton {
public:
    // Makes the box in place of the parent's placeholder control.
    BOOL Create(CWnd* parent, UINT placeholderId);
    // Empties the box and adds the entries with their masks.
    void Fill(const std::vector<std::pair<std::string, DWORD>>& entries);
    // Selects the entry of the mask, else the first; its mask.
    DWORD Select(DWORD mask);
    DWORD GetSelectedMask() const;
    int GetCount() const { return static_cast<int>(m_masks.size()); }
    bool HasFocus() const { return m_box.hasFocus; }
    CFavoriteComboBox& GetBox() { return m_box; }

private:
    CFavoriteComboBox m_box;
    std::vector<DWORD> m_masks;
};
