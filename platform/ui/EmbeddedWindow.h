// A window of another process shown inside a window of the program
// (XEmbed): the program's side is a socket over the host's client area, the
// other process puts a plug into it by the socket's X window id.
#pragma once

#include "platform/ui/Messages.h"

#include <memory>

namespace ui {

class EmbeddedWindow {
public:
    // Over the whole client area of host, a window of the program on the
    // toolkit; null when there is no such window.
    static std::unique_ptr<EmbeddedWindow> Create(HWND host);
    virtual ~EmbeddedWindow() = default;

    // The X window the other process embeds itself into.
    virtual unsigned long SocketId() const = 0;
    // Whether a plug is in (the other process shows).
    virtual bool HasPlug() const = 0;
    // Follows the host's client size.
    virtual void FitToHost() = 0;
};

} // namespace ui
