// The sound tasks' forms, registered with the shell's task forms.
#pragma once

void RegisterAudioForms();
