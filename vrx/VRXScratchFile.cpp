#include "vrx/VRXScratchFile.h"

#include "vrx/VRXFileTool.h"

#include <unistd.h>

CVRXScratchFile::CVRXScratchFile(const char* extension, const char* prefix)
    : m_path(CVRXFileTool::GetUniqueTempFileName(extension, nullptr, prefix))
{
    // The name is free only once the file is made, and the note names that
    // file: a run killed in between leaves one empty file.
    NoteOrRemove();
}

bool CVRXScratchFile::Replaced()
{
    return NoteOrRemove();
}

bool CVRXScratchFile::NoteOrRemove()
{
    if (!m_path.empty() && !m_note.Note(m_path))
        Remove();
    return !m_path.empty();
}

void CVRXScratchFile::Remove()
{
    if (m_path.empty())
        return;
    ::unlink(m_path.c_str());
    m_path.clear();
    m_note.Drop();
}
