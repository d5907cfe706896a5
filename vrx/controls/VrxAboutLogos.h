// The about dialog's default logos, drawn by the program: the product's
// (bitmap 28055) and the maker's (bitmap 28054), 170 x 50 pixels each on a
// white panel with cut corners; magenta around the corners is transparent.
#pragma once

#include "platform/ui/Resources.h"

ImagePixels DrawProductLogo();
ImagePixels DrawDeveloperLogo();
