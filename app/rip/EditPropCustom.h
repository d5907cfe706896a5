// A tag item of the ripping property list: its in-place edit takes at most
// the maximum length of characters (0: any number).
#pragma once

#include "platform/ui/BCGProp.h"

class CEditPropCustom : public CBCGProp {
public:
    CEditPropCustom(int maxLength, const std::string& name, const std::string& value,
                    const std::string& description = std::string(), DWORD_PTR data = 0)
        : CBCGProp(name, value, description, data), m_maxLength(maxLength)
    {
    }

    BOOL OnEdit(const POINT* point) override;
    // Limits an item's in-place edit to the length (0: any length).
    static void LimitEdit(CWnd* edit, int maxLength);

private:
    int m_maxLength;
};
