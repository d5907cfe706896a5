#include "platform/ui/ThemeImages.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

namespace {

// The built-in theme's rules that name an SVG, each with only its PNG.
constexpr const char* kBitmapRules = R"css(
check:checked { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/check-symbolic.symbolic.png")); }
check:indeterminate { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/dash-symbolic.symbolic.png")); }
treeview.view radio:checked:selected, radio:checked { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/bullet-symbolic.symbolic.png")); }
treeview.view radio:indeterminate:selected, radio:indeterminate { -gtk-icon-source: -gtk-recolor(url("resource:///org/gtk/libgtk/theme/Adwaita/assets/dash-symbolic.symbolic.png")); }
)css";

bool UsesBuiltInTheme()
{
    // GTK_THEME, when set, names the theme in place of the setting.
    if (const char* forced = std::getenv("GTK_THEME"))
        return std::string(forced).rfind("Adwaita", 0) == 0;
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
    const bool builtIn = !name || std::string(name) == "Adwaita";
    g_free(name);
    return builtIn;
}

} // namespace

void PreferThemeBitmaps()
{
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen || !UsesBuiltInTheme())
        return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kBitmapRules, -1, nullptr);
    // Above the theme (which GTK adds with the settings' priority), below
    // the program's own rules and the user's style sheet.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_SETTINGS + 1);
    g_object_unref(provider);
}
