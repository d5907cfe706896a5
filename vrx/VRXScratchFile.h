// A file of the program's own in the temporary folder for as long as one
// task needs it (a downloaded playlist): made empty under a free name,
// removed when the object goes, and noted as unfinished meanwhile, so the
// start after a run killed midway removes it too (while it is still the
// file made; a download into it notes its own temporary file). A file whose
// note cannot be written is not kept.
#pragma once

#include "platform/win/UnfinishedFiles.h"

#include <string>

class CVRXScratchFile {
public:
    // A file "<prefix><n>.<extension>" in the temporary folder ("CTT"
    // without a prefix).
    explicit CVRXScratchFile(const char* extension, const char* prefix = nullptr);
    ~CVRXScratchFile() { Remove(); }
    CVRXScratchFile(const CVRXScratchFile&) = delete;
    CVRXScratchFile& operator=(const CVRXScratchFile&) = delete;

    // Empty when no file could be made, or noted: a file is never kept
    // un-noted.
    const std::string& Path() const { return m_path; }
    // A writer has put a new file in its place (a download through a
    // temporary name): the note names that one now. False when it cannot:
    // the file goes (Path() is empty), and what was written counts as lost.
    bool Replaced();
    // The file goes now.
    void Remove();

private:
    // Notes the file at the path, or removes it.
    bool NoteOrRemove();

    std::string m_path;
    CUnfinishedFile m_note;
};
