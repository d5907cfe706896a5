// The image that follows the pointer while rows of a list view are dragged
// inside a window: every selected row in view, at its place, on magenta
// (the image's transparent colour).
#pragma once

#include "platform/ui/ImageList.h"
#include "platform/ui/Wnd.h"

// A new image list of one image (the caller destroys it), or null when no
// row in view is selected. topLeft, when given, receives the image's
// top-left corner in the list's client coordinates.
HIMAGELIST CreateListDragImage(CWnd& list, POINT* topLeft);
