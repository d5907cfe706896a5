// The pictures of the main window, drawn by the program: the task icons
// (201: twenty 16 x 16 images in a row, magenta transparent), the splash
// (214), the program's icon (128) and the tray icon while recording (218).
#pragma once

#include "platform/ui/Resources.h"

ImagePixels DrawTaskIcons();
ImagePixels DrawSplash();
ImagePixels DrawAppIcon();
ImagePixels DrawRecordingIcon();
