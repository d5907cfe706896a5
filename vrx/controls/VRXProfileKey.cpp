/*
 * Builds a profile entry name from up to three ids and reads or writes a value under it. An empty
 * name means there is no place for the value, and each access checks for it first. ForControl
 * turns a window into its id and passes it to ForDialog, so equal ids give equal names.
 */
#include "vrx/controls/VRXProfileKey.h"

#include "platform/win/Profile.h"

#include <cstdio>

namespace {

std::string hex(UINT value)
{
    char text[16];
    // At least four upper-case digits: 300 gives "012C", 70000 gives "11170".
    std::snprintf(text, sizeof text, "%4.4X", value);
    return text;
}

// "DLG_" or "CTRL_" followed by the non-zero ids: prefix, dialog, control.
std::string entryName(UINT dialogId, UINT controlId, UINT prefixId)
{
    if (!dialogId && !controlId && !prefixId)
        return {};
    // Dialog 300 with control 1001 and no prefix gives "CTRL_012C_03E9". Values already stored are
    // found by this exact form, so changing it loses them.
    std::string name = controlId ? "CTRL" : "DLG";
    for (UINT id : {prefixId, dialogId, controlId})
        if (id)
            name += "_" + hex(id);
    return name;
}

} // namespace

CVRXProfileKey CVRXProfileKey::ForDialog(UINT dialogId, UINT controlId, UINT prefixId)
{
    CVRXProfileKey key;
    key.m_entry = entryName(dialogId, controlId, prefixId);
    return key;
}

CVRXProfileKey CVRXProfileKey::ForControl(const CWnd* control, UINT dialogId, UINT prefixId)
{
    UINT controlId = control && control->IsWindow() ? static_cast<UINT>(control->GetDlgCtrlID()) : 0;
    return ForDialog(dialogId, controlId, prefixId);
}

std::string CVRXProfileKey::GetString() const
{
    return m_entry.empty() ? std::string() : GetProfileString(m_section.c_str(), m_entry.c_str(), "");
}

BOOL CVRXProfileKey::SetString(const std::string& text) const
{
    return !m_entry.empty() && WriteProfileString(m_section.c_str(), m_entry.c_str(), text.c_str());
}

int CVRXProfileKey::GetInt(int defaultValue) const
{
    if (m_entry.empty())
        return defaultValue;
    return static_cast<int>(GetProfileInt(m_section.c_str(), m_entry.c_str(), defaultValue));
}

BOOL CVRXProfileKey::SetInt(int value) const
{
    return !m_entry.empty() && WriteProfileInt(m_section.c_str(), m_entry.c_str(), value);
}
