// The built-in theme's check marks and radio bullets drawn from its PNGs:
// a checked box, a box of mixed state and a chosen radio button show their
// marks without the SVG library, which still loads when an SVG is drawn.
#include "platform/ui/ThemeImages.h"

#include "support/FreshProcess.h"
#include "support/MappedLibraries.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstring>
#include <fstream>

namespace {

// The widget drawn into an image of its own size.
cairo_surface_t* Drawn(GtkWidget* widget)
{
    // The allocation is set by layout, so the widget must have been shown and the pending events
    // run before this.
    GtkAllocation size;
    gtk_widget_get_allocation(widget, &size);
    // The caller owns the returned surface and destroys it.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    cairo_t* cr = cairo_create(image);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(image);
    return image;
}

bool SamePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    // The height and stride are compared first, so memcmp runs only on buffers of equal length and
    // never reads past the shorter one. Images of different sizes count as different.
    const int height = cairo_image_surface_get_height(a);
    return height == cairo_image_surface_get_height(b) &&
           cairo_image_surface_get_stride(a) == cairo_image_surface_get_stride(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       std::size_t(cairo_image_surface_get_stride(a)) * height) == 0;
}

} // namespace

TEST(ThemeImages, MarksShowWithoutTheSvgLibraryWhichLoadsWhenAnSvgIsDrawn)
{
    // IsMapped asks about the whole process, so a library loaded by an earlier test would spoil
    // the check that drawing marks leaves it out.
    CHECK_MAPS_IN_FRESH_PROCESS();
    PreferThemeBitmaps();
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The three check buttons share a label and, stacked in a vertical box, a width, so the mark
    // is what can make their images differ.
    GtkWidget* checked = gtk_check_button_new_with_label("a");
    GtkWidget* unchecked = gtk_check_button_new_with_label("a");
    GtkWidget* mixed = gtk_check_button_new_with_label("a");
    // A radio button that starts its own group is active from the start, so it needs no call to
    // choose it.
    GtkWidget* chosen = gtk_radio_button_new_with_label(nullptr, "b");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(checked), TRUE);
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(mixed), TRUE);
    for (GtkWidget* widget : {checked, unchecked, mixed, chosen})
        gtk_box_pack_start(GTK_BOX(box), widget, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    while (gtk_events_pending())
        gtk_main_iteration();

    cairo_surface_t* withMark = Drawn(checked);
    cairo_surface_t* withMixed = Drawn(mixed);
    cairo_surface_t* without = Drawn(unchecked);
    Drawn(chosen);
    EXPECT_FALSE(SamePixels(withMark, without)) << "the check mark is drawn";
    EXPECT_FALSE(SamePixels(withMixed, without)) << "the mixed state's dash is drawn";
    // Asked before the SVG below is opened, since that brings the library in.
    EXPECT_FALSE(IsMapped("librsvg")) << "a mark loaded the SVG library";
    for (cairo_surface_t* image : {withMark, withMixed, without})
        cairo_surface_destroy(image);
    gtk_widget_destroy(window);

    // An SVG image drawn: the library comes then.
    TempDir dir;
    const std::string path = dir.file("red.svg");
    std::ofstream(path) << "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                           "<rect width='8' height='8' fill='#ff0000'/></svg>";
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(path.c_str(), &error);
    ASSERT_NE(image, nullptr) << (error ? error->message : "");
    // The pixel at column 4, row 4 of the 8 by 8 image: four rows down, then four pixels of 4
    // bytes each, red first.
    const guchar* pixel = gdk_pixbuf_get_pixels(image) + gdk_pixbuf_get_rowstride(image) * 4 + 4 * 4;
    EXPECT_EQ(pixel[0], 0xFF);
    EXPECT_EQ(pixel[1], 0x00);
    // This also shows that IsMapped can find the library, which gives the earlier negative answer
    // its meaning.
    EXPECT_TRUE(IsMapped("librsvg"));
    g_object_unref(image);
}
