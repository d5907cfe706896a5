// Notes, in the user's state folder, of the files a run makes on its way to
// a result: the temporary file a result is written into beside its target
// (CAtomicFile's names), a file of the program's own in the temporary
// folder, a folder made for results, and a recording being taken. One note
// names one thing the run made, by its full path and by what identifies it
// (its device and inode), with the host and the boot of the run; the run
// holds a lock on its note for as long as the note stands.
//
// The notes' folder is the user's alone: one of another owner takes no note
// and is never read, and the writing of others is taken from it. A run that
// is killed leaves its notes. The next start's clean-up acts on a note of the
// user's own only when its run is gone (the host is this one and the lock is
// free, or, where the file system keeps no locks, the machine has booted
// since), and only on the very thing the note names: a file that is still
// that file and the user's (never through a symlink, never a target, never
// anything the run did not make) is removed, a folder that is still that
// folder and empty is removed, and a recording cut short (a temporary file
// beside its target, as the recorder names it) is finished as a stop would
// have finished it and takes its name. Nothing at another path is touched,
// and nothing is emptied.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CUnfinishedFile {
public:
    // How a recording cut short is finished: its container ("mp3", "ogg",
    // "wav"; another is named as it stands) and the name it takes: the
    // target, or when that is taken the first free of "<stem><number>
    // <extension>", the number printed by `numbering` (one %d) from `first`.
    struct Recording {
        std::string target;
        std::string container;
        std::string numbering = "(%d)";
        int first = 1;
    };
    // Makes a recording cut short whole (whole frames or pages, its header's
    // sizes) through its descriptor, opened for reading and writing; false
    // when the file is not of its container.
    using Finisher = bool (*)(int fd, const std::string& container);

    CUnfinishedFile() = default;
    ~CUnfinishedFile() { Drop(); }
    CUnfinishedFile(const CUnfinishedFile&) = delete;
    CUnfinishedFile& operator=(const CUnfinishedFile&) = delete;

    // Notes that this process made the file or folder at the absolute path,
    // which is the one its descriptor holds (fd -1: the one the path names
    // now, symlinks not followed). A note that stood before goes once the new
    // one stands. False with errno when the note could not be written: the
    // state folder cannot hold it, or is not the user's alone.
    bool Note(const std::string& path, int fd = -1);
    // Notes that this process records into the file: a start after the run
    // is gone finishes it and gives it its name. The note is on the disk
    // before this returns true.
    bool NoteRecording(const std::string& path, int fd, const Recording& recording);
    // Drops the note: the file is whole, or gone.
    void Drop();
    bool IsNoted() const { return m_fd >= 0; }

    // Acts on the notes of runs that are gone (see above) and removes them.
    // Recordings are finished only once a finisher is installed; until then
    // their notes stay.
    static void RemoveLeftovers();
    static void SetRecordingFinisher(Finisher finisher);
    // Gives the recording written at the path its name without replacing
    // anything there: the target, or the first free numbered one, as a
    // start names one cut short. The name taken, or empty with errno set.
    static std::string NameRecording(const std::string& path, const Recording& recording);
    // The folder of the notes ("$XDG_STATE_HOME/melodara/unfinished/").
    static std::string Folder();

private:
    // Writes the note (durable: on the disk); false with errno.
    bool Write(const std::string& text, bool durable);
    bool WriteIn(int folder, const std::string& text, bool durable);

    std::string m_note;
    int m_fd = -1; // holds the note's lock
};

// The folders a job makes for its results, each noted as unfinished while
// the job runs: when the job ends, and at the start after a run killed
// midway, those that hold nothing go.
class CMadeFolders {
public:
    CMadeFolders() = default;
    ~CMadeFolders() { Release(); }
    CMadeFolders(const CMadeFolders&) = delete;
    CMadeFolders& operator=(const CMadeFolders&) = delete;

    // Makes the folder and the parents it lacks; false with errno when one
    // cannot be made, or its note cannot be written (that folder goes again:
    // none is left un-noted; those made before it go at Release).
    bool Make(const std::string& folder);
    // The job has ended: the folders it made that are empty go, deepest
    // first, and every note.
    void Release();

private:
    struct Made {
        std::string path;
        std::unique_ptr<CUnfinishedFile> note;
    };
    std::vector<Made> m_made;
};
