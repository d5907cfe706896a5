// CVRXPhyDriveCombo: a source picker. A drop-down list of drives, and on
// request a hard-disk entry, a folder entry and an image entry, bound through dialog data
// exchange (DDX_PhyDriveCombo) to a CVRXPhyDriveDoc that keeps the
// selection and the facts of the selected source.
#pragma once

#include "platform/ui/DataExchange.h"
#include "platform/ui/Wnd.h"
#include "vrx/controls/VRXPhyDriveDoc.h"

#include <string>
#include <vector>

class CVRXPhyDriveCombo : public CWnd {
public:
    // Lists the drives of the drive filter (as Dravix::Devices::GetDevices)
    // and the further entries asked for; the document is remembered.
    void Fill(CVRXPhyDriveDoc* doc, int filter, bool hardDiskEntry, bool folderEntry, bool imageEntry = false);

    int GetCount() const { return static_cast<int>(m_data.size()); }
    int GetCurSel() const;
    void SetCurSel(int index);
    DWORD GetItemData(int index) const { return m_data[static_cast<std::size_t>(index)]; }
    std::string GetText(int index) const;
    // The entry with that item data, -1 when none.
    int Find(DWORD data) const;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void AddEntry(const std::string& text, DWORD data);
    void SetText(int index, const std::string& text);
    void ChooseVideoFolder(int index);
    void ChooseImageFile(int index);
    // The entry of that item data shows its prompt again.
    void ResetFurtherEntry(DWORD data);

    CVRXPhyDriveDoc* m_pDoc = nullptr;
    std::vector<DWORD> m_data;
};

// Binds the dialog's control to the combo at the first load and fills it;
// a load selects the document's selection (else the first entry) and reads
// its facts, a save stores the selected entry's item data (all bits set
// when none). A control that cannot be bound throws CNotSupportedException.
void DDX_PhyDriveCombo(CDataExchange* dx, int id, CVRXPhyDriveCombo& combo, CVRXPhyDriveDoc& doc, int filter,
                       bool hardDiskEntry = false, bool folderEntry = false, bool imageEntry = false);
