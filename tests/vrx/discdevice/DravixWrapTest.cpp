/*
 * Checks the disc wrapper without a drive: event dispatch, small conversions, the byte layout of
 * the track lists and the text of a grabber's last error. Recorder stands at the receiving end of
 * dispatched events and sorts them into vectors, which the tests count after Progress has fed in
 * done and total values. The track list tests read the raw data block by offset, so they pin down
 * the layout as well as the limits. FailedGrabber writes the error fields directly, which lets the
 * formatter be tested without a failing command.
 */
#include "vrx/discdevice/BurnerGrabber.h"
#include "vrx/discdevice/DravixWrap.h"
#include "vrx/discdevice/SessionLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using namespace Dravix;

namespace {

// Event 12 ends up in writes and event 11 in prepares; numbers without a handler of their own land
// in others. An object passed to the constructor becomes the first receiver, so a Recorder can
// record and forward at once.
struct Recorder : CallbackObject {
    explicit Recorder(CallbackObject* initial = nullptr) : CallbackObject(initial) {}
    std::vector<std::pair<int64_t, int64_t>> writes, prepares;
    std::vector<int> others;
    void OnWriteProgress(int64_t done, int64_t total) override { writes.push_back({done, total}); }
    void OnPrepareProgress(int64_t done, int64_t total) override { prepares.push_back({done, total}); }
    void OnOtherEvent(int event, void*, void*) override { others.push_back(event); }
};

// The dispatcher takes total as its first argument and done as its second, the reverse of the
// order in which the handlers receive them.
void Progress(CallbackObject& to, int event, int64_t done, int64_t total) {
    to.DispatchEvent(event, &total, &done);
}

// A grabber whose last error a test sets.
struct FailedGrabber : BurnerGrabber {
    FailedGrabber() : BurnerGrabber(nullptr, nullptr) {}
    // The two length bytes tell the formatter how much of each array to dump, so they are set
    // together with the copied bytes.
    void SetFailure(int en, const char* text, const std::vector<uint8_t>& cdb, const std::vector<uint8_t>& sense) {
        m_nEN = en;
        std::strcpy(m_szET, text);
        m_dwSE = 7;
        m_failure.valid = 1;
        m_failure.cdbLength = uint8_t(cdb.size());
        std::copy(cdb.begin(), cdb.end(), m_failure.cdb);
        m_failure.senseLength = uint8_t(sense.size());
        std::copy(sense.begin(), sense.end(), m_failure.sense);
        m_failure.transportStatus = 1;
        m_failure.targetStatus = 2;
        m_failure.hostAdapterStatus = 3;
    }
};

}  // namespace

TEST(CallbackObject, RatioFilterPassesOnlyChangedRatiosPerEvent) {
    Recorder r;
    Progress(r, 12, 10, 100);
    Progress(r, 12, 20, 200);  // same ratio: filtered
    Progress(r, 11, 20, 200);  // event 11 keeps its own ratio
    Progress(r, 12, 30, 100);
    Progress(r, 12, 0, 0);     // not a number: always passes
    Progress(r, 12, 0, 0);
    // The four writes are 10/100, 30/100 and both 0/0 events. 20/200 equals the stored 0.1 and is
    // dropped, while 0/0 gives NaN, which compares unequal even to itself.
    ASSERT_EQ(r.writes.size(), 4u);
    EXPECT_EQ(r.writes[1], (std::pair<int64_t, int64_t>{30, 100}));
    EXPECT_EQ(r.prepares.size(), 1u);
    r.SetRatioFilter(false);
    Progress(r, 12, 30, 100);
    EXPECT_EQ(r.writes.size(), 5u);
}

TEST(CallbackObject, ReceiversGetEveryEventInOrderAndUnknownEventsKeepTheirNumber) {
    Recorder first, second;
    Recorder source(&first);
    EXPECT_EQ(source.AttachReceiver(&second), S_OK);
    // A receiver may be attached only once; the refused second attempt leaves it with a single
    // entry, as the count of one write per receiver shows below.
    EXPECT_EQ(source.AttachReceiver(&second), E_INVALIDARG);
    Progress(source, 12, 1, 4);
    source.DispatchEvent(29, nullptr, nullptr);
    source.DispatchEvent(1000, nullptr, nullptr);
    // The source is in the list too: its own handlers run besides those of its receivers.
    for (Recorder* r : {&source, &first, &second}) {
        EXPECT_EQ(r->writes.size(), 1u);
        EXPECT_EQ(r->others, (std::vector<int>{29, 1000}));
    }
    EXPECT_EQ(second.DetachReceiver(&first), S_OK);  // empty list: nothing to do
    EXPECT_EQ(source.DetachReceiver(&second), S_OK);
    // The source still holds first here, so a receiver that isn't in the list is an error. Only an
    // empty list turns the same request into S_OK.
    EXPECT_EQ(source.DetachReceiver(&second), E_INVALIDARG);
}

TEST(DravixWrap, ErrorTextsSpeedFactorsAndAddresses) {
    // The text is compared whole, spelling included, so any edit to the library's wording shows up
    // here.
    EXPECT_EQ(ErrorNumberText(0), "EN_SUCCESS: Nothing really happened, operation completed successfuly");
    EXPECT_EQ(ErrorNumberText(21), "21: <unknown EN>");
    EXPECT_EQ(ErrorNumberText(-3), "-3: <unknown EN>");
    // The samples sit on both sides of the changes in factor: 3 and 4, 9 and 10, 14 and 15.
    struct { int media; double factor; } cases[] = {{0, 176.4}, {3, 176.4}, {4, 1385}, {9, 1385}, {10, 176.4},
                                                     {13, 1385}, {14, 1385}, {15, 176.4}, {20, 1385}, {21, 1385}};
    for (auto c : cases) EXPECT_DOUBLE_EQ(GetSpeedFactor(c.media), c.factor) << c.media;
    EXPECT_FALSE(IsAddressSet(DeviceAddress{}));
    DeviceAddress a{1, 2, 3, 4};
    EXPECT_TRUE(IsAddressSet(a));
    // The first member goes into the highest byte and the last into the lowest.
    EXPECT_EQ(PackAddress(a), 0x01020304u);
    EXPECT_EQ(UnpackAddress(0x01020304u), a);
}

TEST(DravixWrap, TrackListHoldsAHundredTracksAndRefusesPathsThatDoNotFit) {
    TrackList list;
    // A path has 260 bytes including its terminating zero, so 259 characters are the longest that
    // fit. A refused path must not use up a slot, hence the count of 0.
    EXPECT_EQ(list.AddTrack(std::string(260, 'p'), true, false), TrackList::PathTooLong);
    EXPECT_EQ(list.AddTrack(std::string(300, 'p'), true, false), TrackList::PathTooLong);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddTrack(std::string(259, 'p'), true, false), 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(list.GetData());
    // The path of the first track starts at byte 12. Its 259 characters fill bytes 12 to 270, the
    // zero is byte 271, and the two flags follow at 276 and 277 in the order of AddTrack's
    // arguments.
    EXPECT_EQ(bytes[12], 'p');
    EXPECT_EQ(bytes[4 + 266], 'p');
    EXPECT_EQ(bytes[4 + 267], 0);  // the path keeps its end
    EXPECT_EQ(bytes[4 + 272], 1);
    EXPECT_EQ(bytes[4 + 273], 0);
    // AddTrack returns the index of the new track, so the first one above got 0 and the last one
    // here gets 99.
    for (int i = 1; i < 100; ++i) ASSERT_EQ(list.AddTrack("t", false, true), i);
    EXPECT_EQ(list.AddTrack("one too many", false, false), TrackList::ListFull);
    EXPECT_EQ(list.GetCount(), 100);
}

TEST(DravixWrap, SessionLayoutHoldsNinetyNineTracksWithTheirPregaps) {
    SessionLayout layout;
    EXPECT_EQ(layout.AddTrack(std::string(260, 'p'), 0), SessionLayout::PathTooLong);
    ASSERT_EQ(layout.AddTrack(std::string(259, 'p'), 0), 0);
    // This pointer is read again after further tracks are added, so the layout has to keep its
    // data in the same place while it grows.
    const uint8_t* bytes = static_cast<const uint8_t*>(layout.GetData());
    // Copying with memcpy allows reads at odd offsets such as 11, where a cast to uint32_t* would
    // break alignment rules.
    auto at32 = [&](size_t offset) { uint32_t v; std::memcpy(&v, bytes + offset, 4); return v; };
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[19], 'p');
    EXPECT_EQ(bytes[19 + 258], 'p');
    EXPECT_EQ(bytes[19 + 259], 0);
    EXPECT_EQ(at32(28420), 2u);  // one track
    ASSERT_EQ(layout.AddTrack("b", 150), 1);
    EXPECT_EQ(at32(11), 0u);
    // Entries start at byte 4 and are 287 bytes apart. The pregap lies 7 bytes into an entry: 4 +
    // 7 = 11 for the first track, 11 + 287 = 298 for the second.
    EXPECT_EQ(at32(11 + 287), 150u);
    EXPECT_EQ(bytes[4 + 287], 1);
    EXPECT_EQ(bytes[28419], 0);
    // The same field held 2 while there was one track; adding the second clears it.
    EXPECT_EQ(at32(28420), 0u);
    for (int i = 2; i < 99; ++i) ASSERT_EQ(layout.AddTrack("t", 150), i);
    EXPECT_EQ(layout.AddTrack("one too many", 150), SessionLayout::LayoutFull);
    EXPECT_EQ(layout.GetCount(), 99);
    EXPECT_EQ(at32(28704), 0u);
    EXPECT_EQ(at32(28708), 0u);
}

TEST(CallbackObject, ReceiversChangingOnOtherThreadsNeverMissTheDispatch) {
    Recorder source, steady;
    // Attached before the other thread starts and never detached, so this receiver is owed every
    // one of the 20000 events whatever happens to its neighbours in the list.
    source.AttachReceiver(&steady);
    source.SetRatioFilter(false);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::vector<std::unique_ptr<Recorder>> others(8);
        for (auto& r : others) r = std::make_unique<Recorder>();
        while (!stop) {
            for (auto& r : others) source.AttachReceiver(r.get());
            for (auto& r : others) source.DetachReceiver(r.get());
        }
    });
    for (int i = 0; i < 20000; ++i) source.DispatchEvent(29, nullptr, nullptr);
    // Set only after the last dispatch. The churning receivers are destroyed when their thread
    // ends, and by then no dispatch can still be calling them.
    stop = true;
    churn.join();
    EXPECT_EQ(steady.others.size(), 20000u);
}

TEST(BurnerGrabber, FormatErrorLineDumpsTheFailedCommand) {
    FailedGrabber g;
    EXPECT_EQ(g.FormatErrorLine(), "");
    // The free function accepts a null grabber and answers with an empty string, as a grabber
    // without an error does.
    EXPECT_EQ(FormatGrabberError(nullptr), "");
    g.SetFailure(EN_SCSI_CDB_FAILED, "medium error", {0x2A, 0, 0x10, 0xFF, 0, 1}, {0x70, 0, 3});
    std::string line = g.FormatErrorLine();
    EXPECT_NE(line.find("EN: 'EN_SCSI_CDB_FAILED: SCSI CDB delivery failed"), std::string::npos) << line;
    EXPECT_NE(line.find("(8) SE: 7 ET: 'medium error'"), std::string::npos) << line;
    EXPECT_NE(line.find(" CDB: TransportStatus:1 TargetStatus:2 HostAdapterStatus:3 CDB-Dump:'2A 00 10 FF 00 01' Sense-Dump:'70 00 03'"),
              std::string::npos) << line;
    // The failure record is still marked valid here. It is the error number that decides whether
    // the CDB part is written.
    g.SetFailure(EN_FAILURE, "x", {1}, {});
    EXPECT_EQ(g.FormatErrorLine().find("CDB:"), std::string::npos);
}

TEST(BurnerGrabber, CallsOnAClosedDriveFailWithEN2) {
    // Built without ever opening a drive: the calls have to fail by return value, and the media
    // type reads as 0.
    BurnerGrabber g(nullptr, nullptr);
    EXPECT_FALSE(g.Erase(1));
    EXPECT_EQ(g.GetEN(), EN_INVALID_INPUT_PARAMETER);
    EXPECT_FALSE(g.TestUnitReady());
    EXPECT_FALSE(g.Abort());
    EXPECT_EQ(g.GetMediaType(), 0);
}
