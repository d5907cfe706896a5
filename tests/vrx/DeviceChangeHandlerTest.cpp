/*
 * Feeds made-up device events to the change handler and made-up property maps to the udev
 * translation, so no real drive is involved. A recording observer turns each notification into a
 * short string, and the tests compare those lists to see which callbacks ran, how often and in
 * what order. Events enter through OnDeviceChange directly, or through Deliver on another thread
 * and then the UI queue. The Subscription that AddObserver returns decides how long an observer is
 * reached, so each handler test holds it in a local variable.
 */
#include "vrx/DeviceChangeHandler.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace {

// Every callback appends one tagged string, so a wrong call, a repeat or a changed order shows in
// a single comparison. One event normally leaves two entries: the raw code first, then the
// specific call.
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

// The LPARAM is the bare address of v, so v has to stay alive for the whole call that receives it.
LPARAM Data(DEV_BROADCAST_VOLUME& v) { return reinterpret_cast<LPARAM>(&v); }

}  // namespace

TEST(DeviceChangeHandler, AMediaArrivalReachesEveryObserverOnce) {
    CVRXDeviceChangeHandler handler;
    Observer a, b;
    Subscription forA = handler.AddObserver(a);
    Subscription forB = handler.AddObserver(b);
    // A second registration still returns a Subscription, but one whose token is not open; the
    // first one stays in force, so a records the event once and not twice.
    Subscription again = handler.AddObserver(a);
    EXPECT_FALSE(again.MakeToken().Open()) << "an observer observing already is not added twice";
    DEV_BROADCAST_VOLUME v = MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVICEARRIVAL, Data(v)), TRUE);
    const std::vector<std::string> expected{"raw" + std::to_string(DBT_DEVICEARRIVAL), "media+/dev/sr0"};
    EXPECT_EQ(a.calls, expected);
    EXPECT_EQ(b.calls, expected);
}

// An observer is reached only while it holds its subscription: a window
// that went without a word to the handler (its subscription went with it)
// hears nothing more, and one observing again after that is heard again.
TEST(DeviceChangeHandler, AnObserverWhoseSubscriptionWentHearsNothingMore) {
    CVRXDeviceChangeHandler handler;
    Observer kept, left;
    Subscription forKept = handler.AddObserver(kept);
    std::optional<Subscription> forLeft = handler.AddObserver(left);
    // Only the subscription is destroyed here. The observer object lives on, so its empty list
    // shows that the handler stopped calling it.
    forLeft.reset();
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_TRUE(left.calls.empty());
    EXPECT_EQ(kept.calls.size(), 2u);

    forLeft = handler.AddObserver(left);
    // Cancel ends the subscription without destroying it. From here kept stays at the two entries
    // of the first event, while left gains its own two.
    forKept.Cancel();
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(left.calls.size(), 2u);
    EXPECT_EQ(kept.calls.size(), 2u);
}

// An observer told of a change may close another's subscription (a form
// that closes a dialog holding a drive box): that one is not told.
TEST(DeviceChangeHandler, AnObserverClosedDuringDispatchIsNotToldAfterwards) {
    CVRXDeviceChangeHandler handler;
    Observer second;
    Subscription forSecond;
    struct Closer : Observer {
        Subscription* other = nullptr;
        // The base version is not called, so no "nodes" entry is recorded; that is why first ends
        // with one entry, the raw one.
        void OnDevNodesChanged() override { other->Cancel(); }
    } first;
    first.other = &forSecond;
    Subscription forFirst = handler.AddObserver(first);
    // The order of adding matters: first must be told before second for the cancel to come in
    // time. As second lacks even a raw entry, first receives both of its calls before second
    // receives any.
    forSecond = handler.AddObserver(second);
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(second.calls.empty());
}

TEST(DeviceChangeHandler, NothingReachesObserversWhileAProgressDialogExists) {
    CVRXDeviceChangeHandler handler;
    Observer o;
    Subscription observing = handler.AddObserver(o);
    bool dialogOpen = true;
    // The handler asks this function anew at each event, so changing the captured flag is enough
    // to open and close the "dialog".
    handler.SetProgressDialogsExist([&] { return dialogOpen; });
    DEV_BROADCAST_VOLUME v = MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVICEARRIVAL, Data(v)), TRUE);
    EXPECT_EQ(handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0), TRUE);
    EXPECT_TRUE(o.calls.empty());
    dialogOpen = false;
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    // Events held back are lost, not replayed: the two entries belong to the last event alone,
    // where a replay would have left six.
    EXPECT_EQ(o.calls.size(), 2u);
}

TEST(DeviceChangeHandler, AnEventDuringDispatchIsDropped) {
    CVRXDeviceChangeHandler handler;
    struct Reentrant : Observer {
        CVRXDeviceChangeHandler* handler = nullptr;
        void OnDevNodesChanged() override {
            Observer::OnDevNodesChanged();
            // Arrives while the outer dispatch is still running. If it were accepted, this
            // override would call itself without end.
            handler->OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
        }
    } o;
    o.handler = &handler;
    Subscription observing = handler.AddObserver(o);
    handler.OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(o.calls, (std::vector<std::string>{"raw7", "nodes"}));
}

// The monitor's thread queues each event for the UI thread. A disc
// inserted while the program shuts down leaves an event queued for a
// handler that is gone by the time the queue drains: it reaches no one.
TEST(DeviceChangeHandler, AQueuedEventReachesObserversOnlyWhileTheHandlerLives) {
    ui::SetUiThread();
    // Drains whatever was queued before, so the counts of 1 below refer to this test's own event.
    ui::DispatchPending();
    Observer o;
    auto handler = std::make_unique<CVRXDeviceChangeHandler>();
    Subscription observing = handler->AddObserver(o);
    const DeviceChangeEvent arrival{DBT_DEVICEARRIVAL, MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA)};
    // The join ensures that the event is already queued when the test goes on, which keeps the
    // result independent of thread timing.
    auto deliverFromMonitor = [&] { std::thread([&] { handler->Deliver(arrival); }).join(); };

    deliverFromMonitor();
    EXPECT_TRUE(o.calls.empty()) << "delivered before the UI thread ran it";
    EXPECT_EQ(ui::DispatchPending(), 1u);
    const std::vector<std::string> delivered{"raw" + std::to_string(DBT_DEVICEARRIVAL), "media+/dev/sr0"};
    EXPECT_EQ(o.calls, delivered);

    deliverFromMonitor();
    handler.reset();
    // The queued item still runs and is counted, but it finds no handler; the subscription here
    // outlives the handler it came from.
    EXPECT_EQ(ui::DispatchPending(), 1u);
    EXPECT_EQ(o.calls, delivered);
}

TEST(UdevDeviceMonitor, TranslatesOpticalDriveEvents) {
    using Props = std::map<std::string, std::string>;
    const Props cdrom{{"ID_CDROM", "1"}, {"DEVNAME", "/dev/sr0"}};
    // DISK_MEDIA_CHANGE makes a "change" a matter of the disc, and ID_CDROM_MEDIA then tells
    // insertion from removal. With neither, a "change" yields no event.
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
        // A fatal check, because the loop below indexes the expected list by the actual count.
        ASSERT_EQ(events.size(), c.events.size()) << c.action;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].event, c.events[i].first);
            // A nodes-changed event names no volume, so the 0 beside it in the table is only a
            // filler and is not compared.
            if (events[i].event != DBT_DEVNODES_CHANGED) {
                EXPECT_EQ(events[i].volume.dbcv_flags, c.events[i].second);
                EXPECT_STREQ(events[i].volume.dbcv_name, "/dev/sr0");
            }
        }
    }
}
