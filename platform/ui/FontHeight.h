// Font heights as a LOGFONT gives them.
#pragma once

#include "platform/win/WinTypes.h"

// The character (em) height in pixels of a LOGFONT height: a negative one
// is that height; a positive one a cell height, the height of a line of
// text in a font with a lower character.
double CharacterHeightOf(LONG height);
