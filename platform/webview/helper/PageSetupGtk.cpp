/*
 * Translates the program's page setup to GTK's objects before printing and back after a dialog.
 * Margins are in inches both ways, so a setup keeps its unit over the round trip, and the paper
 * travels by its GTK name. Printer and output file go into the print settings only and are not
 * read back.
 */
#include "platform/webview/helper/PageSetupGtk.h"

namespace ui {

GtkPageSetup* PageSetupToGtk(const PrintPageSetup& setup)
{
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_orientation(page, setup.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                         : GTK_PAGE_ORIENTATION_PORTRAIT);
    // A null name makes GTK take the default paper of the locale.
    GtkPaperSize* paper = gtk_paper_size_new(setup.paper.empty() ? nullptr : setup.paper.c_str());
    gtk_page_setup_set_paper_size(page, paper);
    // The page setup keeps its own copy, so this one is freed here.
    gtk_paper_size_free(paper);
    gtk_page_setup_set_top_margin(page, setup.marginTop, GTK_UNIT_INCH);
    gtk_page_setup_set_bottom_margin(page, setup.marginBottom, GTK_UNIT_INCH);
    gtk_page_setup_set_left_margin(page, setup.marginLeft, GTK_UNIT_INCH);
    gtk_page_setup_set_right_margin(page, setup.marginRight, GTK_UNIT_INCH);
    return page;
}

void PageSetupFromGtk(GtkPageSetup* page, PrintPageSetup& setup)
{
    // Leaves setup with the values it had.
    if (!page)
        return;
    setup.landscape = gtk_page_setup_get_orientation(page) == GTK_PAGE_ORIENTATION_LANDSCAPE;
    setup.paper = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(page));
    setup.marginTop = gtk_page_setup_get_top_margin(page, GTK_UNIT_INCH);
    setup.marginBottom = gtk_page_setup_get_bottom_margin(page, GTK_UNIT_INCH);
    setup.marginLeft = gtk_page_setup_get_left_margin(page, GTK_UNIT_INCH);
    setup.marginRight = gtk_page_setup_get_right_margin(page, GTK_UNIT_INCH);
}

GtkPrintSettings* PrintSettingsOf(const PrintPageSetup& setup)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (!setup.printer.empty())
        gtk_print_settings_set_printer(settings, setup.printer.c_str());
    if (!setup.outputFile.empty()) {
        // Needs an absolute path; for another one GLib gives null and no output address is set.
        gchar* uri = g_filename_to_uri(setup.outputFile.c_str(), nullptr, nullptr);
        if (uri)
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    }
    return settings;
}

} // namespace ui
