// Where a job writes a result of its own (a converted or ripped track, a
// disc image, a recording): under a temporary name beside the target, noted
// as unfinished, that becomes the target's only when the result is whole
// (a recording's: also at the start after a run killed midway). A device
// at the target (/dev/null) is written itself; a FIFO or a socket there is
// refused at once (EINVAL) and stays as it was.
#pragma once

#include "platform/win/AtomicFile.h"

#include <string>

class CResultFile {
public:
    // Makes the file to write (Path); S_OK or the errno as an HRESULT (also
    // when its note cannot be written).
    HRESULT Open(const std::string& target);
    // As Open for a recording, in the container ("mp3", "ogg", "wav"): the
    // start after a run killed midway keeps what it holds, finished, under
    // the target's name, or when that is taken under the stem numbered by
    // `numbering` (one %d) from `first` (CUnfinishedFile::Recording).
    HRESULT OpenRecording(const std::string& target, const std::string& container, const std::string& numbering,
                          int first);
    const std::string& Path() const { return m_path; }
    bool IsOpen() const { return !m_path.empty(); }
    // The written file, closed by its writer, takes the target's name;
    // synced with its folder unless sync is false (a job that syncs the
    // disk once at its end).
    HRESULT Commit(bool sync = true);
    // The written file, synced by its writer, takes the target's name; its
    // folder is synced.
    HRESULT CommitSynced();
    // A recording's written file, closed (and synced when synced is set)
    // by its writer, takes the target's name or, when a file stands there
    // by now, the recording's next free one: nothing is replaced. name
    // becomes the name taken (it stays for a target written itself).
    HRESULT CommitRecording(bool synced, std::string& name);
    // The written file goes; the target stays as it was.
    void Discard();

private:
    // Opens the noted file: a recording's when there is one.
    HRESULT OpenNoted(const std::string& target, const CUnfinishedFile::Recording* recording);

    CAtomicFile m_file;
    std::string m_path;
};
