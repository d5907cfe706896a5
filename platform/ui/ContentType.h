// The desktop's file types (GIO's content types, from the shared MIME
// database): a type guessed from a path's name, and its type name as a
// file manager shows it, and its icon.
#pragma once

#include "platform/ui/Resources.h"

#include <string>

namespace ui {

// "inode/directory" for a folder, the inode type of a FIFO, socket or
// device (from its status), else the type guessed from the name
// ("application/octet-stream" when nothing fits). Nothing is opened.
std::string ContentTypeOf(const std::string& path, bool isFolder);
// The type's name in the user's language ("WAV audio"); empty when the
// type has none.
std::string ContentTypeDescription(const std::string& contentType);
// The type's icon from the desktop's icon theme at size x size pixels
// (0xAARRGGBB); empty when the theme has none or GTK has no display.
ImagePixels ContentTypeIcon(const std::string& contentType, int size);

} // namespace ui
