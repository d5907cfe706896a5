/*
 * Keeps the combo box's entries and the vectors of packed addresses and names in step, so that one
 * index serves all three. FillDevices rebuilds them together, on request or after a device event,
 * and looks for the remembered address; a choice made by the user stores that address through
 * OnWndMsg.
 */
#include "vrx/controls/VRXDriveComboBox.h"

#include "platform/ui/ControlColors.h"
#include "vrx/controls/VRXProfileKey.h"
#include "vrx/discdevice/Devices.h"

CVRXDriveComboBox::CVRXDriveComboBox(UINT ownerId, UINT prefixId, CVRXDeviceChangeHandler* handler, int filter)
    : m_nOwnerId(ownerId), m_nPrefixId(prefixId), m_nFilter(filter)
{
    if (handler)
        m_deviceChanges = handler->AddObserver(*this);
}

CVRXDriveComboBox::~CVRXDriveComboBox() = default;

BOOL CVRXDriveComboBox::Create(const RECT& rect, CWnd* parent, UINT id)
{
    // CBS_SORT must stay out: entries have to keep the order in which they were added, or their
    // indexes would no longer match the vectors.
    return CWnd::Create("ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, rect, parent, id);
}

int CVRXDriveComboBox::FillDevices()
{
    SendMessage(CB_RESETCONTENT);
    m_addresses.clear();
    m_names.clear();
    // If the remembered drive is absent, the first one is selected but the stored address is not
    // overwritten, so the drive is chosen again once a refill finds it.
    DWORD remembered = static_cast<DWORD>(CVRXProfileKey::ForControl(this, m_nOwnerId, m_nPrefixId).GetInt(0));
    std::vector<Dravix::DeviceInfo> drives;
    Dravix::theDevices().GetDevices(drives, m_nFilter);
    int selected = 0;
    for (const Dravix::DeviceInfo& drive : drives) {
        DWORD packed = Dravix::PackAddress(drive.address);
        // The size before the push is the index this drive is about to get.
        if (packed == remembered)
            selected = static_cast<int>(m_addresses.size());
        m_addresses.push_back(packed);
        m_names.push_back(drive.strDisplayName);
        SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.strDisplayName.c_str()));
    }
    if (!m_addresses.empty())
        SendMessage(CB_SETCURSEL, static_cast<WPARAM>(selected));
    return static_cast<int>(m_addresses.size());
}

int CVRXDriveComboBox::GetCurSel() const
{
    int sel = static_cast<int>(SendMessage(CB_GETCURSEL));
    return sel >= 0 && sel < GetCount() ? sel : -1;
}

std::string CVRXDriveComboBox::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? m_names[static_cast<std::size_t>(index)] : std::string();
}

void CVRXDriveComboBox::GetSelectedDevice(Dravix::DeviceAddress& address) const
{
    int sel = GetCurSel();
    address = sel < 0 ? Dravix::DeviceAddress{} : Dravix::UnpackAddress(m_addresses[static_cast<std::size_t>(sel)]);
}

void CVRXDriveComboBox::OnDeviceChange(WPARAM event, LPARAM)
{
    // The observer is added in the constructor, so events can come before the window exists.
    if (IsWindow() &&
        (event == DBT_DEVNODES_CHANGED || event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE))
        FillDevices();
}

BOOL CVRXDriveComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // This is the box's own WM_COMMAND, reflected by the parent. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so a refill does not store its own selection.
    if (message == OCM__BASE + WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE) {
        int sel = GetCurSel();
        if (sel >= 0)
            CVRXProfileKey::ForControl(this, m_nOwnerId, m_nPrefixId)
                .SetInt(static_cast<int>(m_addresses[static_cast<std::size_t>(sel)]));
        *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
