/*
 * Sets up and reads the controls of the settings forms by their dialog ids. The set-up functions
 * attach a label or button object to its control; labels and link buttons take their colours from
 * the application object, with fixed fallbacks when there is none. The check box and combo box
 * helpers look the control up first, so a missing one is skipped or reads as unchecked or
 * unselected.
 */
#include "app/FormLook.h"

#include "app/Aurivo.h"
#include "platform/ui/ComboBoxMessages.h"
#include "vrx/VRXVisualManager.h"

#include <cstdlib>

void SetUpSectionLabel(CVRXLabel& label, UINT id, CWnd* parent, UINT iconId, bool band)
{
    // When the control cannot be attached, the styling below is skipped.
    if (!label.SubclassDlgItem(id, parent))
        return;
    const CAurivoApp* app = GetAurivoApp();
    label.SetNoBackground(true, false)
        .SetBold(true, false)
        .SetTextColors(app ? app->m_clrHeadingText : 0, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), false)
        .SetIndent(2, false);
    if (band)
        label.SetGradient(2, app ? app->m_argbHeadingBand : 0xFFCDCDCD, 0xFFFFFFFF,
                          app ? app->m_nHeadingBandHeight : 2, 0);
    if (iconId)
        label.SetPngImage(iconId);
}

void SetUpSkinButton(CVRXSkinButton& button, UINT id, CWnd* parent)
{
    if (button.SubclassDlgItem(id, parent))
        button.SetSkin(CVRXVisualManager::GetInstance().GetButtonSkinId(), 7);
}

void SetUpLinkButton(CVRXSkinButton& button, UINT id, CWnd* parent)
{
    if (!button.SubclassDlgItem(id, parent))
        return;
    // The caption lights up in the heading band's colour under the pointer.
    const CAurivoApp* app = GetAurivoApp();
    // Black text, and light grey under the pointer, stand in when there is no application object.
    const Gdiplus::ARGB link = app ? app->m_argbLinkText : 0xFF000000;
    button.SetTextColors(link, app ? app->m_argbHeadingBand : 0xFFCDCDCD);
}

bool IsChecked(const CWnd* parent, UINT id)
{
    CWnd* box = parent->GetDlgItem(static_cast<int>(id));
    return box && box->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void SetChecked(CWnd* parent, UINT id, bool checked)
{
    if (CWnd* box = parent->GetDlgItem(static_cast<int>(id)))
        box->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

int ComboSelection(const CWnd* parent, UINT id)
{
    CWnd* combo = parent->GetDlgItem(static_cast<int>(id));
    return combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
}

int ComboItemData(const CWnd* parent, UINT id, int withoutSelection)
{
    const int selection = ComboSelection(parent, id);
    if (selection < 0)
        return withoutSelection;
    // A selection of 0 or more proves that the combo box exists, so the pointer needs no second
    // test.
    return static_cast<int>(parent->GetDlgItem(static_cast<int>(id))->SendMessage(CB_GETITEMDATA, selection));
}

void SelectComboItem(CWnd* parent, UINT id, int index)
{
    // An index of -1 clears the selection.
    if (CWnd* combo = parent->GetDlgItem(static_cast<int>(id)))
        combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void AddComboItem(CWnd* parent, UINT id, const std::string& text)
{
    if (CWnd* combo = parent->GetDlgItem(static_cast<int>(id)))
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int DlgItemInt(const CWnd* parent, UINT id)
{
    // An empty box or text without a leading number gives 0; "12 s" gives 12.
    return std::atoi(parent->GetDlgItemText(static_cast<int>(id)).c_str());
}

std::string LimitText(const std::string& text, std::size_t maxChars)
{
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Continuation bytes (10xxxxxx) are not counted, so a cut falls only in front of a
        // character's first byte. "año" with a limit of 2 stops at the o and returns "añ", which
        // is three bytes.
        const bool continuation = (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        if (!continuation && ++chars > maxChars)
            return text.substr(0, at);
    }
    return text;
}

void ShowDlgItem(CWnd* parent, UINT id, bool show)
{
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void EnableDlgItem(CWnd* parent, UINT id, bool enable)
{
    if (CWnd* item = parent->GetDlgItem(static_cast<int>(id)))
        item->EnableWindow(enable ? TRUE : FALSE);
}
