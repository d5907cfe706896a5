#include "vrx/VRXScratchFile.h"

#include "support/RefusedNotes.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

// A file of the temporary folder is noted while it lives; one whose note
// cannot be written is not made, so no task writes into an un-noted file.
TEST(VRXScratchFile, OneWhoseNoteCannotBeWrittenIsNotMade)
{
    RefusedNotes notes;
    TempDir temp;
    ScopedEnvironment tempFolder("TMPDIR", temp.path());
    {
        const CVRXScratchFile noted("pls");
        EXPECT_TRUE(std::filesystem::exists(noted.Path()));
    }
    notes.Refuse();
    const CVRXScratchFile refused("pls");
    EXPECT_EQ(refused.Path(), "");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "an un-noted file stayed";
}
