// The program's own images: 168, the button skin of the forms (PNG, three
// 21 x 21 states, with its layout string); the main window's pictures
// (see AurivoArt.h); the tool bars (AurivoToolBars.h).
#pragma once

constexpr unsigned IDB_AURIVO_BUTTON_SKIN = 168;

void RegisterAurivoImages();
