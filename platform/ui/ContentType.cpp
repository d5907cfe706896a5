/*
 * Asks GIO for a path's type, and for the readable name and icon of such a type. The GLib strings
 * and objects obtained are released here, and results leave as std::string or plain pixels, so
 * callers own no GLib memory.
 */
#include "platform/ui/ContentType.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

namespace ui {

namespace {

// A GLib string handed over to std::string and freed.
std::string take(gchar* text)
{
    // A null string becomes an empty one; g_free accepts null too.
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

} // namespace

std::string ContentTypeOf(const std::string& path, bool isFolder)
{
    if (isFolder)
        return "inode/directory";
    // A FIFO, socket or device is told by its status, never by its name.
    struct stat st;
    // stat follows links, so a link is judged by its target. When stat fails, the name decides,
    // and a path that does not exist still gets a type.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (S_ISFIFO(st.st_mode))
            return "inode/fifo";
        if (S_ISSOCK(st.st_mode))
            return "inode/socket";
        return S_ISBLK(st.st_mode) ? "inode/blockdevice" : "inode/chardevice";
    }
    gboolean uncertain = FALSE;
    return take(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
}

std::string ContentTypeDescription(const std::string& contentType)
{
    return take(g_content_type_get_description(contentType.c_str()));
}

ImagePixels ContentTypeIcon(const std::string& contentType, int size)
{
    ImagePixels out;
    // The default icon theme belongs to the default screen, so the screen is checked first.
    GtkIconTheme* theme = gdk_screen_get_default() ? gtk_icon_theme_get_default() : nullptr;
    if (!theme)
        return out;
    GIcon* icon = g_content_type_get_icon(contentType.c_str());
    GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
    GdkPixbuf* pixbuf = info ? gtk_icon_info_load_icon(info, nullptr) : nullptr;
    // Only 8-bit pixels with at least three channels are unpacked; otherwise the image stays
    // empty.
    if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && gdk_pixbuf_get_n_channels(pixbuf) >= 3) {
        int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
        const guchar* bytes = gdk_pixbuf_read_pixels(pixbuf);
        out.width = gdk_pixbuf_get_width(pixbuf);
        out.height = gdk_pixbuf_get_height(pixbuf);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // Rows may be padded, hence the rowstride: five pixels of three channels fill 15
                // bytes, but the next row may start at 16.
                const guchar* p = bytes + std::size_t(y) * stride + std::size_t(x) * channels;
                std::uint32_t a = alpha ? p[3] : 0xFF;
                out.pixels.push_back(a << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            }
    }
    if (pixbuf)
        g_object_unref(pixbuf);
    if (info)
        g_object_unref(info);
    // GIO handed over a reference with the icon, so it is dropped whether or not the lookup
    // succeeded.
    g_object_unref(icon);
    return out;
}

} // namespace ui
