#include "e2e/support/BrowseForFiles.h"

namespace e2e {

bool IsBrowseForFilesDialog(const ProgramWindow& w)
{
    return w.name == "Selecciona los ficheros y arrastarlos a la lista inferior";
}

void CollectFilesOfSubfolder(const ProgramWindow& dialog, const std::string& subfolder)
{
    Screen::Activate(dialog.id);
    // Right opens the selected folder's branch; typed letters find a row.
    Screen::Keys({"Right"});
    Screen::Type(subfolder);
    CollectShownFiles(dialog);
}

void CollectShownFiles(const ProgramWindow& dialog)
{
    Screen::Activate(dialog.id);
    // From the tree to the files' list, every file into the lower list,
    // then on to "Aceptar".
    Screen::Keys({"Tab", "ctrl+a", "Return", "Tab", "Tab", "Return"});
}

} // namespace e2e
