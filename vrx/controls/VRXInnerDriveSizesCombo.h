// CVRXInnerDriveSizesCombo: the in-place editor of a size-limit combo's
// manual entry. A popup over the combo with a value field (1125) that takes
// digits only and a unit list (1126); Enter, Escape and a loss of activation
// end it with WM_USER+104 posted to the combo.
#pragma once

#include "platform/ui/Wnd.h"

constexpr UINT WM_SIZE_EDITOR_DONE = WM_USER + 104;
constexpr UINT IDC_SIZE_VALUE = 1125;
constexpr UINT IDC_SIZE_UNIT = 1126;

class CVRXInnerDriveSizesCombo : public CWnd {
public:
    // unitPreset: the fixed unit (0 B, 1 KB, 2 MB, 3 GB), -1 a free choice.
    explicit CVRXInnerDriveSizesCombo(int unitPreset = -1) : m_nUnitPreset(unitPreset) {}

    // Opens the editor over the combo, its value field focused.
    BOOL Open(CWnd* combo);
    // The size parsed at the end (0: none, the size unchanged).
    ULONGLONG GetSize() const { return m_ullSize; }

    // The value as bytes, false when it is empty, not all digits or does
    // not fit 64 bits.
    static bool ParseSize(const std::string& value, int unit, ULONGLONG& size);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void Finish(bool parse);
    static bool PassesKeyFilter(WPARAM key);

    CWnd* m_pCombo = nullptr;
    int m_nUnitPreset;
    ULONGLONG m_ullSize = 0;
    bool m_bActive = false;
    bool m_bHadActivation = false;
};
