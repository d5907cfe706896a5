// Holding off the screen saver through the desktop's ScreenSaver service
// (org.freedesktop.ScreenSaver on the session bus): an inhibition is a
// cookie that releases it. The user's own settings are never changed.
// Without a session bus or the service nothing happens. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// The cookie, or 0 when nothing could be inhibited.
std::uint32_t InhibitScreenSaver(const std::string& application, const std::string& reason);
void UnInhibitScreenSaver(std::uint32_t cookie);

} // namespace ui
