// The radio form's template 139, its texts and the pictures of its section
// labels and buttons (and of the station dialogs' section labels).
#pragma once

void RegisterRadioFormResources();
