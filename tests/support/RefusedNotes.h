// A state folder of the test's own ($XDG_STATE_HOME) for as long as the
// object lives, whose notes of unfinished files (CUnfinishedFile) Refuse()
// spoils (once; a call after that finds it spoiled): a file then stands
// where the notes' folder was, so that no note can be written from then on,
// while the notes written before stay, moved aside, with the runs that hold
// them. The state folder lies in the temporary folder of the moment: one
// made before the test points TMPDIR at a folder it checks stays out of it.
#pragma once

#include "platform/win/UnfinishedFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

class RefusedNotes {
public:
    void Refuse() const
    {
        std::string folder = CUnfinishedFile::Folder();
        folder.pop_back(); // its closing '/'
        if (std::filesystem::is_regular_file(folder))
            return;
        std::filesystem::create_directories(folder);
        std::filesystem::rename(folder, folder + ".aside");
        std::ofstream(folder) << "no folder";
    }

private:
    TempDir m_dir;
    ScopedEnvironment m_state{"XDG_STATE_HOME", m_dir.file("state")};
};
