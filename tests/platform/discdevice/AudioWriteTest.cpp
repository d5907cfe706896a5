#include "platform/discdevice/CueBinImage.h"
#include "platform/discdevice/Dravix.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/discdevice/DravixTestDrive.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "platform/win/UnfinishedFiles.h"
#include "support/FailingReads.h"
#include "support/FreshProcess.h"
#include "support/RefusedNotes.h"
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cdio/cdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unistd.h>

using namespace discfixtures;

namespace {

constexpr size_t kSector = 2352;

struct ReadBack {
    std::vector<lsn_t> starts;
    std::vector<std::string> tracks;  // the samples of each track up to the next one
};

ReadBack ReadWithCdio(const std::string& cue) {
    ReadBack back;
    CdIo_t* cd = cdio_open(cue.c_str(), DRIVER_BINCUE);
    if (!cd) return back;
    track_t first = cdio_get_first_track_num(cd), count = cdio_get_num_tracks(cd);
    lsn_t leadout = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK);
    for (track_t t = first; t < first + count; ++t) back.starts.push_back(cdio_get_track_lsn(cd, t));
    for (size_t i = 0; i < back.starts.size(); ++i) {
        lsn_t end = i + 1 < back.starts.size() ? back.starts[i + 1] : leadout;
        std::string samples(size_t(end - back.starts[i]) * kSector, '\0');
        for (lsn_t s = back.starts[i]; s < end; ++s)
            cdio_read_audio_sector(cd, &samples[size_t(s - back.starts[i]) * kSector], s);
        back.tracks.push_back(samples);
    }
    cdio_destroy(cd);
    return back;
}

// The track's own samples, padded with silence to whole sectors.
std::string Padded(std::string samples) {
    samples.resize((samples.size() + kSector - 1) / kSector * kSector, '\0');
    return samples;
}

std::vector<uint8_t> TrackList(const std::vector<std::string>& paths) {
    std::vector<uint8_t> list(DRAVIX_TRACKLIST_SIZE, 0);
    uint32_t n = uint32_t(paths.size());
    std::memcpy(list.data(), &n, 4);
    for (size_t i = 0; i < paths.size(); ++i)
        std::strncpy(reinterpret_cast<char*>(&list[4 + DRAVIX_TRACKLIST_ENTRY * i + DRAVIX_TRACKLIST_PATH]), paths[i].c_str(), 259);
    return list;
}

std::vector<uint8_t> SessionLayout(const std::vector<std::string>& paths, uint32_t pregap) {
    std::vector<uint8_t> layout(DRAVIX_SESSION_SIZE, 0);
    uint32_t n = uint32_t(paths.size());
    std::memcpy(layout.data(), &n, 4);
    for (size_t i = 0; i < paths.size(); ++i) {
        uint8_t* e = &layout[4 + DRAVIX_SESSION_ENTRY * i];
        e[0] = 1;
        uint32_t gap = i ? pregap : 0;
        std::memcpy(e + DRAVIX_SESSION_PREGAP, &gap, 4);
        std::strncpy(reinterpret_cast<char*>(e + DRAVIX_SESSION_PATH), paths[i].c_str(), 259);
    }
    return layout;
}

// A FLAC tone with tags, as a user's files carry them.
bool MakeTaggedTone(const std::string& path, double seconds, const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                          std::to_string(seconds) + " -ac 2";
    for (const auto& [key, value] : tags) command += " -metadata " + Quote(key + "=" + value);
    return Run(command + " " + Quote(path)).status == 0;
}

// The CD-Text cd-info reads from a cue sheet, from its first "CD-TEXT" line on.
std::string CdInfoText(const std::string& cue) {
    std::string all = Run("cd-info --no-header --no-device-info --no-cddb --no-disc-mode --cue-file " +
                          Quote(cue)).output;
    size_t start = all.find("CD-TEXT for Disc");
    if (start == std::string::npos) start = all.find("CD-TEXT for Track");
    if (start == std::string::npos) return "";
    std::string text = all.substr(start, all.find("\n\n", start) - start);
    return text.substr(0, text.find_last_not_of('\n') + 1);
}

// The syncs of files and the names they take, in their order, while it
// lives: "sync disc.bin.tmp-...", "name disc.cue".
class DiskSteps {
public:
    DiskSteps()
        : m_sync(SetSyncCall(&Sync)),
          m_placing(CAtomicFile::SetPlacingCalls({&Rename, CAtomicFile::SystemPlacingCalls().syncFolder})) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_steps.clear();
    }
    ~DiskSteps() {
        SetSyncCall(m_sync);
        CAtomicFile::SetPlacingCalls(m_placing);
    }
    // Whether the file (under its own or its temporary name) was synced
    // before the other took its name.
    bool SyncedBeforeNamed(const std::string& file, const std::string& named) const {
        std::lock_guard<std::mutex> lock(s_mutex);
        bool synced = false;
        for (const std::string& step : s_steps) {
            if (step == "name " + named) return synced;
            synced = synced || step.rfind("sync " + file, 0) == 0;
        }
        return false;
    }
    // Whether the other took its name right after the file, with no sync
    // of anything between: a kill cannot leave the one named without the
    // other in any time that counts.
    bool NamedTogether(const std::string& file, const std::string& other) const {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto named = std::find(s_steps.begin(), s_steps.end(), "name " + file);
        return named != s_steps.end() && named + 1 != s_steps.end() && named[1] == "name " + other;
    }

private:
    static void Note(std::string step) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_steps.push_back(std::move(step));
    }
    static int Sync(int fd) {
        char path[4096] = {};
        ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
        Note("sync " + std::filesystem::path(std::string(path, n > 0 ? size_t(n) : 0)).filename().string());
        return ::fsync(fd);
    }
    static int Rename(const char* from, const char* to) {
        Note("name " + std::filesystem::path(to).filename().string());
        return std::rename(from, to);
    }

    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_steps;
    SyncCall m_sync;
    CAtomicFile::PlacingCalls m_placing;
};

class AudioWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // Lengths that do not fill whole sectors, so the padding shows.
        ASSERT_TRUE(MakeTone(dir.file("one.wav"), 1.5, 440));
        ASSERT_TRUE(MakeTone(dir.file("two.wav"), 0.77, 880));
        ASSERT_TRUE(MakeTone(dir.file("three.wav"), 2.01, 1320));
        paths = {dir.file("one.wav"), dir.file("two.wav"), dir.file("three.wav")};
        for (const std::string& p : paths) samples.push_back(RawSamples(p));
        UseImageDrives("writer:" + dir.file("disc.bin"));
    }
    TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::string> samples;
};

}  // namespace

TEST_F(AudioWrite, DiscAtOnceTrackListReadsBackSampleForSample) {
    TestDrive writer(0);
    auto list = TrackList(paths);
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.tracks.size(), 3u);
    lsn_t expected = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.starts[i], expected) << i;
        EXPECT_EQ(back.tracks[i], Padded(samples[i])) << "track " << i + 1;
        expected += lsn_t(Padded(samples[i]).size() / kSector);
    }
    auto progress = writer.Progress(DRAVIX_EVENT_WRITE_PROGRESS);
    ASSERT_FALSE(progress.empty());
    for (const RecordedEvent& e : progress) EXPECT_LE(e.done, e.total);
    EXPECT_EQ(progress.back().done, progress.back().total);
    DRAVIX_DISC_INFO info = writer.DiscInfo();
    EXPECT_EQ(info.status, DRAVIX_DISC_COMPLETE);
    EXPECT_EQ(info.audioTracks, 3);
}

// Two minutes of audio decode in thousands of small pieces: the write's
// progress reaches the caller in about a hundred steps, rising to the whole.
TEST_F(AudioWrite, ProgressComesInStepsAWindowCanFollow) {
    ASSERT_TRUE(MakeTaggedTone(dir.file("long.flac"), 120, {}));
    TestDrive writer(0);
    auto list = TrackList({dir.file("long.flac")});
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    auto progress = writer.Progress(DRAVIX_EVENT_WRITE_PROGRESS);
    ASSERT_GE(progress.size(), 20u);
    EXPECT_LE(progress.size(), 110u) << "a report for every piece decoded";
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].done, progress[i - 1].done) << i;
    EXPECT_EQ(progress.back().done, progress.back().total);
}

TEST_F(AudioWrite, SessionAtOnceKeepsThePregapsBetweenTracks) {
    TestDrive writer(0);
    auto layout = SessionLayout(paths, 150);
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                               layout.data(), 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.starts.size(), 3u);
    lsn_t one = lsn_t(Padded(samples[0]).size() / kSector), two = lsn_t(Padded(samples[1]).size() / kSector);
    EXPECT_EQ(back.starts[1], one + 150);
    EXPECT_EQ(back.starts[2], one + 150 + two + 150);
    // Each track is followed by the next one's pause of silence.
    EXPECT_EQ(back.tracks[0], Padded(samples[0]) + std::string(150 * kSector, '\0'));
    EXPECT_EQ(back.tracks[2], Padded(samples[2]));
    DRAVIX_TRACK_INFO t2{};
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_GetTrackInfo(writer.h, writer.et, 1024, &writer.se, &writer.fail, 2, &t2), EN_SUCCESS);
    EXPECT_EQ(t2.startAddress, uint32_t(one + 150));
    EXPECT_EQ(t2.index0Address, uint32_t(one));
}

TEST_F(AudioWrite, TrackAtOnceAppendsUntilTheSessionIsClosed) {
    TestDrive writer(0);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                               paths[i].c_str(), 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
        EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_APPENDABLE);
    }
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_CloseSession(writer.h, writer.et, 1024, &writer.se, &writer.fail), EN_SUCCESS);
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_COMPLETE);
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.tracks.size(), 2u);
    EXPECT_EQ(back.tracks[1], Padded(samples[1]));
}

TEST_F(AudioWrite, AFileWithoutAudioFailsWithItsReasonAndLeavesTheDiscBlank) {
    WriteFile(dir.file("text.wav"), "not audio at all");
    TestDrive writer(0);
    auto list = TrackList({paths[0], dir.file("text.wav")});
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_INVALID_INPUT_PARAMETER);
    EXPECT_NE(std::string(writer.et).find("text.wav"), std::string::npos) << writer.et;
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);

    uint32_t size = 1, se = 0;
    char et[1024];
    EXPECT_EQ(Dravix_GetWAVSize(dir.file("text.wav").c_str(), et, 1024, &se, &size), EN_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Dravix_GetWAVSize(paths[0].c_str(), et, 1024, &se, &size), EN_SUCCESS);
    EXPECT_EQ(se, 1u);
    EXPECT_EQ(size, samples[0].size());
}

// A failed write onto a writer leaves what stands beside its disc: a bin
// of the user's where the disc's bin would go, without a cue sheet (the
// disc is blank), is not taken for the disc's.
TEST_F(AudioWrite, AFailedWriteLeavesTheUsersBinBesideTheDisc) {
    UseImageDrives("writer:" + dir.file("disc.img"));
    WriteFile(dir.file("disc.bin"), "the user's own");
    WriteFile(dir.file("text.wav"), "not audio at all");
    TestDrive writer(0);
    auto list = TrackList({paths[0], dir.file("text.wav")});
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_INVALID_INPUT_PARAMETER);
    EXPECT_EQ(ReadWholeFile(dir.file("disc.bin")), "the user's own");
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
}

// A WAV cut inside a sample, as an interrupted copy leaves it, burns what
// it holds (as the converter reads it) in place of failing the burn.
TEST_F(AudioWrite, AWavCutInsideASampleBurnsWhatItHolds) {
    const std::string whole = ReadWholeFile(paths[0]);
    WriteFile(dir.file("cut.wav"), whole.substr(0, whole.size() / 2 | 1));
    TestDrive writer(0);
    auto list = TrackList({dir.file("cut.wav"), paths[1]});
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.tracks.size(), 2u);
    const std::string held = RawSamples(dir.file("cut.wav"));
    ASSERT_GT(held.size(), samples[0].size() / 3);
    EXPECT_EQ(back.tracks[0], Padded(held));
    EXPECT_EQ(back.tracks[1], Padded(samples[1]));
}

// Cuts the file to half its length at the first write progress the drive
// reports, on the thread that writes: while the burn reads it.
void CutAtFirstProgress(TestDrive& writer, const std::string& file, bool& cut) {
    writer.onEvent = [&writer, file, &cut](int event) {
        if (event != DRAVIX_EVENT_WRITE_PROGRESS || cut) return;
        cut = true;
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        writer.onEvent = nullptr;
    };
}

// The names in the folder.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A WAV cut while the burn reads it fails the burn, naming the file (its
// audio would end short of what was measured); the disc stays blank and
// nothing of the run stays beside it.
TEST_F(AudioWrite, AWavCutWhileItIsBurntFailsTheBurnNamingIt) {
    const std::string file = dir.file("long.wav");
    ASSERT_TRUE(MakeTone(file, 20, 440));
    TestDrive writer(0);
    bool cut = false;
    CutAtFirstProgress(writer, file, cut);
    auto list = TrackList({paths[0], file});
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_INVALID_INPUT_PARAMETER)
        << writer.et;
    EXPECT_TRUE(cut) << "no progress while the file was read";
    EXPECT_EQ(std::string(writer.et).rfind(file + ": ", 0), 0u) << writer.et;
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"long.wav", "one.wav", "three.wav", "two.wav"}));
}

// A WAV whose read fails part-way (EIO after its first 500,000 bytes, as on
// a damaged disk) fails the burn, naming the file, where FFmpeg's read
// error ended the track as its end would.
TEST_F(AudioWrite, AWavThatFailsToReadPartWayFailsTheBurnNamingIt) {
    std::string folder;
    if (!WithReadsFailingAfter("500000", folder)) return;
    const std::string file = folder + "/src/damaged.wav";
    std::filesystem::create_directories(folder + "/src");
    ASSERT_TRUE(MakeTone(file, 6, 440));
    UseImageDrives("writer:" + folder + "/disc.bin");
    TestDrive writer(0);
    auto list = TrackList({file});
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_INVALID_INPUT_PARAMETER)
        << writer.et;
    EXPECT_EQ(std::string(writer.et).rfind(file + ": ", 0), 0u) << writer.et;
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_BLANK);
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"src"});
}

// A track-at-once write that fails (its file cut while it is read) leaves
// the disc's earlier tracks as they were, the session open for the next.
TEST_F(AudioWrite, AFailedTrackAtOnceWriteKeepsTheEarlierTracks) {
    const std::string file = dir.file("long.wav");
    ASSERT_TRUE(MakeTone(file, 20, 440));
    TestDrive writer(0);
    auto burn = [&](const std::string& path) {
        return Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                            path.c_str(), 0, 0, 0, 1, 5);
    };
    ASSERT_EQ(burn(paths[0]), EN_SUCCESS) << writer.et;
    const std::string bin = ReadWholeFile(dir.file("disc.bin")), cue = ReadWholeFile(dir.file("disc.cue"));
    bool cut = false;
    CutAtFirstProgress(writer, file, cut);
    EXPECT_EQ(burn(file), EN_INVALID_INPUT_PARAMETER) << writer.et;
    EXPECT_TRUE(cut) << "no progress while the file was read";
    EXPECT_TRUE(ReadWholeFile(dir.file("disc.bin")) == bin) << "the earlier bin changed";
    EXPECT_EQ(ReadWholeFile(dir.file("disc.cue")), cue);
    EXPECT_EQ(writer.DiscInfo().status, DRAVIX_DISC_APPENDABLE);
    ASSERT_EQ(burn(paths[1]), EN_SUCCESS) << writer.et;
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.tracks.size(), 2u);
    // The first track up to the pause before the next.
    const std::string first = Padded(samples[0]);
    EXPECT_TRUE(back.tracks[0].substr(0, first.size()) == first) << "the first track changed";
    EXPECT_EQ(back.tracks[0].find_first_not_of('\0', first.size()), std::string::npos);
    EXPECT_TRUE(back.tracks[1] == Padded(samples[1])) << "the next track is not its file";
}

// An audio burn onto a drive of libburn's (a file drive) whose decoded
// track cannot be noted as unfinished fails before it decodes, saying so,
// and leaves no decoded track in the temporary folder.
TEST_F(AudioWrite, ABurnWhoseDecodedTrackCannotBeNotedFailsAndLeavesNone) {
    RefusedNotes notes;
    TempDir scratch;
    const ScopedEnvironment temporary("TMPDIR", scratch.path());
    UseImageDrives("burner:stdio:" + dir.file("disc.img"));
    TestDrive drive(0);
    ASSERT_EQ(drive.en, EN_SUCCESS) << drive.et;
    notes.Refuse();
    auto list = TrackList({paths[0]});
    EXPECT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(drive.h, drive.et, 1024, &drive.se, &drive.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_SYSTEM_CALL_FAILED);
    EXPECT_NE(std::string(drive.et).find("as unfinished"), std::string::npos) << drive.et;
    EXPECT_EQ(NamesIn(scratch.path()), std::vector<std::string>{}) << "a decoded track stayed";
}

// A track-at-once write killed midway (in a process of its own, at its
// first progress), then the next start's clean-up: the disc keeps its
// earlier track as it was, and nothing of the write stays beside it.
TEST_F(AudioWrite, ATrackAtOnceWriteKilledMidwayLeavesTheEarlierTracks) {
    if (const char* folder = std::getenv("MELODARA_KILLED_APPEND_IN"); folder && std::getenv("MELODARA_KILLED_APPEND")) {
        const std::string at = folder;
        UseImageDrives("writer:" + at + "/disc.bin");
        TestDrive writer(0);
        auto burn = [&](const std::string& path) {
            return Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                                path.c_str(), 0, 0, 0, 1, 5);
        };
        ASSERT_EQ(burn(paths[0]), EN_SUCCESS) << writer.et;
        std::filesystem::copy_file(at + "/disc.bin", at + "/earlier.bin");
        std::filesystem::copy_file(at + "/disc.cue", at + "/earlier.cue");
        writer.onEvent = [](int event) {
            if (event == DRAVIX_EVENT_WRITE_PROGRESS) std::_Exit(0);
        };
        burn(at + "/long.wav");
        ADD_FAILURE() << "the write reported no progress";
        return;
    }
    TempDir state, disc;
    const ScopedEnvironment stateHome("XDG_STATE_HOME", state.path());
    ASSERT_TRUE(MakeTone(disc.file("long.wav"), 20, 440));
    {
        const ScopedEnvironment folder("MELODARA_KILLED_APPEND_IN", disc.path());
        RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), "MELODARA_KILLED_APPEND");
    }
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_TRUE(ReadWholeFile(disc.file("disc.bin")) == ReadWholeFile(disc.file("earlier.bin"))) << "the earlier bin changed";
    EXPECT_EQ(ReadWholeFile(disc.file("disc.cue")), ReadWholeFile(disc.file("earlier.cue")));
    EXPECT_EQ(NamesIn(disc.path()),
              std::vector<std::string>({"disc.bin", "disc.cue", "earlier.bin", "earlier.cue", "long.wav"}));
}

// An audio burn onto a drive of libburn's (a file drive), killed while it
// decodes its track into the temporary folder (in a process of its own, at
// the decoding's first progress), then the next start's clean-up: no
// decoded track stays there.
TEST_F(AudioWrite, ABurnKilledWhileItDecodesLeavesNoDecodedTrack) {
    if (const char* folder = std::getenv("MELODARA_KILLED_DECODE_IN"); folder && std::getenv("MELODARA_KILLED_DECODE")) {
        UseImageDrives("burner:stdio:" + std::string(folder) + "/disc.img");
        TestDrive drive(0);
        ASSERT_EQ(drive.en, EN_SUCCESS) << drive.et;
        drive.onEvent = [](int event) {
            if (event == DRAVIX_EVENT_PROGRESS) std::_Exit(0);
        };
        auto list = TrackList({std::string(folder) + "/long.wav"});
        Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(drive.h, drive.et, 1024, &drive.se, &drive.fail, list.data(), 0,
                                                        0, 0, 0, 1, 5);
        ADD_FAILURE() << "the decoding reported no progress: " << drive.et;
        return;
    }
    TempDir state, scratch, disc;
    const ScopedEnvironment stateHome("XDG_STATE_HOME", state.path());
    ASSERT_TRUE(MakeTone(disc.file("long.wav"), 20, 440));
    {
        const ScopedEnvironment temporary("TMPDIR", scratch.path());
        const ScopedEnvironment folder("MELODARA_KILLED_DECODE_IN", disc.path());
        RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), "MELODARA_KILLED_DECODE");
    }
    CUnfinishedFile::RemoveLeftovers();
    for (const std::string& name : NamesIn(scratch.path()))
        EXPECT_NE(name.rfind("dravix-track-", 0), 0u) << name << " stayed";
}

// An MP3 whose layout changes part-way (stereo, then mono at another rate,
// then layer II at a third; joined as cat joins them) burns as CD audio to
// its end, as long as ffmpeg's own decoding of it.
TEST_F(AudioWrite, AStreamWhoseLayoutChangesBurnsToItsEnd) {
    const std::string file = dir.file("layout-change.mp3");
    const auto make = [&](const std::string& options, const std::string& name) {
        return discfixtures::Run("ffmpeg -loglevel error -y " + options + " " + Quote(dir.file(name))).status == 0;
    };
    ASSERT_TRUE(make("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -ac 2 -c:a libmp3lame", "a.mp3"));
    ASSERT_TRUE(make("-f lavfi -i sine=frequency=660:sample_rate=22050:duration=2 -ac 1 -c:a libmp3lame", "b.mp3"));
    ASSERT_TRUE(make("-f lavfi -i sine=frequency=880:sample_rate=48000:duration=2 -ac 2 -c:a mp2", "c.mp2"));
    WriteFile(file, ReadWholeFile(dir.file("a.mp3")) + ReadWholeFile(dir.file("b.mp3")) +
                        ReadWholeFile(dir.file("c.mp2")));
    TestDrive writer(0);
    auto list = TrackList({file});
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                              list.data(), 0, 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    ReadBack back = ReadWithCdio(dir.file("disc.cue"));
    ASSERT_EQ(back.tracks.size(), 1u);
    const std::string peer = discfixtures::Run("ffmpeg -v quiet -i " + Quote(file) + " -f s16le -ar 44100 -ac 2 -").output;
    EXPECT_NEAR(double(back.tracks[0].size()), double(peer.size()), 44100 * 4 * 0.1);
}

// Places every file as the system does, but the one whose name ends so:
// its rename fails with EIO, or the process ends there, as a kill ends it.
template <bool kKill>
int FailPlacing(const char* from, const char* to, const char* ending) {
    if (!std::string(to).ends_with(ending)) return std::rename(from, to);
    if (kKill) std::_Exit(0);
    errno = EIO;
    return -1;
}

// A cue/bin pair in a folder, saved with the given placing calls.
class PairSave {
public:
    explicit PairSave(const std::string& folder) : bin(folder + "/pair.bin"), cue(folder + "/pair.cue"), m_folder(folder) {}

    int Save(const std::string& track, int (*rename)(const char*, const char*) = std::rename) {
        const CAtomicFile::PlacingCalls before =
            CAtomicFile::SetPlacingCalls({rename, CAtomicFile::SystemPlacingCalls().syncFolder});
        const int en = CueBinImage::Write(bin, cue, {{track}}, false, m_events, m_aborted, m_result);
        CAtomicFile::SetPlacingCalls(before);
        return en;
    }
    // The earlier pair, of the track, and a file of the user's beside it
    // named as the earlier bin could be.
    void MakeEarlier(const std::string& track) {
        ASSERT_EQ(Save(track), EN_SUCCESS) << m_text;
        m_earlierBin = ReadWholeFile(bin);
        m_earlierCue = ReadWholeFile(cue);
        WriteFile(bin + ".earlier", "the user's own");
    }
    // The folder holds the pair, the user's file as it was and the tones:
    // nothing else of the save.
    void ExpectOnlyThePairAndTheUsersFiles() const {
        EXPECT_EQ(NamesIn(m_folder), std::vector<std::string>({"one.wav", "pair.bin", "pair.bin.earlier", "pair.cue",
                                                                "three.wav", "two.wav"}))
            << "something was left beside the pair, or the user's file went";
        EXPECT_EQ(ReadWholeFile(bin + ".earlier"), "the user's own");
    }
    void ExpectTheEarlierPair() const {
        EXPECT_TRUE(ReadWholeFile(bin) == m_earlierBin) << "the earlier bin is gone or changed";
        EXPECT_EQ(ReadWholeFile(cue), m_earlierCue);
    }

    // The last save's error text.
    const char* Text() const { return m_text; }

    const std::string bin, cue;

private:
    std::string m_folder;
    const DravixEvents m_events;
    const std::atomic<bool> m_aborted{false};
    char m_text[512] = {};
    uint32_t m_system = 0;
    DravixResult m_result{m_text, sizeof m_text, &m_system};
    std::string m_earlierBin, m_earlierCue;
};

// A save over an earlier pair leaves the new pair; one whose cue sheet
// cannot take its name fails and keeps the earlier pair whole (its bin is
// not gone while the old cue sheet names it). Neither touches a file of the
// user's beside them.
TEST_F(AudioWrite, ASaveOverAnEarlierPairReplacesItOrKeepsItWholeAndNothingElse) {
    PairSave pair(dir.path());
    pair.MakeEarlier(paths[0]);
    ASSERT_EQ(pair.Save(paths[1]), EN_SUCCESS) << pair.Text();
    EXPECT_TRUE(ReadWholeFile(pair.bin) == Padded(samples[1])) << "the bin is not the new track";
    pair.ExpectOnlyThePairAndTheUsersFiles();

    pair.MakeEarlier(paths[0]);
    EXPECT_NE(pair.Save(paths[1], [](const char* from, const char* to) { return FailPlacing<false>(from, to, ".cue"); }),
              EN_SUCCESS);
    pair.ExpectTheEarlierPair();
    pair.ExpectOnlyThePairAndTheUsersFiles();
}

// The sync of a cue sheet's file refuses the notes first, so that the
// first note the save then writes is the earlier bin's second name.
namespace {

const RefusedNotes* s_refusedAtTheCueSheet = nullptr;
SyncCall s_systemSync = nullptr;
int RefuseNotesAtTheCueSheet(int fd) {
    if (std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string().find(".cue") != std::string::npos)
        s_refusedAtTheCueSheet->Refuse();
    return s_systemSync(fd);
}

}  // namespace

// A save over an earlier pair whose earlier bin cannot be noted under its
// second name fails, saying so, before the new bin takes the name: the
// earlier pair stays whole, and nothing of the save beside it.
TEST_F(AudioWrite, ASaveWhoseEarlierBinCannotBeNotedFailsAndKeepsTheEarlierPair) {
    RefusedNotes notes;
    PairSave pair(dir.path());
    pair.MakeEarlier(paths[0]);
    s_refusedAtTheCueSheet = &notes;
    s_systemSync = SetSyncCall(&RefuseNotesAtTheCueSheet);
    const int en = pair.Save(paths[1]);
    SetSyncCall(s_systemSync);
    EXPECT_EQ(en, EN_SYSTEM_CALL_FAILED);
    EXPECT_NE(std::string(pair.Text()).find("cannot note the earlier " + pair.bin), std::string::npos) << pair.Text();
    pair.ExpectTheEarlierPair();
    pair.ExpectOnlyThePairAndTheUsersFiles();
}

// A save killed while the earlier bin has its second name (as the new bin
// takes its place), and then the next start's clean-up: the earlier pair
// whole, and nothing of the save beside it.
TEST_F(AudioWrite, ASaveKilledOverAnEarlierPairLeavesItAndNothingOfItsOwn) {
    if (const char* folder = std::getenv("MELODARA_KILLED_SAVE_IN"); folder && std::getenv("MELODARA_KILLED_SAVE")) {
        PairSave(folder).Save(paths[1], [](const char* from, const char* to) { return FailPlacing<true>(from, to, ".bin"); });
        ADD_FAILURE() << "the bin was never placed";
        return;
    }
    TempDir state;
    const ScopedEnvironment stateHome("XDG_STATE_HOME", state.path());
    PairSave pair(dir.path());
    pair.MakeEarlier(paths[0]);
    {
        const ScopedEnvironment folder("MELODARA_KILLED_SAVE_IN", dir.path());
        RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), "MELODARA_KILLED_SAVE");
    }
    CUnfinishedFile::RemoveLeftovers();
    pair.ExpectTheEarlierPair();
    pair.ExpectOnlyThePairAndTheUsersFiles();
}

TEST_F(AudioWrite, GrabImageCopiesTheAudioDisc) {
    {
        TestDrive writer(0);
        auto list = TrackList(paths);
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                                  list.data(), 0, 0, 0, 0, 1, 5), EN_SUCCESS);
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_GrabImage(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                     dir.file("copy").c_str(), 3, 0, 0, 1, 0), EN_SUCCESS) << writer.et;
    }
    ReadBack original = ReadWithCdio(dir.file("disc.cue")), copy = ReadWithCdio(dir.file("copy.cue"));
    EXPECT_EQ(copy.starts, original.starts);
    EXPECT_EQ(copy.tracks, original.tracks);
}

TEST_F(AudioWrite, TheFilesTagsBecomeTheDiscsCdText) {
    ASSERT_TRUE(MakeTaggedTone(dir.file("a.flac"), 1.2, {{"title", "Canción \"uno\""}, {"artist", "Grupo"}, {"album", "Álbum"}}));
    ASSERT_TRUE(MakeTaggedTone(dir.file("b.flac"), 0.9, {{"title", "Dos"}, {"artist", "Grupo"}, {"album", "Álbum"}}));
    ASSERT_TRUE(MakeTaggedTone(dir.file("c.flac"), 0.8, {{"title", "Tres"}, {"artist", "Otra"}, {"album", "Álbum"},
                                                         {"album_artist", "Grupo"}}));
    TestDrive writer(0);
    auto layout = SessionLayout({dir.file("a.flac"), dir.file("b.flac"), dir.file("c.flac")}, 150);
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                               layout.data(), 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    EXPECT_EQ(CdInfoText(dir.file("disc.cue")),
              "CD-TEXT for Disc:\n\tTITLE: Álbum\n\tPERFORMER: Grupo\n"
              "CD-TEXT for Track  1:\n\tTITLE: Canción 'uno'\n\tPERFORMER: Grupo\n"
              "CD-TEXT for Track  2:\n\tTITLE: Dos\n\tPERFORMER: Grupo\n"
              "CD-TEXT for Track  3:\n\tTITLE: Tres\n\tPERFORMER: Otra");
}

TEST_F(AudioWrite, TrackAtOnceKeepsTheFirstTracksDiscTextAndAddsEachTracksOwn) {
    ASSERT_TRUE(MakeTaggedTone(dir.file("a.flac"), 1.0, {{"title", "Uno"}, {"artist", "Grupo"}, {"album", "Directo"}}));
    ASSERT_TRUE(MakeTaggedTone(dir.file("b.flac"), 1.0, {{"title", "Dos"}, {"artist", "Otra"}, {"album", "Otro"}}));
    TestDrive writer(0);
    for (const char* name : {"a.flac", "b.flac", "one.wav"})
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                               dir.file(name).c_str(), 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
    EXPECT_EQ(CdInfoText(dir.file("disc.cue")),
              "CD-TEXT for Disc:\n\tTITLE: Directo\n\tPERFORMER: Grupo\n"
              "CD-TEXT for Track  1:\n\tTITLE: Uno\n\tPERFORMER: Grupo\n"
              "CD-TEXT for Track  2:\n\tTITLE: Dos\n\tPERFORMER: Otra\n"
              "CD-TEXT for Track  3:");
}


// The cue sheet names the tracks only once their samples are on the disk:
// those of a new disc and those appended to an open session alike. A new
// bin and its cue sheet take their names together, as does a grabbed copy.
TEST_F(AudioWrite, TheSamplesAreSyncedBeforeTheCueSheetNamesThem) {
    TestDrive writer(0);
    auto list = TrackList({paths[0]});
    for (const char* write : {"a new disc", "a track appended"}) {
        SCOPED_TRACE(write);
        DiskSteps steps;
        ASSERT_EQ(Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                               paths[0].c_str(), 0, 0, 0, 1, 5), EN_SUCCESS) << writer.et;
        EXPECT_TRUE(steps.SyncedBeforeNamed("disc.bin", "disc.cue"));
        EXPECT_TRUE(steps.SyncedBeforeNamed("disc.cue", "disc.cue"));
        if (write == std::string("a new disc")) {
            EXPECT_TRUE(steps.NamedTogether("disc.bin", "disc.cue"));
        }
    }
    EXPECT_EQ(ReadWithCdio(dir.file("disc.cue")).tracks.size(), 2u);
    DiskSteps steps;
    ASSERT_EQ(Dravix_CdvdBurnerGrabber_GrabImage(writer.h, writer.et, 1024, &writer.se, &writer.fail,
                                                 dir.file("copy").c_str(), 3, 0, 0, 1, 0), EN_SUCCESS) << writer.et;
    EXPECT_TRUE(steps.SyncedBeforeNamed("copy.bin", "copy.bin"));
    EXPECT_TRUE(steps.SyncedBeforeNamed("copy.cue", "copy.bin"));
    EXPECT_TRUE(steps.NamedTogether("copy.bin", "copy.cue"));
}
