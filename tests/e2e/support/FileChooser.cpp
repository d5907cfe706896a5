/*
 * Recognises the dialog by type, missing title and height, and types the path into it; a failed
 * assertion returns from ChooseInFileChooser only, so its caller goes on.
 */
#include "e2e/support/FileChooser.h"

#include "e2e/support/ProgramTest.h"

namespace e2e {

bool IsFileChooser(const ProgramWindow& w)
{
    return w.type == "DIALOG" && w.name.empty() && w.height >= 400;
}

void ChooseInFileChooser(const std::string& path)
{
    std::optional<ProgramWindow> chooser = ProgramTest::WaitForWindow(IsFileChooser);
    ASSERT_TRUE(chooser) << "no file dialog";
    Screen::Activate(chooser->id);
    // Selects what the location line holds, so the typed path replaces it instead of joining it.
    Screen::Keys({"ctrl+l", "ctrl+a"});
    Screen::Type(path);
    // A Return the chooser's completion of the typed path takes is given
    // again.
    bool closed = false;
    for (int tries = 0; tries < 5 && !closed; ++tries) {
        Screen::Keys({"Return"});
        closed = WaitUntil([] { return !ProgramTest::IsOnScreen(IsFileChooser); }, 4000);
    }
    ASSERT_TRUE(closed) << "the file dialog did not take " << path;
}

} // namespace e2e
