// SIGTERM and Ctrl-C (SIGINT) as a request that the UI thread acts on.
#pragma once

#include <functional>

namespace ui {

// From now on each SIGTERM or SIGINT runs the handler on the UI thread, from
// the toolkit's loop (also inside a modal loop). The signal handler itself
// only wakes the loop (GLib's own: it writes to a wake-up descriptor).
// A later call replaces the handler.
void OnTerminationSignal(std::function<void()> handler);

} // namespace ui
