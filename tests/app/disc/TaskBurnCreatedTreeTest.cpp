/*
 * Runs TaskBurnCreatedTree under a real task manager against the fake writer, then compares its
 * result, its log and the library calls it made. A test first scripts the drive with Set, builds a
 * task with NewTask, adjusts the task's fields and only then calls RunTask. Message boxes are
 * replaced by Answer, which notes each question and supplies the reply. Tests that loop over rows
 * end each one with NextCase, which discards the finished task and resets the drive, so results
 * must be read before it.
 */
#include "FakeDravix.h"
#include "app/disc/TaskBurnCreatedTree.h"
#include "platform/discdevice/Dravix.h"
#include "platform/ui/Messages.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/StringTable.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <cstring>

using namespace std::chrono;

namespace {

// The fake's address 1:0:0:0 packed into one number, with its first byte on top.
constexpr DWORD kWriter = 0x01000000;
// The sign bit is clear, so SUCCEEDED would accept this value; the tests compare it exactly to
// tell a cancel from a success.
constexpr HRESULT kCancelled = 0x41306;

struct Listener : VRX::ReportingObject {
    void OnEstimatedStep(int seconds) override { estimates.push_back(seconds); }
    void OnProgress(double percent, double sub) override { progress.push_back({percent, sub}); }
    std::vector<int> estimates;
    std::vector<std::pair<double, double>> progress;
};

// The at call is there for its range check: it throws when fewer than four bytes remain. The copy
// through memcpy is needed because the offsets used, such as 11 and 298, are not aligned.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    bytes.at(at + 3);
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Reads up to the first zero byte, so the record must hold a terminated path at that offset.
std::string ReadPath(const std::vector<uint8_t>& bytes, size_t at) {
    return std::string(reinterpret_cast<const char*>(&bytes.at(at)));
}

class BurnTaskTest : public ::testing::Test {
protected:
    // Both boxes are redirected here and restored in TearDown, because the replacements capture
    // this fixture and must not outlive it.
    void SetUp() override {
        ui::SetUiThread();
        ResetFakeDrive();
        VRX::SetTaskMessageBox([this](HWND, const std::string& text, UINT) { return Answer(text); });
        Dravix::SetDiscMessageBox([this](UINT id, UINT) { return Answer(std::to_string(id)); });
    }
    void TearDown() override {
        VRX::SetTaskMessageBox(nullptr);
        Dravix::SetDiscMessageBox(nullptr);
    }
    // Notes the question before answering, so it is already listed while onQuestion runs. Disc
    // questions arrive as their string id, such as "30020", task questions as their full text.
    int Answer(const std::string& question) {
        questions.push_back(question);
        return onQuestion ? onQuestion() : answer;
    }

    // A task on the fake writer with a file tree of these source paths.
    TaskBurnCreatedTree* NewTask(bool audio, const std::vector<std::string>& items) {
        {
            // Held for the assignment alone, since fake library calls made further on lock the
            // same mutex.
            auto lock = LockFakeDrive();
            TheFakeDrive().items = items;
        }
        task = new TaskBurnCreatedTree(Dravix::theDevices());
        task->m_bAudioDisc = audio;
        task->m_nTrackCount = int(items.size());
        task->m_dwTargetDrive = kWriter;
        task->m_nWriteSpeed = 7056;
        task->m_strVolumeName = "VOL";
        task->m_strApplicationText = "APP";
        EXPECT_TRUE(task->m_fileTree.Create(1, 0, 0, 1, false));
        task->AddListener(&listener);
        return task;
    }
    // Hands the task to the manager, which owns it from then on. The state is read after the wait,
    // and the task stays alive until NextCase or the fixture's end.
    HRESULT RunTask() {
        EXPECT_EQ(manager->AddTask(task, 100, "Burn", ""), S_OK);
        EXPECT_EQ(manager->Start(), S_OK);
        EXPECT_EQ(manager->WaitForCompletion(20000), 0);
        return task->GetState();
    }
    // The kind must match exactly, while the text may be just a part of the entry.
    bool Logged(int kind, const std::string& text) const {
        for (const VRX::ReportEntry& e : task->GetLog())
            if (e.nKind == kind && e.text.find(text) != std::string::npos) return true;
        return false;
    }
    bool LoggedId(int kind, UINT id) const { return Logged(kind, LoadStringResource(id)); }
    // The change runs under the drive's lock, so it may only edit the FakeDrive it is given;
    // calling FakeCalls or ResetFakeDrive from it would lock twice.
    static void Set(const std::function<void(FakeDrive&)>& change) {
        auto lock = LockFakeDrive();
        change(TheFakeDrive());
    }
    static std::vector<uint8_t> LastRecord() {
        auto lock = LockFakeDrive();
        return TheFakeDrive().lastRecord;
    }
    // The calls that alter or eject the disc, in the order made. Setup calls such as SendOPC are
    // left out, so an empty list means that the disc was not touched.
    static std::vector<std::string> Writes() {
        return FakeCalls({"Burn", "CloseSession", "Erase", "Eject"});
    }

    // A new manager (deleting the last task), a reset drive and no questions.
    void NextCase() {
        // Replaced before the reset, so that whatever deleting the old task records is wiped with
        // the rest. The member answer keeps its value, so a test that changes it must set it for
        // each row.
        manager = std::make_unique<Dravix::DravixTaskManager>(nullptr, "Burn");
        ResetFakeDrive();
        questions.clear();
        listener.estimates.clear();
        onQuestion = nullptr;
    }

    // Declared before the manager and so destroyed after it, which keeps the listener alive for as
    // long as the manager's task.
    Listener listener;
    std::unique_ptr<Dravix::DravixTaskManager> manager = std::make_unique<Dravix::DravixTaskManager>(nullptr, "Burn");
    TaskBurnCreatedTree* task = nullptr;
    std::vector<std::string> questions;
    int answer = IDOK;
    std::function<int()> onQuestion;
};

const std::vector<std::string> kThree = {"/m/a.wav", "/m/b.mp3", "/m/c.wav"};

// One row: the disc and drive offered to the task, then the calls, log text and result expected.
// The log text is looked for among entries of kind 1 on success and of kind 3 on failure.
struct ModeCase {
    const char* name;
    bool audio;
    int media;
    std::array<uint8_t, 4> modes;  // TAO, SAO, DAO PQ, DAO raw
    int pregap;
    int tracks;
    std::vector<std::string> writes;
    std::string logged;
    HRESULT result;
};

// Covers how the mode is picked. Audio goes disc-at-once only with a pregap of 0 and more than one
// track, so a pregap of 2 or a single track falls to session-at-once. On media 6 audio is refused,
// and data goes track-at-once although all four modes are offered. The track-at-once rows alone
// expect a CloseSession, after one call per audio file or one for the whole data tree.
TEST_F(BurnTaskTest, WriteModeTablePicksTheCallArgumentsAndLogLine) {
    const std::string dao = LoadStringResource(30237), sao = LoadStringResource(30102), tao = LoadStringResource(30103);
    const std::vector<ModeCase> cases = {
        {"audio raw", true, 3, {1, 1, 1, 1}, 0, 3, {"BurnTracksDiscAtOnceRawPW(0,0,0,0,1,5)", "Eject"}, dao + " (RawPW)", 0},
        {"audio PQ", true, 2, {1, 1, 1, 0}, 0, 3, {"BurnTracksDiscAtOncePQ(0,0,0,0,1,5)", "Eject"}, dao + " (PQ)", 0},
        {"audio pregap 2", true, 3, {1, 1, 1, 1}, 2, 3, {"BurnTracksSessionAtOnce(0,0,0,1,5)", "Eject"}, sao, 0},
        {"audio one track", true, 3, {1, 1, 1, 1}, 0, 1, {"BurnTracksSessionAtOnce(0,0,0,1,5)", "Eject"}, sao, 0},
        {"audio tao", true, 3, {1, 0, 0, 0}, 2, 2,
         {"BurnFileTrackAtOnce(/m/a.wav,0,0,0,1,5)", "BurnFileTrackAtOnce(/m/b.mp3,0,0,0,1,5)", "CloseSession", "Eject"}, tao, 0},
        {"audio on a DVD", true, 6, {1, 1, 1, 1}, 0, 3, {}, LoadStringResource(30309), E_FAIL},
        {"data DVD", false, 6, {1, 1, 1, 1}, 2, 3, {"BurnTreeTrackAtOnce(1,0,0,1,5)", "CloseSession", "Eject"}, tao, 0},
        {"data raw", false, 3, {1, 1, 1, 1}, 2, 3, {"BurnTreeDiscAtOnceRawPW(1,0,0,1,5)", "Eject"}, dao + " (RawPW)", 0},
        {"data PQ", false, 2, {1, 1, 1, 0}, 2, 3, {"BurnTreeDiscAtOncePQ(1,0,0,1,5)", "Eject"}, dao + " (PQ)", 0},
        {"data tao", false, 3, {1, 0, 0, 0}, 2, 3, {"BurnTreeTrackAtOnce(1,0,0,1,5)", "CloseSession", "Eject"}, tao, 0},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set([&](FakeDrive& d) {
            d.mediaType = c.media;
            std::copy(c.modes.begin(), c.modes.end(), d.modes);
        });
        // Takes the first tracks of kThree, so a row can ask for at most three.
        std::vector<std::string> items(kThree.begin(), kThree.begin() + c.tracks);
        NewTask(c.audio, items)->m_nPregapSeconds = c.pregap;
        EXPECT_EQ(RunTask(), c.result);
        EXPECT_EQ(Writes(), c.writes);
        EXPECT_TRUE(Logged(c.result == 0 ? 1 : 3, c.logged)) << c.logged;
        // Only data discs need an image laid out; audio tracks are written from their files.
        EXPECT_EQ(FakeCalls({"BuildImage"}).size(), c.audio ? 0u : 1u);
        // Every write ends with the run's tree closed.
        EXPECT_EQ(FakeCalls({"CloseTree"}).size(), 1u);
        NextCase();
    }
}

TEST_F(BurnTaskTest, DataImageGetsTheVolumeNameAndApplicationText) {
    NewTask(false, kThree);
    EXPECT_EQ(RunTask(), 0);
    // The leading 0,1,1 are first level, depth and flag, the depth coming from the fake's default
    // of 1. The application text is passed in both text places.
    EXPECT_EQ(FakeCalls({"BuildImage"}), std::vector<std::string>{"BuildImage(0,1,1,VOL,APP,APP)"});
    EXPECT_TRUE(LoggedId(1, 30235));
    // The drive starts with bupEnabled at 0, yet the line expected reports the protection as on,
    // so it does not merely echo the starting state.
    EXPECT_TRUE(Logged(1, "PDB (Protección contra Desbordamiento de Buffer) activado: Si, Soportado: Si."));
}

// Uses a data disc because an audio run never calls BuildImage.
TEST_F(BurnTaskTest, AFailedImageLayoutFailsTheTask) {
    Set([](FakeDrive& d) { d.failing = {"BuildImage"}; });
    NewTask(false, kThree);
    EXPECT_EQ(RunTask(), E_FAIL);
    EXPECT_TRUE(LoggedId(3, 30061));
    EXPECT_TRUE(Writes().empty());
}

struct StepCase {
    const char* name;
    std::set<std::string> failing;
    HRESULT result;
    std::vector<std::string> writes;
    int kind;            // of the failing call's line, 0 for none
    const char* failure; // the call whose error line is logged
};

// Each row makes the named calls fail and expects the run to stop there, with no Eject after a
// failed write. The exception is SetWriteSpeed, whose failure is made good by SetSpeeds; the run
// fails only when both do. A failed Eject still fails the task although the disc has been written.
// The failed write is logged as kind 3, the other failures as kind 2.
TEST_F(BurnTaskTest, StepCheckEndsTheRunAfterAFailingCall) {
    const std::vector<StepCase> cases = {
        {"underrun protection", {"GetBufferUnderrunProtection"}, E_FAIL, {}, 2, "GetBufferUnderrunProtection"},
        {"set underrun protection", {"SetBufferUnderrunProtection"}, E_FAIL, {}, 2, "SetBufferUnderrunProtection"},
        {"write speed, speeds pass", {"SetWriteSpeed"}, 0, {"BurnTracksSessionAtOnce(0,0,0,1,5)", "Eject"}, 0, ""},
        {"every speed call", {"SetWriteSpeed", "SetSpeeds"}, E_FAIL, {}, 2, "SetSpeeds"},
        {"write modes", {"GetWriteModes"}, E_FAIL, {}, 2, "GetWriteModes"},
        {"write", {"BurnTracksSessionAtOnce"}, E_FAIL, {"BurnTracksSessionAtOnce(0,0,0,1,5)"}, 3, "BurnTracksSessionAtOnce"},
        {"eject", {"Eject"}, E_FAIL, {"BurnTracksSessionAtOnce(0,0,0,1,5)", "Eject"}, 2, "Eject"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set([&](FakeDrive& d) { d.failing = c.failing; });
        NewTask(true, kThree);
        EXPECT_EQ(RunTask(), c.result);
        EXPECT_EQ(Writes(), c.writes);
        if (c.kind) {
            EXPECT_TRUE(Logged(c.kind, std::string("fake failure of ") + c.failure));
        }
        // Picks the one row where the fallback succeeds and checks that SetSpeeds comes second
        // with the same write speed, 7056.
        if (c.failing.count("SetWriteSpeed") && c.result == 0) {
            EXPECT_EQ(FakeCalls({"SetWriteSpeed", "SetSpeeds"}),
                      (std::vector<std::string>{"SetWriteSpeed(7056)", "SetSpeeds(65535,7056)"}));
        }
        NextCase();
    }
}

TEST_F(BurnTaskTest, ACancelBetweenStepsEndsCancelledBeforeTheWrite) {
    // The hook is only stored here. It runs later, outside the drive's lock, so Cancel may call
    // into the library again; testing for SendOPC keeps it from reacting to calls that the cancel
    // causes.
    Set([this](FakeDrive& d) {
        d.onCall = [this](const std::string& name) {
            if (name == "SendOPC") manager->Cancel();
        };
    });
    NewTask(true, kThree);
    EXPECT_EQ(RunTask(), kCancelled);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(BurnTaskTest, AMissingDriveFailsTheTask) {
    // Differs from kWriter in its third byte, an address for which the fake answers EN_NOT_FOUND.
    NewTask(true, kThree)->m_dwTargetDrive = 0x01000500;
    EXPECT_EQ(RunTask(), E_FAIL);
    EXPECT_TRUE(LoggedId(3, 30227));
}

// Calls the static estimate directly, without a drive or a task. The rows include the edges: a
// speed of 0 still gives 120 seconds for media 3, media 2 gives 0, and media 6 takes 533 whether
// the erase is full or quick.
TEST_F(BurnTaskTest, EraseEstimatesFollowTheMediaTable) {
    struct Row { int media; bool full; DWORD speed; int seconds; };
    const Row rows[] = {
        {3, true, 7056, 214}, {3, false, 7056, 120}, {6, true, 5540, 533}, {6, false, 5540, 533},
        {7, true, 5540, 1427}, {8, false, 5540, 120}, {9, true, 5540, 947}, {9, false, 5540, 60},
        {15, true, 8000, 1156}, {15, false, 8000, 120}, {2, true, 7056, 0}, {3, true, 0, 120},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TaskBurnCreatedTree::EraseEstimate(r.media, r.full, r.speed), r.seconds) << r.media << " " << r.full;
}

TEST_F(BurnTaskTest, AnErasableDiscIsErasedQuicklyAfterTheQuestionWithItsEstimate) {
    Set([](FakeDrive& d) { d.discStatus = 2; });
    NewTask(false, kThree);
    EXPECT_EQ(RunTask(), 0);
    EXPECT_EQ(questions, std::vector<std::string>{"30020"});
    // Agrees with the row for media 3, quick, at 7056 in the estimate table above.
    EXPECT_EQ(listener.estimates, std::vector<int>{120});
    EXPECT_TRUE(Logged(1, "Borrando disco en el modo rápido…"));
    // The quick erase sets the fake disc back to blank, after which the write goes ahead as on a
    // new disc.
    EXPECT_EQ(Writes(), (std::vector<std::string>{"Erase(1)", "BurnTreeTrackAtOnce(1,0,0,1,5)", "CloseSession", "Eject"}));
}

TEST_F(BurnTaskTest, ABlankDiscAsksNothingAndErasesNothing) {
    NewTask(false, kThree);
    EXPECT_EQ(RunTask(), 0);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(listener.estimates.empty());
    EXPECT_TRUE(FakeCalls({"Erase"}).empty());
}

// An empty disc is ejected without an erase and still counts as success. Refusing the question
// ends as a cancel, and then the disc is not ejected either.
TEST_F(BurnTaskTest, EraseOnly) {
    struct Row { const char* name; uint8_t status; int answer; HRESULT result; std::vector<std::string> writes; };
    const Row rows[] = {
        {"empty disc", 0, IDOK, 0, {"Eject"}},
        {"written disc", 2, IDOK, 0, {"Erase(1)", "Eject"}},
        {"erase refused", 2, IDCANCEL, kCancelled, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set([&](FakeDrive& d) { d.discStatus = r.status; });
        NewTask(false, {});
        task->m_bEraseOnly = true;
        task->m_nWriteSpeed = -1;
        answer = r.answer;
        EXPECT_EQ(RunTask(), r.result);
        EXPECT_EQ(Writes(), r.writes);
        // An erase needs no write preparation, so neither call may appear.
        EXPECT_TRUE(FakeCalls({"SendOPC", "GetWriteModes"}).empty());
        NextCase();
    }
}

// The erase form's settings: no question, straight to the erase.
TEST_F(BurnTaskTest, EraseOnlySkippingTheBlankCheckErasesWithoutAsking) {
    // Skipping the check drops the question but not every look at the disc: a quick erase of a
    // blank disc makes no Erase call, while a full one does. The log line for the mode is expected
    // in all three rows.
    struct Row { const char* name; uint8_t status; bool quick; std::vector<std::string> writes; };
    const Row rows[] = {
        {"quick, written disc", 2, true, {"Erase(1)", "Eject"}},
        {"quick, blank disc", 0, true, {"Eject"}},
        {"full, blank disc", 0, false, {"Erase(0)", "Eject"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set([&](FakeDrive& d) { d.discStatus = r.status; });
        NewTask(false, {});
        task->m_bEraseOnly = true;
        task->m_bSkipBlankCheck = true;
        task->m_bQuickErase = r.quick;
        EXPECT_EQ(RunTask(), 0);
        EXPECT_TRUE(questions.empty());
        EXPECT_EQ(Writes(), r.writes);
        EXPECT_TRUE(Logged(1, r.quick ? "Borrando disco en el modo rápido…" : "Borrando disco en el modo completo…"));
        NextCase();
    }
}

TEST_F(BurnTaskTest, ADriveWithoutADiscAsksForOneWithItsDriveLine) {
    Set([](FakeDrive& d) {
        // The first readiness test fails and the next succeeds, so exactly one question is asked.
        d.notReadyAnswers = 1;
        d.revision = "";
    });
    NewTask(true, kThree);
    EXPECT_EQ(RunTask(), 0);
    EXPECT_EQ(questions, std::vector<std::string>{"Por favor, insertar un disco vacío en la unidad: Fake Writer"});
    EXPECT_TRUE(Logged(1, "Fake Writer (3-"));
    // Parts are trimmed and empty ones dropped together with their separator, so neither a missing
    // revision nor a missing vendor leaves a stray space.
    EXPECT_EQ(TaskBurnCreatedTree::DriveLine(" A ", "B ", ""), "A B");
    EXPECT_EQ(TaskBurnCreatedTree::DriveLine("", "B", "1.0 "), "B 1.0");
}

// A cancel must end the run while a box is still open, and the late IDOK from that box must not
// revive it: the result stays cancelled, nothing is written and no second question appears.
TEST_F(BurnTaskTest, CancelDuringAQuestionEndsTheRunWhileItAsks) {
    struct Row { const char* name; std::function<void(FakeDrive&)> disc; };
    const Row rows[] = {
        {"insert a disc", [](FakeDrive& d) { d.notReadyAnswers = 100; }},
        {"erase the disc", [](FakeDrive& d) { d.discStatus = 2; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set(r.disc);
        NewTask(true, kThree);
        // The dialog's Cancel while the question is open: the box itself
        // stays open until the run has ended, which the cancel ends while
        // the box waits for its answer.
        bool endedWhileAsking = false;
        // Refers to locals of this loop pass, so NextCase has to clear it before the next row.
        onQuestion = [&] {
            manager->Cancel();
            endedWhileAsking = WaitUntil([&] { return !manager->IsRunning(); }, seconds(60));
            return IDOK;
        };
        EXPECT_EQ(RunTask(), kCancelled);
        EXPECT_TRUE(endedWhileAsking);
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_TRUE(Writes().empty());
        NextCase();
    }
}

TEST_F(BurnTaskTest, ProgressEventsReportTheirPercent) {
    NewTask(true, kThree);
    int64_t total = 1400, done = 350;
    // Feeds the events in by hand, with no run started. The percentage is done over total: 350 of
    // 1400 is 25 and 700 of 1400 is 50.
    task->DispatchEvent(DRAVIX_EVENT_WRITE_PROGRESS, &total, &done);
    done = 700;
    task->DispatchEvent(DRAVIX_EVENT_PROGRESS, &total, &done);
    ASSERT_EQ(listener.progress.size(), 2u);
    EXPECT_DOUBLE_EQ(listener.progress[0].first, 25.0);
    EXPECT_DOUBLE_EQ(listener.progress[1].first, 50.0);
    EXPECT_DOUBLE_EQ(listener.progress[0].second, 0.0);
    // This task was never handed to the manager, so the test has to delete it.
    delete task;
}

TEST_F(BurnTaskTest, TrackRecordsCarryTheTreeOrderPathsAndPregaps) {
    // Offering raw disc-at-once together with a pregap of 0 selects the track list. After NextCase
    // the drive is back to its default modes and the same files go out as a session layout.
    Set([](FakeDrive& d) { d.modes[3] = 1; });
    NewTask(true, kThree)->m_nPregapSeconds = 0;
    ASSERT_EQ(RunTask(), 0);
    std::vector<uint8_t> list = LastRecord();
    // Stops the test on a wrong size, before the offsets below are read.
    ASSERT_EQ(list.size(), size_t(DRAVIX_TRACKLIST_SIZE));
    EXPECT_EQ(Read32(list, 0), 3u);
    // After a 12-byte offset the paths repeat every 278 bytes, at 12, 290 and 568.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ReadPath(list, 12 + 278 * i), kThree[i]);

    NextCase();
    NewTask(true, kThree);
    ASSERT_EQ(RunTask(), 0);
    std::vector<uint8_t> layout = LastRecord();
    ASSERT_EQ(layout.size(), size_t(DRAVIX_SESSION_SIZE));
    EXPECT_EQ(Read32(layout, 0), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layout[4 + 287 * i], 1);
        // The first track carries no pregap and the later ones 150, two seconds at the CD's 75
        // sectors a second. For the second track the field lies at 11 + 287 = 298.
        EXPECT_EQ(Read32(layout, 11 + 287 * i), i == 0 ? 0u : 150u);
        EXPECT_EQ(ReadPath(layout, 19 + 287 * i), kThree[i]);
    }
    // Behind a 4-byte count, 99 records of 287 bytes end at 28417, so these two fields lie past
    // the tracks.
    EXPECT_EQ(layout[28419], 0);
    EXPECT_EQ(Read32(layout, 28420), 0u);
}

// The raw flag chooses which record has to hold the tracks: 1 with no pregap gives the track list,
// 0 with a pregap of 2 the session layout. The long path has 307 characters, over the 259 that
// fit, and comes second, so a good first track must not be written either. The count limits
// differ, which is why 100 tracks fail for a session but 101 are used for the list.
TEST_F(BurnTaskTest, ATrackThatDoesNotFitItsRecordFailsTheTask) {
    struct Row { const char* name; std::vector<std::string> items; uint8_t raw; };
    const std::vector<Row> rows = {
        {"long path, session at once", {"/m/a.wav", "/m/" + std::string(300, 'x') + ".wav"}, 0},
        {"long path, disc at once", {"/m/a.wav", "/m/" + std::string(300, 'x') + ".wav"}, 1},
        {"101 tracks", std::vector<std::string>(101, "/m/a.wav"), 1},
        {"100 tracks, session at once", std::vector<std::string>(100, "/m/a.wav"), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Set([&](FakeDrive& d) { d.modes[3] = r.raw; });
        NewTask(true, r.items)->m_nPregapSeconds = r.raw ? 0 : 2;
        EXPECT_EQ(RunTask(), E_FAIL);
        EXPECT_TRUE(Writes().empty());
        EXPECT_TRUE(Logged(3, "no puede ser abierto"));
        NextCase();
    }
}

}  // namespace
