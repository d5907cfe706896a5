// CVRXDriveComboBox: a drop-down list of the optical drives that refills
// itself when drives or discs come and go, remembers the drive the user
// chose for each form it is used on (section "MRU", the key of its own
// window with the owner's ids) and hands back the chosen drive's address.
#pragma once

#include "platform/ui/Wnd.h"
#include "platform/win/Subscription.h"
#include "vrx/DeviceChangeHandler.h"
#include "vrx/discdevice/DravixWrap.h"

#include <string>
#include <vector>

class CVRXDriveComboBox : public CWnd, public DeviceChangeObserver {
public:
    // Observes the device-change handler (the application's) while it
    // lives; filter as for Dravix::Devices::GetDevices (0 every drive).
    CVRXDriveComboBox(UINT ownerId, UINT prefixId, CVRXDeviceChangeHandler* handler, int filter = 0);
    ~CVRXDriveComboBox() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Lists the drives and selects the remembered one (else the first);
    // the number of drives listed.
    int FillDevices();
    // The selected drive's address; FF FF FF FF when none is selected.
    void GetSelectedDevice(Dravix::DeviceAddress& address) const;
    int GetCount() const { return static_cast<int>(m_addresses.size()); }
    int GetCurSel() const;
    std::string GetText(int index) const;

    void OnDeviceChange(WPARAM event, LPARAM data) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    UINT m_nOwnerId;
    UINT m_nPrefixId;
    int m_nFilter;
    // The handler's events reach the box while this is held.
    Subscription m_deviceChanges;
    std::vector<DWORD> m_addresses;
    std::vector<std::string> m_names;
};
