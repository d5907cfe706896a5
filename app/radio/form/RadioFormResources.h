// The radio form's template 139, its texts and the pictures of its section
// labels and buttons (and of the station dialogs' section labels).
#pragma once

// What a recording the disk refused says: a full disk, another write failure.
constexpr unsigned IDS_RECORDING_DISK_FULL = 2620, IDS_RECORDING_CANNOT_WRITE = 2621;

void RegisterRadioFormResources();
