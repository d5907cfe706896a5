// The program's page setup as GTK's print objects and back.
#pragma once

#include "platform/webview/WebView.h"

#include <gtk/gtk.h>

namespace ui {

// A new page setup (the caller unrefs it).
GtkPageSetup* PageSetupToGtk(const PrintPageSetup& setup);
// Fills setup from page; nothing when page is null.
void PageSetupFromGtk(GtkPageSetup* page, PrintPageSetup& setup);
// New print settings naming the printer and output file (PDF) of setup.
GtkPrintSettings* PrintSettingsOf(const PrintPageSetup& setup);

} // namespace ui
