/*
 * Keeps a list of sources and a document in step. The combo holds each entry's item data in a
 * vector beside the control's strings, so one index must mean the same entry in both. Picking a
 * folder or image entry opens a chooser and puts the chosen path into the entry's text. The data
 * exchange function binds and fills the control at the first load, reads the facts of the current
 * entry at later ones and writes the selection back at a save.
 */
#include "vrx/controls/VRXPhyDriveCombo.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ControlColors.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VRXGetFilenameDlg.h"
#include "vrx/VRXFileTool.h"
#include "vrx/discdevice/Devices.h"

#include <vector>

namespace {

constexpr UINT IDS_USE_HARD_DISK_FOLDER = 30129;
constexpr UINT IDS_SELECT_SOURCE_FOLDER = 30130;
constexpr UINT IDS_SELECT_IMAGE_FILE = 30131;
constexpr UINT IDS_VIDEO_FOLDER_TITLE = 30239;
constexpr UINT kVideoFolderBrowseFlags = 0x55;

// The facts of the selected entry, as a load finds it.
void readSelected(CVRXPhyDriveCombo& combo, CVRXPhyDriveDoc& doc, int index, bool drive)
{
    DWORD data = combo.GetItemData(index);
    combo.SetCurSel(index);
    // This path leaves m_dwSelection alone, because it is taken when that very selection was just
    // found in the list.
    if (!drive) {
        doc.ReadFurtherEntry(data);
        return;
    }
    // A further entry gets here when the fallback takes entry 0 and no drive is listed; the empty
    // name then gives ReadDrive nothing to probe.
    doc.ReadDrive(IsFurtherPhyDriveEntry(data) ? std::string()
                                               : Dravix::theDevices().GetDriveLetter(Dravix::UnpackAddress(data)));
    doc.m_dwSelection = data;
}

// The text of a further entry: its path once one is chosen and selected,
// its prompt otherwise.
std::string furtherEntryText(const CVRXPhyDriveDoc& doc, DWORD data, const std::string& path, UINT prompt)
{
    return doc.m_dwSelection == data && !path.empty() ? path : LoadStringResource(prompt);
}

} // namespace

// Drives go in first, so entry 0, to which a cancelled chooser falls back, is a drive whenever one
// was found. The document is dereferenced here when a folder or image entry is asked for.
void CVRXPhyDriveCombo::Fill(CVRXPhyDriveDoc* doc, int filter, bool hardDiskEntry, bool folderEntry, bool imageEntry)
{
    RegisterControlResources();
    m_pDoc = doc;
    SendMessage(CB_RESETCONTENT);
    m_data.clear();
    std::vector<Dravix::DeviceInfo> drives;
    Dravix::theDevices().GetDevices(drives, filter);
    for (const Dravix::DeviceInfo& drive : drives)
        AddEntry(drive.strDisplayName, Dravix::PackAddress(drive.address));
    if (hardDiskEntry)
        AddEntry(LoadStringResource(IDS_USE_HARD_DISK_FOLDER), kPhyDriveHardDisk);
    if (folderEntry)
        AddEntry(furtherEntryText(*doc, kPhyDriveFolder, doc->m_strFolder, IDS_SELECT_SOURCE_FOLDER), kPhyDriveFolder);
    if (imageEntry)
        AddEntry(furtherEntryText(*doc, kPhyDriveImage, doc->m_strImagePath, IDS_SELECT_IMAGE_FILE), kPhyDriveImage);
}

void CVRXPhyDriveCombo::AddEntry(const std::string& text, DWORD data)
{
    // The new string must land at the end to match push_back, which needs a list that does not
    // sort.
    SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    m_data.push_back(data);
}

// A combo box has no message to change an entry's text, so the entry is deleted and put back at
// the same index. m_data stays valid through this, but deleting the selected entry clears the
// selection, which is why it is restored.
void CVRXPhyDriveCombo::SetText(int index, const std::string& text)
{
    int selected = GetCurSel();
    SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index));
    SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
    if (selected >= 0)
        SetCurSel(selected);
}

int CVRXPhyDriveCombo::GetCurSel() const
{
    int sel = static_cast<int>(SendMessage(CB_GETCURSEL));
    // Also turns down an index beyond m_data, so a result of 0 or more can go straight to
    // GetItemData, which does not check its index.
    return sel >= 0 && sel < GetCount() ? sel : -1;
}

void CVRXPhyDriveCombo::SetCurSel(int index)
{
    SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

std::string CVRXPhyDriveCombo::GetText(int index) const
{
    LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR)
        return {};
    // The length leaves out the terminator that CB_GETLBTEXT writes, so the buffer is one longer
    // and is cut back afterwards.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

int CVRXPhyDriveCombo::Find(DWORD data) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetItemData(i) == data)
            return i;
    return -1;
}

void CVRXPhyDriveCombo::ChooseVideoFolder(int index)
{
    std::string path;
    // ToVideoTsFolder runs after a successful browse and edits path in place: "/films/a/" becomes
    // "/films/a/VIDEO_TS". A cancel or a folder without the structure selects entry 0 and leaves
    // m_strFolder as it was.
    if (!CVRXFileTool::BrowseForFolder(path, LoadStringResource(IDS_VIDEO_FOLDER_TITLE), "", m_pDoc->m_strFolder,
                                       kVideoFolderBrowseFlags, m_hWnd) ||
        !CVRXPhyDriveDoc::ToVideoTsFolder(path)) {
        SetCurSel(0);
        return;
    }
    // One further entry at a time shows a path. The other path stays in the document, where its
    // chooser starts from it next time.
    ResetFurtherEntry(kPhyDriveImage);
    SetText(index, path);
    SetCurSel(index);
    m_pDoc->m_strFolder = path;
}

void CVRXPhyDriveCombo::ChooseImageFile(int index)
{
    CVRXGetFilenameDlg dialog(TRUE, nullptr, m_pDoc->m_strImagePath.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                              m_pDoc->m_strImageFilter.c_str(), GetParent());
    if (dialog.DoModal() != IDOK) {
        SetCurSel(0);
        return;
    }
    ResetFurtherEntry(kPhyDriveFolder);
    SetText(index, dialog.GetPathName());
    SetCurSel(index);
    m_pDoc->m_strImagePath = dialog.GetPathName();
}

void CVRXPhyDriveCombo::ResetFurtherEntry(DWORD data)
{
    int index = Find(data);
    if (index >= 0)
        SetText(index, LoadStringResource(data == kPhyDriveImage ? IDS_SELECT_IMAGE_FILE : IDS_SELECT_SOURCE_FOLDER));
}

BOOL CVRXPhyDriveCombo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the choosers can move the selection without coming
    // back here. The document's m_dwSelection is not touched by a change; a save stores it.
    if (message == OCM__BASE + WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
        int sel = GetCurSel();
        if (sel >= 0 && m_pDoc && GetItemData(sel) == kPhyDriveFolder)
            ChooseVideoFolder(sel);
        else if (sel >= 0 && m_pDoc && GetItemData(sel) == kPhyDriveImage)
            ChooseImageFile(sel);
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void DDX_PhyDriveCombo(CDataExchange* dx, int id, CVRXPhyDriveCombo& combo, CVRXPhyDriveDoc& doc, int filter,
                       bool hardDiskEntry, bool folderEntry, bool imageEntry)
{
    if (dx->m_bSaveAndValidate) {
        int sel = combo.GetCurSel();
        doc.m_dwSelection = sel < 0 ? 0xFFFFFFFFu : combo.GetItemData(sel);
        return;
    }
    if (!combo.IsWindow()) {
        if (!combo.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd))
            throw CNotSupportedException();
        combo.Fill(&doc, filter, hardDiskEntry, folderEntry, imageEntry);
        int index = combo.Find(doc.m_dwSelection);
        if (index >= 0)
            readSelected(combo, doc, index, !IsFurtherPhyDriveEntry(doc.m_dwSelection));
        else if (combo.GetCount() > 0)
            readSelected(combo, doc, 0, true);
        return;
    }
    // Later loads neither refill the list nor look at m_dwSelection: the control's current entry
    // decides what is read, and a control without one is disabled.
    int sel = combo.GetCurSel();
    combo.EnableWindow(sel >= 0);
    if (sel < 0)
        return;
    if (IsFurtherPhyDriveEntry(combo.GetItemData(sel))) {
        doc.ReadFurtherEntry(combo.GetItemData(sel));
        // ReadFurtherEntry sets no sizes, so the size of a drive read earlier would otherwise
        // remain.
        doc.m_ullSize = 0;
        return;
    }
    readSelected(combo, doc, sel, true);
}
