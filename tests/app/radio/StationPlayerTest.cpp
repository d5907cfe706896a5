/*
 * Drives StationPlayer against a fake radio object that logs its calls and can be told to fail,
 * and a fake owner that collects errors, recordings and events. AddStation puts a station with its
 * player into the owner's list; tests then start, record or stop it and compare the logged calls.
 * Stream events enter through the static OnStreamInfo and are read back with the owner's Events.
 * The radio factory, the call log and the bandwidth limit and sum are shared by all players, so
 * tests clear, restore or measure them relative to a starting value.
 */
#include "app/radio/FakeStationRadio.h"
#include "app/radio/FakeStationOwner.h"
#include "app/radio/RadioFilterList.h"
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationPlayer.h"
#include "app/radio/StationPlayerOwner.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <thread>

namespace {

class StationPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeStationRadio::Install();
        // The event list is static and would otherwise carry over from the test before.
        FakeStationOwner::s_events.clear();
    }
    // Takes the fake factory out again, so later tests do not get fake radios.
    void TearDown() override { SetStationRadioFactory(nullptr); }

    StationRecord* AddStation(const std::string& title, LONG splitMode = 3, LONG splitSize = 0)
    {
        StationValues v;
        // The number of stations so far makes the URL unique, even where a test gives several
        // stations the same title.
        v.url = "http://radio.example/" + std::to_string(m_owner.GetStationList().GetCount());
        v.title = title;
        v.splitMode = splitMode;
        v.splitSize = splitSize;
        v.blackList = "Ads";
        StationRecord* station = m_owner.GetStationList().AddStation(v, false, false);
        // The station takes over the player: removing the station deletes it, so tests do not
        // delete it themselves.
        station->player = new StationPlayer(station);
        return station;
    }
    static std::vector<std::string> CallsNamed(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& call : FakeStationRadio::Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    static StreamInfoRecord Event(LONG code, DWORD bitrate = 128)
    {
        // The record is static but returned by value, so events already made do not change. Being
        // shared, it suits one thread only; the thread test fills its own records.
        static StreamInfoRecord record{};
        record.event = code;
        record.bitrate = bitrate;
        return record;
    }

    // The owner is built from the environment, so the environment has to be declared first.
    RadioTestEnv m_env;
    FakeStationOwner m_owner{m_env};
};

} // namespace

TEST_F(StationPlayerTest, StartPlayingConfiguresTheRadioObjectInOrder)
{
    StationRecord* station = AddStation("Radio One");
    m_owner.Filter().Replace({{1, 1, "live"}}, true);
    ASSERT_EQ(station->player->StartPlaying(&m_owner), S_OK);
    // The whole order is fixed: callback and version check come before the URL, the splitting and
    // ignore entries near the end, and the track filter entry last. The title "Radio One" serves
    // both as folder name and as default file name.
    EXPECT_EQ(FakeStationRadio::Calls(),
              (std::vector<std::string>{"SetCallback(set)", "CheckFilterVersion(3)", "SetUrl(http://radio.example/0)",
                                        "SetPreceedingSucceedingTime(5,5)", "SetPathForSaving(/music/|Radio One/%1 - %2)",
                                        "SetStreamTitlePattern(%1 - %2)", "SetDefFileName(Radio One)",
                                        "SetClientName(Melodara Audio Studio)", "SetSaveTempCopies(0)",
                                        "SetTrackSplitting(0,0)", "AddIgnoreListEntry(Ads,-1)",
                                        "AddTrackFilterEntry('2',live,1)"}));
    FakeStationRadio::Calls().clear();
    EXPECT_EQ(station->player->StartPlaying(&m_owner), S_OK);
    // A second start reuses the radio object that is already there.
    EXPECT_EQ(FakeStationRadio::Made(), 1);
}

TEST_F(StationPlayerTest, SplitModesGiveTheirSplittingCalls)
{
    // Modes 1 and 2 pass the size on, 0 becomes mode 2 with size 0, and 3 turns splitting to 0. An
    // unknown mode such as 9 makes no splitting call, yet the start succeeds.
    const std::tuple<LONG, LONG, std::vector<std::string>> table[] = {
        {0, 0, {"SetTrackSplitting(2,0)"}},
        {1, 300, {"SetTrackSplitting(1,300)"}},
        {2, 4096, {"SetTrackSplitting(2,4096)"}},
        {3, 0, {"SetTrackSplitting(0,0)"}},
        {9, 0, {}},
    };
    for (const auto& [mode, size, calls] : table) {
        SCOPED_TRACE(mode);
        FakeStationRadio::Calls().clear();
        StationRecord* station = AddStation("S", mode, size);
        ASSERT_EQ(station->player->StartPlaying(&m_owner), S_OK);
        EXPECT_EQ(CallsNamed("SetTrackSplitting"), calls);
        // Every station here has a blacklist, but only mode 3 hands it to the radio.
        EXPECT_EQ(CallsNamed("AddIgnoreListEntry").size(), mode == 3 ? 1u : 0u);
    }
}

TEST_F(StationPlayerTest, OverlapAndOffsetGivePrecedingAndSucceedingTimes)
{
    // Half the overlap, rounded towards zero, less the offset gives the preceding time, and plus
    // the offset the succeeding one. For 7 and -2: 7 / 2 = 3, so 3 + 2 = 5 and 3 - 2 = 1. For -5
    // and 3: -5 / 2 = -2, so -5 and 1.
    const std::tuple<LONG, LONG, const char*> table[] = {
        {10, 0, "SetPreceedingSucceedingTime(5,5)"},
        {7, -2, "SetPreceedingSucceedingTime(5,1)"},
        {-7, 0, "SetPreceedingSucceedingTime(-3,-3)"},
        {-5, 3, "SetPreceedingSucceedingTime(-5,1)"},
    };
    for (const auto& [overlap, offset, call] : table) {
        FakeStationRadio::Calls().clear();
        StationRecord* station = AddStation("S");
        station->player->m_overlap = overlap;
        station->player->m_offset = offset;
        station->player->StartPlaying(&m_owner);
        EXPECT_EQ(CallsNamed("SetPreceedingSucceedingTime"), std::vector<std::string>{call});
    }
}

TEST_F(StationPlayerTest, MakeFileNameTable)
{
    // Square brackets become round ones, characters unfit for file names and dots go, and dashes
    // and blanks are cut from the ends. The result has at most 16 characters, with an accented
    // letter counting as one: "Música clásica d" is 16 long. The default name is used only if
    // asked for and nothing else is left.
    const std::tuple<const char*, bool, const char*> table[] = {
        {"[Jazz] One: Two.", false, "(Jazz) One Two"},
        {"  a/b\\c:d;e*f?g\"h<i>j|k+l,m.n  ", false, "abcdefghijklmn"},
        {"Twenty characters!!!", false, "Twenty character"},
        {"Música clásica de siempre", false, "Música clásica d"},
        {"- Radio -", false, "Radio"},
        {"...", false, ""},
        {"...", true, "Melodara Audio Studio"},
        {"Radio One", true, "Radio One"},
    };
    StationRecord* station = AddStation("");
    for (const auto& [title, useDefault, name] : table) {
        station->player->m_title = title;
        EXPECT_EQ(station->player->MakeFileName(useDefault), name) << title;
    }
    // With this setting off, MakeFileName(true) takes DefaultFileName, trimmed in the same way.
    // MakeFileName(false) still uses the title, "Radio One" from the last table row.
    WriteProfileInt("Settings", "UseStationNameAsFileName", 0);
    WriteProfileString("Settings", "DefaultFileName", "-Grabación-");
    EXPECT_EQ(station->player->MakeFileName(true), "Grabación");
    EXPECT_EQ(station->player->MakeFileName(false), "Radio One");
}

TEST_F(StationPlayerTest, AFailedStartReleasesTheObjectAndARetryBuildsANewOne)
{
    StationRecord* station = AddStation("S");
    // Fails a step in the middle of the configuration, when the radio object already exists and
    // has to be released again.
    FakeStationRadio::Failures()["SetPathForSaving"] = E_FAIL;
    EXPECT_EQ(station->player->Play(&m_owner), E_FAIL);
    EXPECT_EQ(station->player->GetRadio(), nullptr);
    EXPECT_FALSE(station->player->IsPlaying());
    EXPECT_EQ(m_owner.errors, std::vector<UINT>{2296});
    EXPECT_EQ(FakeStationRadio::Alive(), 0);
    // The failure stays set until it is cleared, and the retry would meet it too.
    FakeStationRadio::Failures().clear();
    EXPECT_EQ(station->player->Play(&m_owner), S_OK);
    EXPECT_EQ(FakeStationRadio::Made(), 2);
    EXPECT_TRUE(station->player->IsPlaying());
    EXPECT_EQ(m_owner.GetStationList().GetCurrentPlayer(), station->player);
}

TEST_F(StationPlayerTest, AWrongFilterVersionIsReported)
{
    StationRecord* station = AddStation("S");
    // 1 is not a failure code for an HRESULT, so a check with FAILED would let it pass;
    // StartPlaying refuses it and reports 2406.
    FakeStationRadio::Failures()["CheckFilterVersion"] = 1;
    EXPECT_EQ(station->player->StartPlaying(&m_owner), E_FAIL);
    EXPECT_EQ(m_owner.errors, std::vector<UINT>{2406});
    EXPECT_EQ(station->player->GetRadio(), nullptr);
}

TEST_F(StationPlayerTest, PlayingAnotherStationStopsThePlaybackButNotTheRecording)
{
    StationRecord* first = AddStation("First");
    StationRecord* second = AddStation("Second");
    ASSERT_EQ(first->player->Play(&m_owner), S_OK);
    ASSERT_EQ(first->player->StartRecording(&m_owner, "/music/", "%1\\%2", 0), S_OK);
    EXPECT_EQ(m_owner.recordings, std::vector<StationPlayer*>{first->player});
    // Starting a recording that already runs gives 1.
    EXPECT_EQ(first->player->StartRecording(&m_owner, "/music/", "%1\\%2", 0), 1);
    FakeStationRadio::Calls().clear();
    ASSERT_EQ(second->player->Play(&m_owner), S_OK);
    // The call log is common to all radios, so this shows that the first station is silenced
    // before the second is set up.
    EXPECT_EQ(FakeStationRadio::Calls().front(), "StopPlayback()");
    // The first station still records from its connection, so only its playback may stop.
    EXPECT_EQ(CallsNamed("Disconnect").size(), 0u);
    EXPECT_FALSE(first->player->IsPlaying());
    EXPECT_TRUE(first->player->IsRecording());
    FakeStationRadio::Calls().clear();
    EXPECT_EQ(first->player->StopRecording(), S_OK);
    // With neither playback nor recording left, the connection is closed as well.
    EXPECT_EQ(FakeStationRadio::Calls(), (std::vector<std::string>{"StopRecording()", "Disconnect()"}));
    EXPECT_EQ(first->statusText, "Parado");
}

TEST_F(StationPlayerTest, TimedRecordingCountsDown)
{
    StationRecord* station = AddStation("S");
    // -1 means that no timed recording was started; 0, after the stop below, means that no time is
    // left.
    EXPECT_EQ(station->player->GetRemainingSeconds(), -1);
    ASSERT_EQ(station->player->StartRecording(&m_owner, "/music/", "%1\\%2", 120), S_OK);
    // A second may tick over between the two calls, so 119 is accepted as well as 120.
    EXPECT_GE(station->player->GetRemainingSeconds(), 119);
    EXPECT_LE(station->player->GetRemainingSeconds(), 120);
    station->player->StopRecording();
    EXPECT_EQ(station->player->GetRemainingSeconds(), 0);
}

TEST_F(StationPlayerTest, BandwidthLimitRefusesTheSecondStreamUntilReleased)
{
    StationPlayer::SetBandwidthLimit(128);
    StationRecord* a = AddStation("A");
    StationRecord* b = AddStation("B");
    ASSERT_EQ(a->player->Play(&m_owner), S_OK);
    ASSERT_EQ(b->player->StartRecording(&m_owner, "/music/", "%1", 0), S_OK);
    // The sum is static, so the checks compare with its value at this point.
    LONG before = StationPlayer::GetBandwidthSum();
    StreamInfoRecord connected = Event(1228);
    EXPECT_EQ(StationPlayer::OnStreamInfo(&connected, a->player), 1);
    // The second stream takes the sum past the limit and is refused with -1. Its 128 still counts
    // until ReleaseRadio, hence 256, and the owner gets event 1285 for it in place of 1228.
    EXPECT_EQ(StationPlayer::OnStreamInfo(&connected, b->player), -1);
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), before + 256);
    EXPECT_EQ(m_owner.Events(), (std::vector<LONG>{1228, 1285}));
    b->player->ReleaseRadio();
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), before + 128);
    StreamInfoRecord disconnected = Event(1229);
    StationPlayer::OnStreamInfo(&disconnected, a->player);
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), before);
    // The disconnect event has already taken this stream's 128 off, so the release must not take
    // it off again.
    a->player->ReleaseRadio();
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), before);
    EXPECT_EQ(m_owner.Events(), (std::vector<LONG>{1228, 1285, 1229}));
    // The limit is static too; this raises it so that later tests are not held to 128.
    StationPlayer::SetBandwidthLimit(1000);
}

TEST_F(StationPlayerTest, ThreadsAddingAndTakingOffKeepTheSumExact)
{
    LONG before = StationPlayer::GetBandwidthSum();
    std::vector<StationRecord*> stations;
    for (int i = 0; i < 8; ++i)
        stations.push_back(AddStation("S" + std::to_string(i)));
    std::vector<std::thread> threads;
    // The player is copied into the lambda because the loop variable is gone by the time the
    // thread runs.
    for (StationRecord* station : stations)
        threads.emplace_back([player = station->player] {
            for (int round = 0; round < 2000; ++round) {
                StreamInfoRecord up{};
                up.event = 1228;
                up.bitrate = 64;
                StationPlayer::OnStreamInfo(&up, player);
                // The second event carries no bitrate, so the player has to remember the 64 it
                // added in order to take the same amount off.
                StreamInfoRecord down{};
                down.event = 1229;
                StationPlayer::OnStreamInfo(&down, player);
            }
        });
    for (std::thread& t : threads)
        t.join();
    // 8 threads make 2000 rounds each on the shared sum; a single lost update would leave it off
    // by 64.
    EXPECT_EQ(StationPlayer::GetBandwidthSum(), before);
}

TEST_F(StationPlayerTest, DeletingTheStationDeletesItsPlayer)
{
    StationRecord* station = AddStation("S");
    ASSERT_EQ(station->player->Play(&m_owner), S_OK);
    EXPECT_EQ(FakeStationRadio::Alive(), 1);
    // Removing the station deletes the player, which releases its radio and leaves the list
    // without a current player.
    EXPECT_EQ(m_owner.GetStationList().RemoveStation(station), 1);
    EXPECT_EQ(FakeStationRadio::Alive(), 0);
    EXPECT_EQ(m_owner.GetStationList().GetCurrentPlayer(), nullptr);
}

TEST_F(StationPlayerTest, AnEventOfAGonePlayerNeverReachesTheNextOneAtItsAddress)
{
    StationValues values;
    values.url = "http://radio.example/reused";
    StationRecord* station = m_owner.GetStationList().AddStation(values, false, false);
    // Placement new into one buffer forces both players to the same address, which the heap would
    // give only by chance. station->player stays unset, so the station does not delete them and
    // the test calls the destructors itself.
    alignas(StationPlayer) unsigned char storage[sizeof(StationPlayer)];
    auto* old = new (storage) StationPlayer(station);
    ASSERT_EQ(old->Play(&m_owner), S_OK);
    StreamInfoRecord connected = Event(1228);
    StationPlayer::OnStreamInfo(&connected, old);
    // The event is still waiting for delivery when its player is destroyed, so the address alone
    // cannot tell whose it was.
    old->~StationPlayer();
    auto* next = new (storage) StationPlayer(station);
    ASSERT_EQ(static_cast<void*>(next), static_cast<void*>(old));
    ASSERT_EQ(next->Play(&m_owner), S_OK);
    EXPECT_EQ(m_owner.Events(), std::vector<LONG>{}) << "the old player's event was dropped";
    // An event of the new player does arrive, so the drop above concerns only the old one.
    StreamInfoRecord title = Event(1231);
    StationPlayer::OnStreamInfo(&title, next);
    EXPECT_EQ(m_owner.Events(), std::vector<LONG>{1231});
    next->~StationPlayer();
    // The buffer ends with this test, so the list must not keep a pointer into it.
    m_owner.GetStationList().SetCurrentPlayer(nullptr);
}
