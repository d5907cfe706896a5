// The notes of unfinished files and the start's clean-up. A killed run is a
// child process that makes its files and notes and ends at once, with no
// clean-up of its own (as SIGKILL ends a run): what it made goes at the
// next start (a temporary file, a file of the temporary folder, the empty
// folders made for its files), and its recordings are finished and named.
// The clean-up's reach: nothing else is touched, whatever lies at or
// beside the noted paths by then (a user's file named like a temporary
// file, the target, a file copied onto a noted path, a symlink, a planted
// note), and the notes of a run that lives (seen under another process id,
// as from another pid namespace) or of another host stay.
#include "platform/win/AtomicFile.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ResultFile.h"
#include "platform/win/UnfinishedFiles.h"

#include "support/FailingSync.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the work in a child process that ends right after it, leaving its
// files and notes as a killed run does.
template <typename Work>
void InAKilledRun(Work work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run failed";
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A temporary file the killed run writes into: opened, a few bytes in, its
// path kept in a file for the test.
void WriteNoted(const std::string& target, const std::string& pathFile)
{
    auto* file = new CAtomicFile; // never closed: the run is killed
    if (FAILED(file->OpenNoted(target)) || !file->Write("half", 4))
        ::_exit(1);
    std::ofstream(pathFile) << file->TempPath();
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Notes()
{
    std::vector<std::string> notes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CUnfinishedFile::Folder(), ec))
        notes.push_back(entry.path().string());
    return notes;
}

class UnfinishedFiles : public ::testing::Test {
protected:
    void TearDown() override { CUnfinishedFile::SetRecordingFinisher(nullptr); }

    TempDir dir;
    ScopedEnvironment state{"XDG_STATE_HOME", dir.file("state")};
};

TEST_F(UnfinishedFiles, WhatAKilledRunMadeGoesAtTheNextStartAndARunningOnesStays)
{
    const std::string track = dir.file("01-Pista.mp3"), scratch = dir.file("CTT1.pls");
    InAKilledRun([&] {
        WriteNoted(track, dir.file("temp"));
        // A file of the temporary folder, and the folders made for a result.
        std::ofstream{scratch};
        (new CUnfinishedFile)->Note(scratch);
        (new CMadeFolders)->Make(dir.file("Artista/Álbum"));
    });
    const std::string killedTemp = Read(dir.file("temp"));
    ASSERT_TRUE(fs::exists(killedTemp));
    ASSERT_TRUE(fs::is_directory(dir.file("Artista/Álbum")));

    CAtomicFile running;
    ASSERT_EQ(running.OpenNoted(dir.file("02-Otra.mp3")), S_OK);
    CMadeFolders runningFolders;
    ASSERT_TRUE(runningFolders.Make(dir.file("Otro/Disco")));
    CUnfinishedFile::RemoveLeftovers();

    EXPECT_FALSE(fs::exists(killedTemp)) << "the killed run's temporary file stayed";
    EXPECT_FALSE(fs::exists(scratch)) << "the killed run's scratch file stayed";
    EXPECT_FALSE(fs::exists(dir.file("Artista"))) << "the folders made for its file stayed";
    EXPECT_FALSE(fs::exists(track));
    EXPECT_TRUE(fs::exists(running.TempPath())) << "a running writer's file went";
    EXPECT_TRUE(fs::is_directory(dir.file("Otro/Disco"))) << "a running job's folder went";
    // The running writer finishes as ever; its notes go with it, and its
    // folders once it ends, the empty ones with them.
    ASSERT_TRUE(running.Write("whole", 5));
    EXPECT_EQ(running.Commit(), S_OK);
    EXPECT_EQ(Read(dir.file("02-Otra.mp3")), "whole");
    runningFolders.Release();
    EXPECT_FALSE(fs::exists(dir.file("Otro")));
    EXPECT_EQ(Notes(), std::vector<std::string>{}) << "notes outlived their files";
}

// The clean-up's reach: only what the killed run made, as it made it.
TEST_F(UnfinishedFiles, TheCleanUpTouchesNothingButWhatTheKilledRunMade)
{
    const std::string docs = dir.file("Docs"), notes = dir.file("Docs/notes.txt");
    fs::create_directories(docs);
    std::ofstream(notes) << "the user's notes";
    InAKilledRun([&] {
        WriteNoted(dir.file("01.mp3"), dir.file("temp1"));
        WriteNoted(dir.file("02.mp3"), dir.file("temp2"));
        WriteNoted(dir.file("03.mp3"), dir.file("temp3"));
        std::ofstream{dir.file("CTT1.pls")};
        (new CUnfinishedFile)->Note(dir.file("CTT1.pls"));
        (new CMadeFolders)->Make(dir.file("Vacía"));
        (new CMadeFolders)->Make(dir.file("Llena"));
    });
    const std::string temp1 = Read(dir.file("temp1")), temp2 = Read(dir.file("temp2")),
                      temp3 = Read(dir.file("temp3"));
    // What the user does before the next start: a finished file under the
    // target's name, files named like temporary files beside it, a file
    // copied onto a noted path, a symlink put at one, a file of the user's
    // where a scratch file was, a file in a folder the run made.
    std::ofstream(dir.file("01.mp3")) << "the user's finished file";
    const std::vector<std::string> lookalikes = {"01.mp3.tmp-backup", "01.mp3.tmp-v2save", "01.mp3.tmp-abcdef"};
    for (const std::string& name : lookalikes)
        std::ofstream(dir.file(name)) << "the user's " << name;
    fs::remove(temp2);
    std::ofstream(temp2) << "copied by the user";
    fs::remove(temp3);
    fs::create_symlink(notes, temp3);
    fs::remove(dir.file("CTT1.pls"));
    std::ofstream(dir.file("CTT1.pls")) << "the user's playlist";
    std::ofstream(dir.file("Llena/mía.txt")) << "the user's";
    // Notes planted in the folder: the old kind, naming a path; the new
    // kind naming the user's file without its identity.
    const std::string folder = CUnfinishedFile::Folder();
    std::ofstream(folder + std::to_string(EndedProcess()) + ".1") << "S" << notes << "\n";
    std::ofstream(folder + std::to_string(EndedProcess()) + ".plantado")
        << "melodara-unfinished 1\nhost x\nboot y\nkind file\npath " << notes << "\nid 1 2\nend\n";

    CUnfinishedFile::RemoveLeftovers();

    EXPECT_FALSE(fs::exists(temp1)) << "the killed run's own temporary file stayed";
    EXPECT_FALSE(fs::exists(dir.file("Vacía"))) << "the empty folder it made stayed";
    EXPECT_EQ(Read(dir.file("01.mp3")), "the user's finished file") << "the target was touched";
    for (const std::string& name : lookalikes)
        EXPECT_EQ(Read(dir.file(name)), "the user's " + name) << name;
    EXPECT_EQ(Read(temp2), "copied by the user");
    EXPECT_TRUE(fs::is_symlink(temp3)) << "the symlink went";
    EXPECT_EQ(Read(notes), "the user's notes") << "a file a note's symlink points at was touched";
    EXPECT_EQ(Read(dir.file("CTT1.pls")), "the user's playlist");
    EXPECT_EQ(Read(dir.file("Llena/mía.txt")), "the user's");
    EXPECT_EQ(Notes().size(), 1u) << "the notes of a killed run stayed, but for the one of another host";
}

// A run seen under a process id that does not run here (another pid
// namespace, or the id's process ended and the run lives on) keeps its
// files while it holds its notes; a note of another host stays.
TEST_F(UnfinishedFiles, TheNotesOfARunThatLivesOrOfAnotherHostStay)
{
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t live = ::fork();
    if (live == 0) {
        ::close(go[1]);
        WriteNoted(dir.file("vivo.mp3"), dir.file("live"));
        std::ofstream(dir.file("ready")) << "1";
        char c;
        while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(go[0]);
    while (!fs::exists(dir.file("ready")))
        ::usleep(10000);
    const std::string liveTemp = Read(dir.file("live"));
    // Its note seen under the id of a process that no longer runs.
    std::vector<std::string> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    fs::rename(notes[0], CUnfinishedFile::Folder() + std::to_string(EndedProcess()) + ".otro");

    InAKilledRun([&] { WriteNoted(dir.file("lejos.mp3"), dir.file("far")); });
    const std::string farTemp = Read(dir.file("far"));
    for (const std::string& note : Notes()) {
        std::string text = Read(note);
        if (text.find(farTemp) == std::string::npos)
            continue;
        const std::size_t host = text.find("\nhost ") + 6;
        text.replace(host, text.find('\n', host) - host, "otra-máquina/1234");
        std::ofstream(note, std::ios::trunc) << text;
    }

    CUnfinishedFile::RemoveLeftovers();
    EXPECT_TRUE(fs::exists(liveTemp)) << "a live run's file went";
    EXPECT_TRUE(fs::exists(farTemp)) << "another host's file went";
    EXPECT_EQ(Notes().size(), 2u);

    // Once the run is gone, its file goes too.
    ::close(go[1]);
    ::waitpid(live, nullptr, 0);
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_FALSE(fs::exists(liveTemp));
    EXPECT_TRUE(fs::exists(farTemp));
}

std::vector<std::string> g_finished;

bool RecordingFinisher(int fd, const std::string& container)
{
    g_finished.push_back(container);
    return ::ftruncate(fd, 6) == 0; // whole up to here
}

void Record(const std::string& target, const char* numbering, int first)
{
    auto* file = new CAtomicFile;
    if (FAILED(file->OpenRecording(target, {target, "mp3", numbering, first})) || !file->Write("framesAndAHalf", 14))
        ::_exit(1);
}

// A recording cut short cannot be made again: the next start finishes it
// and names it as a stop would, and a name taken by then is numbered as
// the recording numbers names.
TEST_F(UnfinishedFiles, ARecordingCutShortIsKeptFinishedUnderItsName)
{
    const std::string take = dir.file("Nuevo fichero.mp3"), title = dir.file("Artista - Título.mp3");
    std::ofstream(title) << "the user's";
    InAKilledRun([&] {
        Record(take, "(%d)", 1);
        Record(take, "(%d)", 1);
        Record(title, " (%d)", 2);
    });
    // Without a finisher the recordings wait for a start that has one.
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(Notes().size(), 3u);

    g_finished.clear();
    CUnfinishedFile::SetRecordingFinisher(&RecordingFinisher);
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_EQ(g_finished, (std::vector<std::string>{"mp3", "mp3", "mp3"}));
    EXPECT_EQ(Read(take), "frames");
    EXPECT_EQ(Read(dir.file("Nuevo fichero(1).mp3")), "frames");
    EXPECT_EQ(Read(title), "the user's") << "the recording took a name that was taken";
    EXPECT_EQ(Read(dir.file("Artista - Título (2).mp3")), "frames");
    EXPECT_EQ(Notes(), std::vector<std::string>{});
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

// A recording's note whose file is no longer the one recorded (replaced by
// a file of the user's, or a symlink) names nothing: nothing is renamed.
TEST_F(UnfinishedFiles, ARecordingWhoseFileWasReplacedIsLeftAlone)
{
    const std::string take = dir.file("Toma.wav");
    InAKilledRun([&] {
        auto* file = new CAtomicFile;
        if (FAILED(file->OpenRecording(take, {take, "wav", "(%d)", 1})))
            ::_exit(1);
        std::ofstream(dir.file("temp")) << file->TempPath();
    });
    const std::string temp = Read(dir.file("temp"));
    fs::remove(temp);
    fs::create_symlink(dir.file("temp"), temp);
    g_finished.clear();
    CUnfinishedFile::SetRecordingFinisher(&RecordingFinisher);
    CUnfinishedFile::RemoveLeftovers();
    EXPECT_TRUE(g_finished.empty());
    EXPECT_TRUE(fs::is_symlink(temp));
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A tmpfs mounted on the folder while it lives. Mounting needs root: where
// it is refused, Mounted() is false.
class MountedFileSystem {
public:
    MountedFileSystem(const std::string& folder, const std::string& options) : m_folder(folder)
    {
        fs::create_directories(folder);
        m_mounted = std::system(("mount -t tmpfs -o " + options + " melodara-state '" + folder + "'").c_str()) == 0;
    }
    ~MountedFileSystem()
    {
        if (m_mounted)
            std::system(("umount '" + m_folder + "'").c_str());
    }
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

constexpr uid_t kNobody = 65534;

// Every way a job opens a noted file, or makes noted folders for one; S_OK
// or the error it reports.
const std::vector<std::pair<const char*, std::function<HRESULT(const std::string&)>>> kNotedOpens = {
    {"CAtomicFile::OpenNoted", [](const std::string& target) { return CAtomicFile().OpenNoted(target); }},
    {"CAtomicFile::OpenRecording",
     [](const std::string& target) { return CAtomicFile().OpenRecording(target, {target, "mp3"}); }},
    {"CResultFile::Open", [](const std::string& target) { return CResultFile().Open(target); }},
    {"CResultFile::OpenRecording",
     [](const std::string& target) { return CResultFile().OpenRecording(target, "wav", "(%d)", 1); }},
    {"CMadeFolders::Make",
     [](const std::string& target) { return CMadeFolders().Make(target + "/Disco") ? S_OK : HResultFromErrno(errno); }},
};

// A state folder that cannot take a note: every open of a noted file fails
// with the system's error before anything is written and leaves no file
// (nor a folder made for one), so no job runs un-noted.
TEST_F(UnfinishedFiles, AnOpenWhoseNoteCannotBeWrittenFailsAndLeavesNoFile)
{
    const std::string out = dir.file("out");
    fs::create_directories(out);
    const std::string state = dir.file("state"), folder = CUnfinishedFile::Folder();
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<MountedFileSystem>()>>> spoilings = {
        {"a file where the folder should be",
         [&] {
             fs::create_directories(state);
             std::ofstream(state + "/melodara") << "not a folder";
             return nullptr;
         }},
        {"a folder of another user",
         [&] {
             fs::create_directories(folder);
             EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
             return nullptr;
         }},
        {"a read-only file system", [&] { return std::make_unique<MountedFileSystem>(state, "ro,size=64k"); }},
        {"a full file system",
         [&] {
             auto mounted = std::make_unique<MountedFileSystem>(state, "size=64k");
             fs::create_directories(folder);
             std::ofstream(state + "/fill") << std::string(1 << 20, 'x');
             return mounted;
         }},
    };
    for (const auto& [spoiling, spoil] : spoilings) {
        SCOPED_TRACE(spoiling);
        fs::remove_all(state);
        const std::unique_ptr<MountedFileSystem> mounted = spoil();
        if (mounted && !mounted->Mounted())
            continue; // mounting refused: the other cases stand
        for (const auto& [name, open] : kNotedOpens) {
            const HRESULT hr = open(out + "/Pista.wav");
            EXPECT_TRUE(FAILED(hr)) << name << " opened without a note";
            EXPECT_EQ(Names(out), std::set<std::string>{}) << name;
        }
    }
}

// A FIFO at a result's name is refused at once, where its writer's open
// waited for a reader for ever, and stays with no temporary file beside
// it; a device there is still written itself.
TEST_F(UnfinishedFiles, AResultOpenRefusesAFifoAtOnceAndWritesADeviceItself)
{
    const std::string out = dir.file("out"), fifo = out + "/Pista.wav";
    fs::create_directories(out);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [name, open] : kNotedOpens) {
        if (std::string(name).rfind("CResultFile", 0) != 0)
            continue;
        EXPECT_EQ(open(fifo), HResultFromErrno(EINVAL)) << name;
        EXPECT_EQ(Names(out), std::set<std::string>{"Pista.wav"}) << name;
        struct stat st {};
        EXPECT_TRUE(::stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << name;
        EXPECT_EQ(open("/dev/null"), S_OK) << name;
    }
    EXPECT_EQ(Notes(), std::vector<std::string>{});
}

// Only the user's own notes, in a folder that is the user's alone, naming
// the user's own files, are acted on: another owner's note or file stays,
// and a folder others could write loses their writing.
TEST_F(UnfinishedFiles, TheCleanUpActsOnlyOnTheUsersOwnNotesAndFiles)
{
    const std::string folder = CUnfinishedFile::Folder();
    const auto toNobody = [](const std::string& path) { ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0); };
    struct Case {
        const char* name;
        // Spoils the killed run's note, its file or the notes' folder.
        std::function<void(const std::string& note, const std::string& temp)> spoil;
        bool fileStays, noteStays;
    };
    const std::vector<Case> cases = {
        {"a note of another owner", [&](const std::string& note, const std::string&) { toNobody(note); }, true, true},
        {"a noted file of another owner", [&](const std::string&, const std::string& temp) { toNobody(temp); }, true,
         false},
        {"a folder of another owner", [&](const std::string&, const std::string&) { toNobody(folder); }, true, true},
        {"a folder everyone can write", [&](const std::string&, const std::string&) { ::chmod(folder.c_str(), 0777); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("state"));
        InAKilledRun([&] { WriteNoted(dir.file("01.mp3"), dir.file("temp")); });
        const std::string temp = Read(dir.file("temp"));
        ASSERT_EQ(Notes().size(), 1u);
        c.spoil(Notes()[0], temp);
        CUnfinishedFile::RemoveLeftovers();
        EXPECT_EQ(fs::exists(temp), c.fileStays);
        EXPECT_EQ(Notes().size(), c.noteStays ? 1u : 0u);
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        if (st.st_uid == ::geteuid()) {
            EXPECT_EQ(st.st_mode & 022, 0u) << "others can still write the folder";
        }
        fs::remove(temp);
    }
}

// The killed run's note, rewritten line by line.
void RewriteNote(const std::map<std::string, std::string>& fields)
{
    ASSERT_EQ(Notes().size(), 1u);
    std::istringstream in(Read(Notes()[0]));
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const std::string key = line.substr(0, line.find(' '));
        if (key == "end")
            for (const auto& [added, value] : fields)
                if (text.find("\n" + added + " ") == std::string::npos)
                    text += added + " " + value + "\n";
        text += (fields.count(key) ? key + " " + fields.at(key) : line) + "\n";
    }
    std::ofstream(Notes()[0], std::ios::trunc) << text;
}

// A recording's note names the pair a recorder makes: its file beside its
// target, under a temporary name of the target's. A note that names
// another pair (a target elsewhere, a file of the user's as the recording,
// a numbering into another folder) moves nothing there and cuts nothing.
TEST_F(UnfinishedFiles, AForgedRecordingNoteMovesNothingElsewhere)
{
    const std::string docs = dir.file("Docs"), notes = dir.file("Docs/notes.txt"), take = dir.file("Toma.mp3");
    struct Case {
        const char* name;
        std::function<void()> run;
        std::map<std::string, std::string> forged;
    };
    const std::vector<Case> cases = {
        {"a target elsewhere", [&] { Record(take, "(%d)", 1); }, {{"target", notes}}},
        {"a file of the user's as the recording",
         [&] { (new CUnfinishedFile)->Note(notes); },
         {{"kind", "recording"}, {"target", dir.file("Docs/notes")}, {"container", "mp3"}}},
        {"a numbering into another folder",
         [&] {
             std::ofstream(take) << "the user's take";
             fs::create_directories(dir.file("Toma"));
             Record(take, "(%d)", 1);
         },
         {{"numbering", "1 /../Docs/notes%25d"}}},
    };
    CUnfinishedFile::SetRecordingFinisher(&RecordingFinisher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.file("state"));
        fs::remove_all(docs);
        fs::create_directories(docs);
        std::ofstream(notes) << "the user's notes";
        InAKilledRun(c.run);
        RewriteNote(c.forged);
        CUnfinishedFile::RemoveLeftovers();
        EXPECT_EQ(Names(docs), std::set<std::string>{"notes.txt"});
        EXPECT_EQ(Read(notes), "the user's notes");
        EXPECT_EQ(Notes(), std::vector<std::string>{});
    }
    // The recording of the last case is named as its own numbering names it.
    EXPECT_EQ(Read(dir.file("Toma(1).mp3")), "frames");
}

// The paths the descriptors synced had while they were synced.
std::vector<std::string> g_synced;

int RecordSync(int fd)
{
    g_synced.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string());
    return 0;
}

// A recording outlasts a power cut only with its note: the note is synced,
// and then the folder that gives it its name, before the recording opens;
// a note that cannot be synced fails the open.
TEST_F(UnfinishedFiles, ARecordingsNoteIsOnTheDiskBeforeTheRecordingOpens)
{
    const std::string take = dir.file("Toma.wav");
    {
        FailingSync failing;
        CAtomicFile file;
        EXPECT_TRUE(FAILED(file.OpenRecording(take, {take, "wav"})));
        EXPECT_GE(FailingSync::Attempts(), 1);
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"state"});
        EXPECT_EQ(Notes(), std::vector<std::string>{});
    }
    g_synced.clear();
    const SyncCall before = SetSyncCall(&RecordSync);
    CAtomicFile file;
    const HRESULT hr = file.OpenRecording(take, {take, "wav"});
    SetSyncCall(before);
    ASSERT_EQ(hr, S_OK);
    std::string folder = CUnfinishedFile::Folder();
    folder.pop_back();
    const std::vector<std::string> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    const std::string name = fs::path(notes[0]).filename().string();
    EXPECT_EQ(g_synced, (std::vector<std::string>{folder + "/." + name, folder}))
        << "the note's file under its hidden name, then its folder under its name";
}

} // namespace
