/*
 * Takes device changes from a udev monitor and passes them to registered observers. The monitor's
 * callback enters Deliver, which posts the event to the UI dispatcher; from there OnDeviceChange
 * traces it, filters it and has Dispatch call each observer. Subscriptions guard both ends:
 * m_delivery covers posted calls that outlive Destroy, and one per observer ends that observer's
 * notifications. Create must run before any event can arrive.
 */
#include "vrx/DeviceChangeHandler.h"

#include "platform/ui/UiDispatcher.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cstdio>

namespace {

// Null means TraceEvent writes nothing for the event. The events it traces without a device header
// are handled there before this is asked.
const char* EventName(WPARAM event) {
    switch (event) {
    case DBT_DEVICEARRIVAL: return "DBT_DEVICEARRIVAL";
    case dbt::DEVICEQUERYREMOVEFAILED: return "DBT_DEVICEQUERYREMOVEFAILED";
    case dbt::DEVICEREMOVEPENDING: return "DBT_DEVICEREMOVEPENDING";
    case DBT_DEVICEREMOVECOMPLETE: return "DBT_DEVICEREMOVECOMPLETE";
    case dbt::DEVICETYPESPECIFIC: return "DBT_DEVICETYPESPECIFIC";
    case dbt::CUSTOMEVENT: return "DBT_CUSTOMEVENT";
    default: return nullptr;
    }
}

// Compares the whole value rather than single bits, so media and net set together come out as an
// unknown flag in hex.
std::string FlagText(WORD flags) {
    if (flags == 0) return "";
    if (flags == dbt::DBTF_MEDIA) return "Media";
    if (flags == dbt::DBTF_NET) return "Net";
    // The longest text is 13 characters, four hex digits of a WORD and the terminator: 18 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "Unknown Flag %x", flags);
    return text;
}

// False for null data too, which is what lets Dispatch read the volume without a check of its own.
bool IsVolume(LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    return header && header->dbch_devicetype == dbt::DEVTYP_VOLUME;
}

}  // namespace

CVRXDeviceChangeHandler::CVRXDeviceChangeHandler() = default;

CVRXDeviceChangeHandler::~CVRXDeviceChangeHandler() {
    Destroy();
}

BOOL CVRXDeviceChangeHandler::Create() {
    // A fresh subscription reopens delivery after an earlier Destroy cancelled it. It must stand
    // before Start, since the callback makes tokens from it.
    m_delivery = Subscription();
    m_monitor = std::make_unique<UdevDeviceMonitor>();
    bool started = m_monitor->Start([this](const DeviceChangeEvent& e) { Deliver(e); });
    // A missing monitor is only traced: Create still returns TRUE, and the handler simply gets no
    // events from udev.
    if (!started) theTrace.Trace(1, "CVRXDeviceChangeHandler::Create(): no udev monitor, device changes are not followed\n");
    return TRUE;
}

void CVRXDeviceChangeHandler::Destroy() {
    // The monitor stops first so that it posts nothing new; the cancel then covers calls already
    // queued, which hold this. A second call, as from the destructor, finds no monitor to stop.
    if (m_monitor) m_monitor->Stop();
    m_monitor.reset();
    m_delivery.Cancel();
}

void CVRXDeviceChangeHandler::Deliver(const DeviceChangeEvent& event) {
    ui::Post([this, delivery = m_delivery.MakeToken(), event] {
        delivery.Run([&] {
            // The LPARAM is the address of this local copy's volume, so observers must not keep it
            // beyond the call.
            DeviceChangeEvent copy = event;
            OnDeviceChange(copy.event, reinterpret_cast<LPARAM>(&copy.volume));
        });
    });
}

Subscription CVRXDeviceChangeHandler::AddObserver(DeviceChangeObserver& observer) {
    // Dropping closed entries first lets an observer whose subscription has ended register again.
    ForgetClosedObservers();
    Subscription subscription;
    // An observer already registered keeps its first subscription, and the caller gets back a
    // cancelled one.
    if (std::any_of(m_observers.begin(), m_observers.end(), [&](const Entry& e) { return e.observer == &observer; }))
        subscription.Cancel();
    else
        m_observers.push_back({&observer, subscription.MakeToken()});
    return subscription;
}

void CVRXDeviceChangeHandler::ForgetClosedObservers() {
    std::erase_if(m_observers, [](const Entry& e) { return !e.subscription.Open(); });
}

void CVRXDeviceChangeHandler::TraceEvent(WPARAM event, const DEV_BROADCAST_HDR* header) const {
    if (!theTrace.IsEnabled(1)) return;
    switch (event) {
    case DBT_DEVNODES_CHANGED: theTrace.Trace(0xFFFFFFFF, "OnDeviceChanged: DBT_DEVNODES_CHANGED\n"); return;
    case dbt::QUERYCHANGECONFIG: theTrace.Trace(0xFFFFFFFF, "OnDeviceChanged: DBT_QUERYCHANGECONFIG\n"); return;
    case dbt::CONFIGCHANGED: theTrace.Trace(0xFFFFFFFF, "OnDeviceChanged: DBT_CONFIGCHANGED\n"); return;
    case dbt::CONFIGCHANGECANCELED: theTrace.Trace(0xFFFFFFFF, "OnDeviceChanged: DBT_CONFIGCHANGECANCELED\n"); return;
    case dbt::USERDEFINED: {
        const auto* named = reinterpret_cast<const DEV_BROADCAST_NAMED*>(header);
        theTrace.Trace(0xFFFFFFFF, "OnDeviceChanged: DBT_USERDEFINED '%s'\n", named ? named->name : "");
        return;
    }
    default: break;
    }
    const char* name = EventName(event);
    // Past this point header is not null, so the cases below can read it as the structure its
    // device type calls for.
    if (!name || !header) return;
    std::string prefix = std::string("OnDeviceChanged: ") + name + ":";
    const auto* named = reinterpret_cast<const DEV_BROADCAST_NAMED*>(header);
    switch (header->dbch_devicetype) {
    case dbt::DEVTYP_OEM: theTrace.Trace(0xFFFFFFFF, "%s OEM '%x'\n", prefix.c_str(), named->value); break;
    case dbt::DEVTYP_VOLUME: {
        const auto* v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
        theTrace.Trace(0xFFFFFFFF, "%s VOLUME %s Drive(s): '%s'\n", prefix.c_str(), FlagText(v->dbcv_flags).c_str(),
                       (std::string(v->dbcv_name) + " ").c_str());
        break;
    }
    case dbt::DEVTYP_PORT: theTrace.Trace(0xFFFFFFFF, "%s PORT '%s'\n", prefix.c_str(), named->name); break;
    case dbt::DEVTYP_DEVICEINTERFACE: theTrace.Trace(0xFFFFFFFF, "%s DEVICEINTERFACE '%s'\n", prefix.c_str(), named->name); break;
    case dbt::DEVTYP_HANDLE: theTrace.Trace(0xFFFFFFFF, "%s HANDLE '%x'\n", prefix.c_str(), named->value); break;
    default: break;
    }
}

// Each observer gets the raw event first and then at most one specific call. Unless the event is
// DBT_DEVNODES_CHANGED, data must point to a volume; OnDeviceChange sees to that.
void CVRXDeviceChangeHandler::Dispatch(DeviceChangeObserver& observer, WPARAM event, LPARAM data) const {
    observer.OnDeviceChange(event, data);
    if (event == DBT_DEVNODES_CHANGED) {
        observer.OnDevNodesChanged();
        return;
    }
    const auto* v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
    // The caller lets only arrival and completed removal through with a volume, so anything but an
    // arrival is a removal here.
    const bool arrival = event == DBT_DEVICEARRIVAL;
    const std::string drive = v->dbcv_name;
    // Flags of 0 mean an ordinary drive. Any other value, including both flags together, gets only
    // the raw call above.
    switch (v->dbcv_flags) {
    case dbt::DBTF_MEDIA: arrival ? observer.OnMediaArrival(drive) : observer.OnMediaRemoval(drive); break;
    case dbt::DBTF_NET: arrival ? observer.OnNetDriveArrival(drive) : observer.OnNetDriveRemoval(drive); break;
    case 0: arrival ? observer.OnDriveArrival(drive) : observer.OnDriveRemoval(drive); break;
    default: break;
    }
}

LRESULT CVRXDeviceChangeHandler::OnDeviceChange(WPARAM event, LPARAM data) {
    // An event that comes in while observers are being told, or while m_dialogsExist reports a
    // dialog, is dropped and not kept for later.
    if (m_bBusy) return TRUE;
    if (m_dialogsExist && m_dialogsExist()) return TRUE;
    m_bBusy = true;
    TraceEvent(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(data));
    // The arrival of a port, for instance, is traced but reaches no observer, as its header is not
    // a volume.
    bool dispatched = event == DBT_DEVNODES_CHANGED ||
                      ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && IsVolume(data));
    if (dispatched) {
        ForgetClosedObservers();
        // An observer may go, or another come, while one is told.
        const std::vector<Entry> observers = m_observers;
        // The copied entries carry their tokens, so Run can still pass over an observer that
        // unsubscribed during the loop. One added meanwhile is first told of the next event.
        for (const Entry& e : observers)
            e.subscription.Run([&] { Dispatch(*e.observer, event, data); });
    }
    m_bBusy = false;
    return TRUE;
}
