// The toolkit's file dialog (open and save) driven by keys, as a user who
// knows the path types it.
#pragma once

#include "e2e/support/Screen.h"

#include <string>

namespace e2e {

bool IsFileChooser(const ProgramWindow& w);

// Waits for the dialog, types the path into its location line and takes it;
// a test failure when the dialog does not come or does not close.
void ChooseInFileChooser(const std::string& path);

} // namespace e2e
