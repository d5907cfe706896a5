// Puts the program's windows on screen through wxWidgets: installs the peer
// factory, the timer clock and the dispatcher's wake-up on the running
// wxApp. Call once on the UI thread after wxWidgets has started.
#pragma once

namespace ui {

void InstallWxWindowing();

} // namespace ui
