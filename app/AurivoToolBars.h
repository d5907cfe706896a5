// The program's tool bars: their buttons (command ids, 0 a separator),
// their 16 x 16 image strips drawn by the program and the texts of their
// tooltips (those of 206 are the radio's texts). 164: the file lists' add,
// delete, up and down; 206: the dialogs' add and delete.
#pragma once

constexpr unsigned IDR_FILE_LIST_TOOLBAR = 164;
constexpr unsigned IDR_DIALOG_TOOLBAR = 206;

void RegisterAurivoToolBars();

// The radio form's tool bar 1099 (play to the favourites organiser) with
// its pictures.
void RegisterRadioToolBar();
