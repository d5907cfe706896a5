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
