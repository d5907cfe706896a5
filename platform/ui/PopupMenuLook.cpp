/*
 * Holds one callback that supplies two colours and turns its answer into a GTK style sheet for the
 * menu about to open.
 */
#include "platform/ui/PopupMenuLook.h"

#include <wx/menu.h>

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<PopupMenuColours> g_colours{nullptr};

std::string CssColour(COLORREF c)
{
    // Room for "#", six digits and the closing zero; RGB(255, 128, 0) gives "#FF8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

} // namespace

void SetPopupMenuColours(PopupMenuColours colours)
{
    g_colours = colours;
}

void ApplyPopupMenuLook(wxMenu& menu)
{
    // Read once, so the callback tested is the one called even if another thread replaces it
    // meanwhile.
    PopupMenuColours colours = g_colours.load();
    COLORREF top = 0, bottom = 0;
    if (!colours || !colours(top, bottom) || !menu.m_menu)
        return;
    std::string css = "menu { background-image: linear-gradient(to bottom, " + CssColour(top) + ", " +
                      CssColour(bottom) + "); background-color: " + CssColour(top) + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(menu.m_menu), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference, so the provider lives on with the menu.
    g_object_unref(provider);
}
