// The name under which a dialog or control remembers a value between runs
// (section "MRU" of the application profile), and the reads and writes of
// that value. The name is built from the dialog id, the control id and an
// owner's prefix id, so that each owner of the same dialog or control keeps
// a value of its own.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>

class CVRXProfileKey {
public:
    // Ids of 0 are left out of the name; all three 0 make no usable name.
    static CVRXProfileKey ForDialog(UINT dialogId, UINT controlId, UINT prefixId);
    // The control id is the window's own (0 without a valid window).
    static CVRXProfileKey ForControl(const CWnd* control, UINT dialogId, UINT prefixId);

    const std::string& Section() const { return m_section; }
    const std::string& Entry() const { return m_entry; }

    // Without a usable name reads give the default and writes store nothing.
    std::string GetString() const;
    BOOL SetString(const std::string& text) const;
    int GetInt(int defaultValue) const;
    BOOL SetInt(int value) const;

private:
    std::string m_section = "MRU";
    std::string m_entry;
};
