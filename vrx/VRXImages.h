// The framework's own images, drawn by the program and registered by id:
// 28008, the task-group caption buttons (four 16 x 16 images in a row:
// collapsed, collapsed hot, expanded, expanded hot; magenta is transparent);
// 28063, the default button skin (PNG, three 21 x 21 states with its layout
// string); 28004, the hand cursor.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"
#include "platform/ui/Resources.h"

constexpr UINT IDB_VRX_TASKGROUP_BUTTONS = 28008;
constexpr UINT IDB_VRX_BUTTON_SKIN = 28063;
constexpr UINT IDC_VRX_HAND_CURSOR = 28004;

// One state of a button skin: the face's gradient from top to bottom and
// the frame colour.
struct ButtonSkinLook {
    Gdiplus::ARGB top, bottom, frame;
};
// A 63 x 21 skin of three rounded 21 x 21 states (normal, hot, pressed),
// magenta around the rounded corners.
ImagePixels DrawButtonSkin(const ButtonSkinLook (&looks)[3]);
// The layout string every skin of DrawButtonSkin goes with.
constexpr const char* kButtonSkinLayout = "NT=3,5,15,12 HT=3,5,15,12 PT=3,5,15,12 NF=3,3,14,14 HF=3,3,14,14 PF=3,3,14,14";

void RegisterFrameworkImages();
// The pixels of a bitmap drawn by a function (for image generators).
ImagePixels DrawImagePixels(int width, int height, void (*draw)(void* graphics, int width, int height));
