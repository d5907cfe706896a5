// The settings store's reports as the program hands them on: every one to
// the trace log, and a full disk that refused a save to the user too, in a
// box on the UI thread, once until a save succeeds again. A program that
// another start or a signal ends has nobody at its window: the full disk
// goes to standard error instead.
#pragma once

#include "platform/win/RegistryStore.h"

// The string of the full disk's box.
constexpr unsigned kSettingsDiskFullText = 2484;

void RegisterSettingsSaveNoticeStrings();

// The store's reporter: called inside the save, on the saving thread, it
// only queues the box, so that no save ever waits for the user.
void ReportSettingsStore(RegistryReport kind, const char* text);

// Shows the box of a full disk that refused a save and has not been shown
// yet: the main window's close calls it before the window goes, and the
// program's end once the last settings are written, as its loop no longer
// runs the box that was queued.
void TellOfUnsavedSettings();
