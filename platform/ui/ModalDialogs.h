// The modal dialogs running now, innermost last (UI thread only): a caller
// that opened a box through someone else's code can still end it.
#pragma once

#include <cstddef>

namespace ui {

// How many modal dialogs run now.
std::size_t ModalDialogDepth();
// Ends every modal dialog that began above that depth with IDCANCEL, the
// innermost first.
void CancelModalDialogsAbove(std::size_t depth);
// Ends the toolkit's own modal dialogs that run now (the file and folder
// choosers) as cancelled.
void CancelToolkitDialogs();

} // namespace ui
