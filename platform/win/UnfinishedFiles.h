// Notes, in the user's state folder, of the files the program is writing
// through a temporary name beside them (CAtomicFile's names), of its own
// files in the temporary folder, and of the disc images it writes in
// place, one note per file and process. A run that is killed leaves its
// notes; the next start removes the temporary files they name and blanks
// the images (empties them, as a broken write leaves a disc), so a killed
// job leaves nothing half-written behind.
#pragma once

#include <string>

class CUnfinishedFile {
public:
    CUnfinishedFile() = default;
    ~CUnfinishedFile() { Drop(); }
    CUnfinishedFile(const CUnfinishedFile&) = delete;
    CUnfinishedFile& operator=(const CUnfinishedFile&) = delete;

    // Notes that this process writes the target through a temporary name;
    // false when the note could not be written (the write goes on).
    bool Note(const std::string& target);
    // Notes that this process keeps a file of its own in the temporary
    // folder (written itself or through a temporary name beside it).
    bool NoteScratch(const std::string& path);
    // Notes that this process writes the disc image in place.
    bool NoteImage(const std::string& image);
    // Drops the note: the file is whole, or its temporary file is gone.
    void Drop();

    // Removes the temporary files of the targets noted by processes that
    // no longer run, and their notes. Notes of running processes stay.
    static void RemoveLeftovers();
    // The folder of the notes ("$XDG_STATE_HOME/melodara/unfinished/").
    static std::string Folder();

private:
    bool Write(char kind, const std::string& path);

    std::string m_note;
};
