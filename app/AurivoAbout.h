// The program's about boxes: the task pane's "Información" (command 2083)
// and the forms' about command (1338).
#pragma once

#include "platform/ui/Wnd.h"

constexpr unsigned IDB_FORM_ABOUT_LOGO = 311;
constexpr unsigned IDS_ABOUT_SITE = 2388, IDS_ABOUT_COPYRIGHT = 2390, IDS_PROGRAM_COPYRIGHT = 30316;
constexpr unsigned IDS_ABOUT_TITLE = 2083, IDS_SUPPORT_SITE = 2387, IDS_MAKER_SITE = 2389;

// Command 2083: the maker's site and logo, the program's product version;
// the application's modal dialog while it runs.
void ShowProgramAbout(CWnd* owner);
// Command 1338: the program's site, copyright and logo, its version number.
void ShowFormAbout(CWnd* owner);
