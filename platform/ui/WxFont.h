// The toolkit's fonts for LOGFONT heights. Included only by units that
// draw with wxWidgets.
#pragma once

#include <wx/font.h>

// A font height as a LOGFONT gives it: negative, the character (em) height
// in pixels; positive, the cell height, which the toolkit's pixel size
// stands for (a line of text).
wxFontInfo WxFontInfoOfHeight(double height);
