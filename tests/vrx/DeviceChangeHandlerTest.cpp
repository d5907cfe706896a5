#include "vrx/DeviceChangeHandler.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

struct Observer : DeviceChangeObserver {
    std::vector<std::string> calls;
    void OnMediaArrival(const std::string& d) override { calls.push_back("media+" + d); }
    void OnMediaRemoval(const std::string& d) override { calls.push_back("media-" + d); }
    void OnDriveArrival(const std::string& d) override { calls.push_back("drive+" + d); }
    void OnDriveRemoval(const std::string& d) override { calls.push_back("drive-" + d); }
    void OnNetDriveArrival(const std::string& d) override { calls.push_back("net+" + d); }
    void OnDevNodesChanged() override { calls.push_back("nodes"); }
    void OnDeviceChange(WPARAM event, LPARAM) override { calls.push_back("raw" + std::to_string(event)); }
};

LPARAM Data(DEV_BROADCAST_VOLUME& v) { return reinterpret_cast<LPARAM>(&v); }

}  // namespace

TEST(DeviceChangeHandler, AMediaArrivalReachesEveryObserverOnce) {
    CVRXDeviceChangeHandler handler;
    Observer a, b;
    EXPECT_EQ(handler.AddObserver(&a), S_OK);
    EXPECT_EQ(handler.AddObserver(&b), S_OK);
    EXPECT_EQ(handler.AddObserver(&a), E_INVALIDARG);
    DEV_BROADCAST_VOLUME v = MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVICEARRIVAL, Data(v)), TRUE);
    const std::vector<std::string> expected{"raw" + std::to_string(DBT_DEVICEARRIVAL), "media+/dev/sr0"};
    EXPECT_EQ(a.calls, expected);
    EXPECT_EQ(b.calls, expected);
    EXPECT_EQ(handler.RemoveObserver(&b), S_OK);
    EXPECT_EQ(handler.RemoveObserver(&b), E_INVALIDARG);
}

TEST(DeviceChangeHandler, EventsAreSortedByKindAndFlags) {
    struct Case {
        WPARAM event;
        DWORD type;
        WORD flags;
        std::vector<std::string> calls;
    } cases[] = {
        {DBT_DEVICEREMOVECOMPLETE, dbt::DEVTYP_VOLUME, dbt::DBTF_MEDIA, {"raw32772", "media-/dev/sr1"}},
        {DBT_DEVICEARRIVAL, dbt::DEVTYP_VOLUME, 0, {"raw32768", "drive+/dev/sr1"}},
        {DBT_DEVICEREMOVECOMPLETE, dbt::DEVTYP_VOLUME, 0, {"raw32772", "drive-/dev/sr1"}},
        {DBT_DEVICEARRIVAL, dbt::DEVTYP_VOLUME, dbt::DBTF_NET, {"raw32768", "net+/dev/sr1"}},
        {DBT_DEVICEARRIVAL, dbt::DEVTYP_VOLUME, 7, {"raw32768"}},
        {DBT_DEVNODES_CHANGED, dbt::DEVTYP_VOLUME, 0, {"raw7", "nodes"}},
        {DBT_DEVICEARRIVAL, dbt::DEVTYP_DEVICEINTERFACE, 0, {}},
        {dbt::DEVICEREMOVEPENDING, dbt::DEVTYP_VOLUME, 0, {}},
    };
    for (const Case& c : cases) {
        CVRXDeviceChangeHandler handler;
        Observer o;
        handler.AddObserver(&o);
        DEV_BROADCAST_VOLUME v = MakeVolumeHeader("/dev/sr1", c.flags);
        v.header.dbch_devicetype = c.type;
        handler.OnDeviceChange(c.event, Data(v));
        EXPECT_EQ(o.calls, c.calls) << c.event << " " << c.type << " " << c.flags;
    }
}

TEST(DeviceChangeHandler, NothingReachesObserversWhileAProgressDialogExists) {
    CVRXDeviceChangeHandler handler;
    Observer o;
    handler.AddObserver(&o);
    bool dialogOpen = true;
    handler.SetProgressDialogsExist([&] { return dialogOpen; });
    DEV_BROADCAST_VOLUME v = MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVICEARRIVAL, Data(v)), TRUE);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0), TRUE);
    EXPECT_TRUE(o.calls.empty());
    dialogOpen = false;
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(o.calls.size(), 2u);
}

TEST(DeviceChangeHandler, AnEventDuringDispatchIsDropped) {
    CVRXDeviceChangeHandler handler;
    struct Reentrant : Observer {
        CVRXDeviceChangeHandler* handler = nullptr;
        void OnDevNodesChanged() override {
            Observer::OnDevNodesChanged();
            handler->OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
        }
    } o;
    o.handler = &handler;
    handler.AddObserver(&o);
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(o.calls, (std::vector<std::string>{"raw7", "nodes"}));
}

// The monitor's thread queues each event for the UI thread. A disc
// inserted while the program shuts down leaves an event queued for a
// handler that is gone by the time the queue drains: it reaches no one.
TEST(DeviceChangeHandler, AQueuedEventReachesObserversOnlyWhileTheHandlerLives) {
    ui::SetUiThread();
    ui::DispatchPending();
    Observer o;
    auto handler = std::make_unique<CVRXDeviceChangeHandler>();
    handler->AddObserver(&o);
    const DeviceChangeEvent arrival{DBT_DEVICEARRIVAL, MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA)};
    auto deliverFromMonitor = [&] { std::thread([&] { handler->Deliver(arrival); }).join(); };

    deliverFromMonitor();
    EXPECT_TRUE(o.calls.empty()) << "delivered before the UI thread ran it";
    EXPECT_EQ(ui::DispatchPending(), 1u);
    const std::vector<std::string> delivered{"raw" + std::to_string(DBT_DEVICEARRIVAL), "media+/dev/sr0"};
    EXPECT_EQ(o.calls, delivered);

    deliverFromMonitor();
    handler.reset();
    EXPECT_EQ(ui::DispatchPending(), 1u);
    EXPECT_EQ(o.calls, delivered);
}

TEST(UdevDeviceMonitor, TranslatesOpticalDriveEvents) {
    using Props = std::map<std::string, std::string>;
    const Props cdrom{{"ID_CDROM", "1"}, {"DEVNAME", "/dev/sr0"}};
    Props inserted = cdrom, removed = cdrom;
    inserted["DISK_MEDIA_CHANGE"] = "1";
    inserted["ID_CDROM_MEDIA"] = "1";
    removed["DISK_MEDIA_CHANGE"] = "1";
    struct Case {
        std::string action;
        Props props;
        std::vector<std::pair<WPARAM, WORD>> events;
    } cases[] = {
        {"change", inserted, {{DBT_DEVICEARRIVAL, dbt::DBTF_MEDIA}}},
        {"change", removed, {{DBT_DEVICEREMOVECOMPLETE, dbt::DBTF_MEDIA}}},
        {"add", cdrom, {{DBT_DEVICEARRIVAL, 0}, {DBT_DEVNODES_CHANGED, 0}}},
        {"remove", cdrom, {{DBT_DEVICEREMOVECOMPLETE, 0}, {DBT_DEVNODES_CHANGED, 0}}},
        {"change", cdrom, {}},
        {"add", Props{{"DEVNAME", "/dev/sda"}}, {}},
    };
    for (const Case& c : cases) {
        auto events = TranslateUdevEvent(c.action, c.props);
        ASSERT_EQ(events.size(), c.events.size()) << c.action;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].event, c.events[i].first);
            if (events[i].event != DBT_DEVNODES_CHANGED) {
                EXPECT_EQ(events[i].volume.dbcv_flags, c.events[i].second);
                EXPECT_STREQ(events[i].volume.dbcv_name, "/dev/sr0");
            }
        }
    }
}
