// The look the settings forms share: section labels in the application's
// header style with an icon, skinned buttons, link buttons, and reading and
// setting their controls.
#pragma once

#include "platform/ui/Wnd.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXSkinButton.h"

#include <string>

// No background, bold, the header text colour, indent 2, the PNG icon (0:
// none) and, with band, a band at the bottom from the header colour to white.
void SetUpSectionLabel(CVRXLabel& label, UINT id, CWnd* parent, UINT iconId, bool band = true);
// The visual manager's button skin in style 7.
void SetUpSkinButton(CVRXSkinButton& button, UINT id, CWnd* parent);
// Text mode in the application's link colours: the link text colour,
// the heading band's under the pointer and while pressed.
void SetUpLinkButton(CVRXSkinButton& button, UINT id, CWnd* parent);

bool IsChecked(const CWnd* parent, UINT id);
void SetChecked(CWnd* parent, UINT id, bool checked);
int ComboSelection(const CWnd* parent, UINT id);
// The item data of the combo box's selected entry; withoutSelection when
// none is selected.
int ComboItemData(const CWnd* parent, UINT id, int withoutSelection);
// Shows or enables the parent's control when it exists.
void ShowDlgItem(CWnd* parent, UINT id, bool show);
void EnableDlgItem(CWnd* parent, UINT id, bool enable);
void SelectComboItem(CWnd* parent, UINT id, int index);
void AddComboItem(CWnd* parent, UINT id, const std::string& text);
// The integer at the start of a control's text (as atoi reads it).
int DlgItemInt(const CWnd* parent, UINT id);
// The text cut to at most maxChars characters (whole UTF-8 characters).
std::string LimitText(const std::string& text, std::size_t maxChars);
