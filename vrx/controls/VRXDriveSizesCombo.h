// CVRXDriveSizesCombo: a drop-down list of size limits in bytes from a size
// table of the string resources (media sizes and round sizes), whose last
// entry, "Manual", opens an in-place editor to type a size with a unit.
#pragma once

#include "platform/ui/Wnd.h"
#include "vrx/controls/VRXInnerDriveSizesCombo.h"

#include <memory>
#include <string>
#include <vector>

// The program's size table.
constexpr UINT IDS_DRIVE_SIZES = 2393;

class CVRXDriveSizesCombo : public CWnd {
public:
    CVRXDriveSizesCombo();
    ~CVRXDriveSizesCombo() override;

    // Fills the list from the table at baseId (0: one entry for the
    // current size) and selects the entry of the current size.
    void FillSizes(UINT baseId, ULONGLONG currentSize, bool allowManual);
    // The size of the selected entry in bytes; 0 when none is selected.
    ULONGLONG GetSelectedSize() const;
    // The unit the editor is fixed at (0 B to 3 GB); -1 lets the user choose.
    void SetUnitPreset(int unit) { m_nUnitPreset = unit; }
    // The editor while it is open, else null.
    CVRXInnerDriveSizesCombo* GetEditor() const { return m_pEditor.get(); }

    // "Manual (N unit)" in the largest unit of which the size is a whole
    // multiple; "Manual" for 0.
    static std::string FormatManualSize(ULONGLONG size);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int GetCurSel() const;
    void AddEntry(const std::string& label, ULONGLONG size);
    void OnEditorDone();

    std::unique_ptr<CVRXInnerDriveSizesCombo> m_pEditor;
    int m_nUnitPreset = -1;
    std::vector<ULONGLONG> m_sizes; // one per listed entry
    bool m_bAllowManual = false;
    ULONGLONG m_ullCurrentSize = 0;
    int m_nLastSel = 0;
};
