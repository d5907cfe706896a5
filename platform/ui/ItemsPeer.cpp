/*
 * Makes a wxChoice, wxComboBox or wxListBox answer the Windows combo box and list box messages.
 * The MakeItemsPeer overloads choose the control type, the wx event that reports a selection, and
 * the message kept in m_first, by which the one template tells combo boxes from list boxes at run
 * time. ControlMessage handles what both kinds share and passes the rest to EditItems for combo
 * boxes only. Selections made by the user go the other way, to the parent through NotifyParent.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/WxText.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include <cstring>
#include <type_traits>

namespace ui {

namespace {

// Combo boxes and list boxes: a list of strings with a selection.
template <class W>
class ItemsPeer : public ControlPeer<W> {
public:
    ItemsPeer(HWND hwnd, W* c, const wxEventTypeTag<wxCommandEvent>& type, UINT first) : ControlPeer<W>(hwnd, c), m_first(first)
    {
        // List boxes send this code as well: Windows gives LBN_SELCHANGE and CBN_SELCHANGE the
        // same value, 1.
        c->Bind(type, [hwnd](wxCommandEvent&) { NotifyParent(hwnd, CBN_SELCHANGE); });
    }
    // An editable combo box's text is its edit field's.
    void SetText(const std::string& text) override
    {
        // ChangeValue raises no text event, where SetValue would. The choice is made at compile
        // time because the other two controls have no such method.
        if constexpr (std::is_same_v<W, wxComboBox>)
            this->m_control->ChangeValue(WxText(text));
        else
            WxPeer::SetText(text);
    }
    bool GetText(std::string& text) const override
    {
        if constexpr (std::is_same_v<W, wxComboBox>)
            text = this->m_control->GetValue().utf8_string();
        // False for the other two controls, whose call leaves text untouched.
        return std::is_same_v<W, wxComboBox>;
    }
    // A combo box's template height includes its drop-down list; the box
    // itself keeps the height it needs.
    void SetBounds(const RECT& r) override
    {
        if (m_first != CB_ADDSTRING)
            return WxPeer::SetBounds(r);
        this->m_widget->SetSize(r.left, r.top, RectWidth(r), this->m_widget->GetBestSize().y);
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        bool combo = m_first == CB_ADDSTRING;
        if (message == (combo ? CB_ADDSTRING : LB_ADDSTRING))
            return this->m_control->Append(WxText(reinterpret_cast<const char*>(lParam)));
        if (message == (combo ? CB_RESETCONTENT : LB_RESETCONTENT)) {
            this->m_control->Clear();
            return 0;
        }
        if (message == (combo ? CB_GETCOUNT : LB_GETCOUNT))
            return this->m_control->GetCount();
        // With nothing selected wx answers wxNOT_FOUND, -1, which is also the value of CB_ERR and
        // LB_ERR.
        if (message == (combo ? CB_GETCURSEL : LB_GETCURSEL))
            return this->m_control->GetSelection();
        if (message == (combo ? CB_SETCURSEL : LB_SETCURSEL)) {
            // SetSelection raises no wx event, so a selection set by message sends the parent no
            // CBN_SELCHANGE. A wParam of -1 clears the selection.
            this->m_control->SetSelection(static_cast<int>(wParam));
            return static_cast<LRESULT>(wParam);
        }
        if (combo)
            return EditItems(message, wParam, lParam, handled);
        handled = false;
        return 0;
    }

private:
    // Inserting, deleting and reading single entries of a combo box; an
    // index out of range answers CB_ERR, as the system's combo box does.
    LRESULT EditItems(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
    {
        auto& items = *this->m_control;
        int count = static_cast<int>(items.GetCount());
        int index = static_cast<int>(wParam);
        bool inside = index >= 0 && index < count;
        if (message == CB_INSERTSTRING) {
            // With three entries, index 3 inserts at the end, 4 is refused and -1 appends.
            if (index > count)
                return CB_ERR;
            wxString text = WxText(reinterpret_cast<const char*>(lParam));
            return index < 0 ? items.Append(text) : items.Insert(text, static_cast<unsigned>(index));
        }
        if (message == CB_DELETESTRING) {
            if (!inside)
                return CB_ERR;
            items.Delete(static_cast<unsigned>(index));
            // The count was taken before the deletion, so this is the number of entries left.
            return count - 1;
        }
        if (message == CB_GETLBTEXTLEN || message == CB_GETLBTEXT) {
            if (!inside)
                return CB_ERR;
            std::string text = items.GetString(static_cast<unsigned>(index)).utf8_string();
            // The copy includes the terminating zero but the returned length does not, so the
            // caller's buffer needs one byte more than CB_GETLBTEXTLEN answers. Lengths are in
            // UTF-8 bytes: "é" counts as 2.
            if (message == CB_GETLBTEXT)
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        if (message == CB_GETITEMDATA || message == CB_SETITEMDATA) {
            if (!inside)
                return CB_ERR;
            // The value sits in wx's untyped client data, which the control does not free, so a
            // plain number can be stored there as well as a pointer.
            if (message == CB_GETITEMDATA)
                return reinterpret_cast<LRESULT>(items.GetClientData(static_cast<unsigned>(index)));
            items.SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(lParam));
            return TRUE;
        }
        handled = false;
        return 0;
    }

    UINT m_first;
};

} // namespace

std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxChoice* choice)
{
    return std::make_unique<ItemsPeer<wxChoice>>(hwnd, choice, wxEVT_CHOICE, CB_ADDSTRING);
}

std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxComboBox* combo)
{
    return std::make_unique<ItemsPeer<wxComboBox>>(hwnd, combo, wxEVT_COMBOBOX, CB_ADDSTRING);
}

std::unique_ptr<WxPeer> MakeItemsPeer(HWND hwnd, wxListBox* list)
{
    return std::make_unique<ItemsPeer<wxListBox>>(hwnd, list, wxEVT_LISTBOX, LB_ADDSTRING);
}

} // namespace ui
