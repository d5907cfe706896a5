// Image lists: images of one size cut from strips, with a mask colour; the
// small-icon list of a list view shows them beside its rows.
#pragma once

#include "platform/ui/Resources.h"
#include "platform/ui/Messages.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR32 = 0x0020;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the strip's images (its width / cx of them); pixels of the mask
// colour become transparent. The index of the first, -1 on failure.
int ImageList_AddMasked(HIMAGELIST list, const ImagePixels& strip, COLORREF mask);
int ImageList_GetImageCount(HIMAGELIST list);
SIZE ImageList_GetIconSize(HIMAGELIST list);
// Image i as 0xAARRGGBB pixels (transparent where masked); empty for none.
ImagePixels ImageList_GetImage(HIMAGELIST list, int index);

// The image that follows the pointer while the program drags something
// inside its windows (one drag at a time). Coordinates are the screen's:
// the lock window is ignored, the desktop holds the image. hotX, hotY:
// the pointer's place in the image; masked pixels are see-through.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// Whether the image is on screen, and where its top-left corner is.
bool ImageList_IsDragShown(POINT* topLeft);
