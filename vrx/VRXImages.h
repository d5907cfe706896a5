// The framework's own images, drawn by the program and registered by id:
// 28008, the task-group caption buttons (four 16 x 16 images in a row:
// collapsed, collapsed hot, expanded, expanded hot; magenta is transparent).
#pragma once

#include "platform/ui/Resources.h"

constexpr UINT IDB_VRX_TASKGROUP_BUTTONS = 28008;

void RegisterFrameworkImages();
// The pixels of a bitmap drawn by a function (for image generators).
ImagePixels DrawImagePixels(int width, int height, void (*draw)(void* graphics, int width, int height));
