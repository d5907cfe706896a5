// Builds the settings forms (general, view, update, about) and the update
// check into the program: their templates, texts and pictures, their
// places in the task table and the shell's update-check entry.
#pragma once

void RegisterSettingsForms();
