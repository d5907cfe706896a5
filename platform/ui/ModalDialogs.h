// The modal dialogs running now, innermost last (UI thread only): a caller
// that opened a box through someone else's code can still end it.
#pragma once

#include <cstddef>

class wxDialog;

namespace ui {

// How many modal dialogs run now.
std::size_t ModalDialogDepth();
// Whether the modal dialog at this depth (1 the outermost), also one still
// being set up, has been ended from outside.
bool ModalDialogCancelled(std::size_t depth);
// Ends every modal dialog that began above that depth with IDCANCEL, the
// innermost first: each outer one once the one inside it has returned.
void CancelModalDialogsAbove(std::size_t depth);
// Ends the toolkit's own modal dialog that runs now (a file or folder
// chooser, which opens none inside it) as cancelled; false when none runs.
bool CancelToolkitDialog();
// Runs the toolkit's own dialog modally, where CancelToolkitDialog finds it
// (the desktop's file chooser is no top-level window of the toolkit's); its
// result, wxID_CANCEL at once once dialogs are refused.
int RunToolkitDialog(wxDialog& dialog);
// While the program ends, no modal dialog begins: each, a chooser too, ends
// at once as cancelled without showing, so that the code that asked a
// question the end answered opens nothing further. Off again when the end
// is refused.
void RefuseModalDialogs(bool refuse);
bool ModalDialogsRefused();
// Asks the toolkit's own windows that are not modal and not the program's
// (a copy engine's progress window) to close, as their close buttons would.
void CloseToolkitWindows();

} // namespace ui
