// What a failed load of WebKit means to the program.
#pragma once

#include "platform/webview/WebView.h"

#include <glib.h>

namespace ui {

// Loads stopped on purpose (a navigation the program vetoed among them):
// no failure to show.
bool IsCancellation(const GError* error);
WebLoadFailure LoadFailureOf(const GError* error);

} // namespace ui
