// Follows the block subsystem through a libudev monitor and turns changes of
// optical drives into device-change events (header of DBT_DEVTYP_VOLUME
// naming the drive by its device node).
#pragma once

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Device-change vocabulary beyond platform/ui/Messages.h (Windows values).
namespace dbt {
constexpr WPARAM QUERYCHANGECONFIG = 0x0017, CONFIGCHANGED = 0x0018, CONFIGCHANGECANCELED = 0x0019;
constexpr WPARAM DEVICEQUERYREMOVEFAILED = 0x8002, DEVICEREMOVEPENDING = 0x8003, DEVICETYPESPECIFIC = 0x8005;
constexpr WPARAM CUSTOMEVENT = 0x8006, USERDEFINED = 0xFFFF;
constexpr DWORD DEVTYP_OEM = 0, DEVTYP_VOLUME = 2, DEVTYP_PORT = 3, DEVTYP_DEVICEINTERFACE = 5, DEVTYP_HANDLE = 6;
constexpr WORD DBTF_MEDIA = 1, DBTF_NET = 2;
}  // namespace dbt

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

// A volume event names its drive by device node instead of a letter mask.
struct DEV_BROADCAST_VOLUME {
    DEV_BROADCAST_HDR header;
    WORD dbcv_flags;
    char dbcv_name[260];
};

// Headers of the other device types: a name (port, interface, event) or a value.
struct DEV_BROADCAST_NAMED {
    DEV_BROADCAST_HDR header;
    DWORD value;
    char name[260];
};

struct DeviceChangeEvent {
    WPARAM event;
    DEV_BROADCAST_VOLUME volume;  // for DBT_DEVICEARRIVAL / DBT_DEVICEREMOVECOMPLETE
};

// The events of one udev uevent of the block subsystem (action and properties).
std::vector<DeviceChangeEvent> TranslateUdevEvent(const std::string& action, const std::map<std::string, std::string>& properties);
DEV_BROADCAST_VOLUME MakeVolumeHeader(const std::string& devnode, WORD flags);

class UdevDeviceMonitor {
public:
    using Sink = std::function<void(const DeviceChangeEvent&)>;
    ~UdevDeviceMonitor();
    // False when udev cannot be monitored (no udev in a container): no events then.
    bool Start(Sink sink);
    void Stop();

private:
    void Run(struct udev_monitor* monitor);
    std::thread m_thread;
    int m_stopPipe[2] = {-1, -1};
    struct udev* m_udev = nullptr;
    struct udev_monitor* m_monitor = nullptr;
    Sink m_sink;
};
