// The program's browse-for-files dialog driven by keys, as a user drives it:
// the folder tree has the focus when the dialog opens.
#pragma once

#include "e2e/support/Screen.h"

#include <string>

namespace e2e {

bool IsBrowseForFilesDialog(const ProgramWindow& w);

// In the dialog on show, with the tree's selection on the folder the
// dialog opened at: opens the branch, goes to the subfolder by typing its
// name, takes every file the subfolder shows into the lower list and
// confirms.
void CollectFilesOfSubfolder(const ProgramWindow& dialog, const std::string& subfolder);

// In the dialog on show, its tree focused on the folder that holds the
// files: takes every file the folder shows and confirms.
void CollectShownFiles(const ProgramWindow& dialog);

} // namespace e2e
