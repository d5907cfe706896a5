// Replaces a file safely: data goes to a temporary file beside the target,
// which takes the target's name only on Commit; the file and then its
// folder are synced, so the new name lasts through a power cut. Without
// Commit the target stays as it was and the temporary file is removed.
#pragma once

#include "platform/win/UnfinishedFiles.h"
#include "platform/win/WinTypes.h"

#include <string>

class CAtomicFile {
public:
    // The calls that put a committed file in place (tests replace them to
    // fail a commit or to see its order).
    struct PlacingCalls {
        int (*rename)(const char* from, const char* to);
        // Syncs the folder's entries; 0 or -1 with errno.
        int (*syncFolder)(const char* folder);
    };

    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file; S_OK or the errno as an HRESULT.
    HRESULT Open(const std::string& target);
    // As Open, and the temporary file noted as unfinished (CUnfinishedFile)
    // until Commit or Discard: a start after a run killed midway removes
    // it. For the results of long jobs.
    HRESULT OpenNoted(const std::string& target);
    // As OpenNoted for a recording: a start after a run killed midway
    // finishes the temporary file and gives it the target's name, or the
    // recording's next free one. Its note is on the disk before it opens.
    // Both fail, leaving no file, when the note cannot be written.
    HRESULT OpenRecording(const std::string& target, const CUnfinishedFile::Recording& recording);
    int Descriptor() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& TempPath() const { return m_temp; }

    // Writes all bytes; false on a write error.
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames onto the target. With replace false an
    // existing target is kept and the result is the "file exists" error.
    HRESULT Commit(bool replace = true);
    // As Commit, without syncing the file or its folder: for a job that
    // syncs the disk once at its end.
    HRESULT CommitUnsynced();
    // As Commit, for a file its writer has synced through a descriptor of
    // its own: renamed onto the target, its folder synced.
    HRESULT CommitSynced();
    // For a file opened by OpenRecording, its writer has closed (and
    // synced) it: it takes the target's name, or when that is taken the
    // recording's next free one (nothing is replaced); its folder is synced
    // when syncFolder is set. Target() then gives the name taken.
    HRESULT CommitRecording(bool syncFolder);
    const std::string& Target() const { return m_target; }
    // Drops the temporary file; the target is untouched.
    void Discard();

    // Removes the temporary files of the target that writers killed midway
    // left behind: every "<target>.tmp-XXXXXX". Only for a file of the
    // program's own (its settings, its station list), and only under a lock
    // that every writer of the target holds while it writes, so no live
    // temporary file is taken.
    static void RemoveLeftovers(const std::string& target);
    // Whether a temporary file of the target is there: a writer has the
    // name in hand, or a killed one left it.
    static bool HasTemporary(const std::string& target);
    // Whether the path has the name of a temporary file of the target, in
    // the target's folder.
    static bool IsTemporaryOf(const std::string& path, const std::string& target);

    // Puts a file written whole beside the target in its place, as Commit
    // does: synced, renamed onto the target, its folder synced. False with
    // errno set; the written file then stays for the caller to remove.
    static bool Place(const std::string& written, const std::string& target);

    // Installs other placing calls for every writer; the ones before.
    static PlacingCalls SetPlacingCalls(PlacingCalls calls);
    static PlacingCalls SystemPlacingCalls();

private:
    HRESULT Create(const std::string& target);
    // Creates the temporary file with its note: a recording's when there is
    // one, else a file's.
    HRESULT CreateNoted(const std::string& target, const CUnfinishedFile::Recording* recording);
    // How the temporary file takes its name: over the target, beside it
    // (the target kept: "file exists"), or as a recording's.
    enum class Naming { Replace, Keep, Recording };
    HRESULT Finish(bool syncFile, bool syncFolder, Naming naming);
    HRESULT TakeName(Naming naming);

    int m_fd = -1;
    std::string m_target;
    std::string m_temp;
    CUnfinishedFile m_note;
    CUnfinishedFile::Recording m_recording;
};
