#include "app/rip/ConvertDvdForm2.h"

#include "app/Aurivo.h"
#include "app/rip/ConvertDvdForm2Items.h"
#include "app/rip/RipNaming.h"
#include "medialib/DSLibSourceType.h"
#include "platform/win/Profile.h"
#include "vrx/VRXFileTool.h"
#include "vrx/discdevice/Devices.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace ripform;

namespace {

constexpr WPARAM kDeviceArrival = 0x8000;
const char* const kRegionMessage = "DVD reading is not possible! The DVD drive regional code setting does not match "
                                   "the regional code of the DVD medium.";

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

void CConvertDvdForm2::OnDestinationChanged()
{
    if (m_running) {
        m_ready = false;
        SetDlgItemText(IDC_DESTINATION, m_destination.c_str());
        m_ready = true;
        return;
    }
    const std::string old = m_destination;
    m_destination = GetDlgItemText(IDC_DESTINATION);
    if (m_destination.empty() || RipIsOnReadOnlyMedium(m_destination)) {
        Ask(LoadStringResource(IDS_RIP_DESTINATION_UNWRITABLE), MB_OK | MB_ICONERROR);
        m_destination = old;
        m_ready = false;
        SetDlgItemText(IDC_DESTINATION, m_destination.c_str());
        m_ready = true;
        m_destinationEdit.BrowseForFolder();
        m_destination = GetDlgItemText(IDC_DESTINATION);
    }
    WriteProfileString(kSection, "Dvd2DstPath", m_destination.c_str());
}

// A drive chosen in the list becomes the source; its name is the device
// node or the image the drive reads.
void CConvertDvdForm2::OnDriveChosen()
{
    const int selection = m_drives.GetCurSel();
    if (selection < 0 || m_running)
        return;
    const DWORD data = m_drives.GetItemData(selection);
    if (IsFurtherPhyDriveEntry(data))
        return;
    SetDlgItemText(IDC_SOURCE, Dravix::theDevices().GetDriveLetter(Dravix::UnpackAddress(data)).c_str());
    LoadSource();
}

void CConvertDvdForm2::LoadSource()
{
    m_sourceText = GetDlgItemText(IDC_SOURCE);
    if (m_running || m_sourceText.empty())
        return;
    m_startWhenLookedUp = false;
    const HRESULT hr = m_sources.LoadSource(m_sourceText);
    if (hr == E_ACCESSDENIED) {
        Ask(kRegionMessage, MB_OK | MB_ICONERROR);
        return;
    }
    if (FAILED(hr)) {
        ClearTree();
        Ask(LoadStringResource(IDS_RIP_CANNOT_LOAD), MB_OK | MB_ICONERROR);
        return;
    }
    if (m_sources.GetCount() == 0) {
        // The list has said why; the tree of the source before goes, so
        // that nothing is ripped against a source that did not load.
        ClearTree();
        return;
    }
    WriteProfileString(kSection, "Dvd2SrcPath", m_sourceText.c_str());
    m_segmentSourcePath = RipSegmentSourcePath(m_sourceText, m_sources.GetAt(0)->sourceKind == SOURCETYPE_DVD);
    ReadDiscLabel();
    BuildTree(*m_sources.GetAt(0));
    Invalidate();
    m_preview.OpenFile(m_sourceText);
    m_preview.SetTitleText("", true);
}

// A drive (a device node or an image it reads) gives its volume label; a
// folder the name of the folder holding the DVD files.
void CConvertDvdForm2::ReadDiscLabel()
{
    if (IsDirectory(m_sourceText)) {
        m_discLabel = RipFolderLabel(m_segmentSourcePath);
        return;
    }
    CVRXPhyDriveDoc doc;
    doc.ReadDrive(m_sourceText);
    m_discLabel = Lower(doc.m_strLabel);
}

void CConvertDvdForm2::OnDeviceChange(WPARAM event, LPARAM /*data*/)
{
    const CAurivoApp* app = GetAurivoApp();
    if (event == kDeviceArrival && !(app && app->m_bDiscJobBusy))
        LoadSource();
}
