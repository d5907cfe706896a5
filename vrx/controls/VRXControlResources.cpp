/*
 * Enters the strings, generated images, window classes and dialog templates of the shared controls
 * into the program's tables. RegisterControlResources is the only way in, and one run does
 * everything in that order. The log entry icons are drawn as simple shapes on a PixelLayer and
 * converted to 32-bit pixels; the dialogs are plain lists of controls with id, class, text, style,
 * position and size.
 */
#include "vrx/controls/VRXControlResources.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/PixelLayer.h"
#include "platform/ui/Resources.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/VRXChartWnd.h"
#include "vrx/controls/VRXDialogHeader.h"
#include "vrx/controls/VRXTextProgressCtrl.h"
#include "vrx/controls/VrxAboutDialog.h"
#include "vrx/controls/VrxAboutLogos.h"
#include "vrx/controls/VrxAnalysingFiles.h"
#include "vrx/controls/VrxBrowseForFilesDlg.h"
#include "vrx/controls/VrxMediaLevelCtrl.h"

#include <mutex>

namespace {

constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kWhite = 0xFFFFFF;

// A round badge: an octagon in the colour with a darker rim.
void badge(PixelLayer& l, int left, COLORREF fill, COLORREF rim)
{
    // The corners span 1 to 14 in both directions, which leaves a one-pixel margin in the 16-pixel
    // cell: with left = 32 they run from x = 33 to 46.
    POINT p[] = {{left + 5, 1}, {left + 10, 1}, {left + 14, 5}, {left + 14, 10},
                 {left + 10, 14}, {left + 5, 14}, {left + 1, 10}, {left + 1, 5}};
    // Polygon takes the outline colour before the fill, the reverse of this function's own
    // parameters.
    l.Polygon(p, 8, rim, fill);
}

// Widens a stroke by drawing it again one pixel to the right. That thickens steep and diagonal
// lines; a horizontal one would only get longer.
void thick(PixelLayer& l, POINT a, POINT b, COLORREF c)
{
    l.Line(a, b, c);
    l.Line(POINT{a.x + 1, a.y}, POINT{b.x + 1, b.y}, c);
}

ImagePixels logEntryIcons()
{
    // Icon i owns the columns 16 * i to 16 * i + 15, so each x below is the cell's start plus an
    // offset: the "i" starts at 16 + 7 = 23.
    PixelLayer l(80, 16, kMagenta);
    // 0 finished with errors: orange badge with "!".
    badge(l, 0, RGB(0xF0, 0x90, 0x20), RGB(0xA0, 0x50, 0x00));
    // The right and bottom of a RECT are exclusive: this stroke covers columns 7 and 8, the middle
    // of the cell, and rows 4 to 8. Row 9 stays orange and parts it from the dot.
    l.FillRect(RECT{7, 4, 9, 9}, kWhite);
    l.FillRect(RECT{7, 10, 9, 12}, kWhite);
    // 1 information: blue badge with "i".
    badge(l, 16, RGB(0x30, 0x70, 0xD0), RGB(0x10, 0x40, 0x90));
    l.FillRect(RECT{23, 4, 25, 6}, kWhite);
    l.FillRect(RECT{23, 7, 25, 12}, kWhite);
    // 2 error: red badge with a cross.
    badge(l, 32, RGB(0xD8, 0x20, 0x20), RGB(0x90, 0x00, 0x00));
    thick(l, POINT{37, 5}, POINT{42, 11}, kWhite);
    thick(l, POINT{42, 5}, POINT{37, 11}, kWhite);
    // 3 warning: yellow triangle with "!".
    POINT tri[] = {{55, 1}, {56, 1}, {63, 14}, {48, 14}};
    // The base runs from x = 48 to 63, the full width of the cell, so a wider triangle would spill
    // into the neighbouring icons.
    l.Polygon(tri, 4, RGB(0x90, 0x70, 0x00), RGB(0xF8, 0xD0, 0x30));
    l.FillRect(RECT{55, 5, 57, 10}, 0);
    l.FillRect(RECT{55, 11, 57, 13}, 0);
    // 4 completed: green badge with a tick.
    badge(l, 64, RGB(0x30, 0xA0, 0x40), RGB(0x10, 0x60, 0x20));
    thick(l, POINT{68, 8}, POINT{70, 11}, kWhite);
    thick(l, POINT{70, 11}, POINT{75, 4}, kWhite);

    ImagePixels out{l.Width(), l.Height(), {}};
    // Rows are the outer loop, so pixel (x, y) lands at index y * 80 + x, for example (16, 1) at
    // 96.
    for (int y = 0; y < l.Height(); ++y)
        for (int x = 0; x < l.Width(); ++x) {
            // COLORREF holds red in its low byte, the output holds blue there: RGB(0x30, 0x70,
            // 0xD0) is 0xD07030 here and leaves as 0xFF3070D0. Alpha is FF throughout, so magenta
            // comes out as the opaque 0xFFFF00FF and has to be masked by its colour.
            COLORREF c = l.GetPixel(x, y);
            out.pixels.push_back(0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
                                 GetBValue(c));
        }
    return out;
}

// Each bar shares its row with its caption, y = 76 or 100, and starts at x = 78, clear of the
// caption's end at 75. Bars and Cancel button share a right edge: 78 + 250 = 253 + 75 = 328.
void registerTaskProgressTemplate()
{
    constexpr const char* bar = CVRXTextProgressCtrl::kClassName;
    RegisterDialogTemplate(DialogTemplate{
        IDD_TASK_PROGRESS, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 334, 267, "Progreso",
        {
            {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 253, 246, 75, 14},
            {50020, "Static", "", SS_LEFT, 5, 7, 320, 59},
            {50018, "Static", "Tareas en progreso", SS_LEFT, 5, 76, 70, 12},
            {50015, bar, "", 0, 78, 76, 250, 14},
            {50019, "Static", "Progreso total", SS_LEFT, 5, 100, 70, 12},
            {50017, bar, "", 0, 78, 100, 250, 14},
            {50014, "SysListView32", "", LVS_REPORT | WS_TABSTOP, 5, 127, 320, 77},
            {50016, "Button", "&Guardar registro…", BS_PUSHBUTTON | WS_TABSTOP, 253, 208, 74, 14},
            {50023, "Static", "Tiempo de inicio", SS_LEFT, 5, 208, 80, 12},
            {50022, "Static", "00:00:00", SS_LEFT, 90, 208, 40, 12},
            {50024, "Static", "Tiempo restante", SS_LEFT, 5, 224, 80, 12},
            {50021, "Static", "00:00:00", SS_LEFT, 90, 224, 40, 12},
            {50025, "Static", "", SS_ETCHEDHORZ, 7, 240, 320, 1},
        }});
}

void registerAboutTemplate()
{
    using D = CVrxAboutDialog;
    // SS_NOTIFY makes a static control report clicks to its parent, which it does not do by
    // default, so clicks on the logos reach the dialog.
    constexpr DWORD button = BS_PUSHBUTTON | WS_TABSTOP, link = button | BS_LEFT, logo = SS_BITMAP | SS_NOTIFY;
    RegisterDialogTemplate(DialogTemplate{
        D::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 380, 245, "Acerca de",
        {
            {D::IDC_VERSION_LABEL, "Static", "Versión:", SS_LEFT, 10, 5, 100, 12},
            {D::IDC_VERSION, "Static", "", SS_LEFT, 120, 5, 150, 12},
            {D::IDC_UPDATE, "Button", "Buscar &updates", button, 275, 5, 95, 12},
            {D::IDC_PRODUCT_LOGO, "Static", "", logo, 15, 40, 100, 34},
            {D::IDC_COPYRIGHT, "Static", "", SS_LEFT, 120, 40, 240, 20},
            {D::IDC_LINK1, "Button", "", link, 120, 60, 150, 14},
            {D::IDC_LEGAL, "Static",
             "Advertencia: este programa está protegido por las leyes de derechos de autor y por tratados "
             "internacionales. Su reproducción o distribución no autorizadas, totales o parciales, pueden ser "
             "perseguidas conforme a la ley.",
             SS_LEFT, 10, 80, 360, 25},
            {D::IDC_DEVELOPER_LOGO, "Static", "", logo, 15, 110, 100, 34},
            {D::IDC_LINK2, "Button", "", link, 120, 130, 150, 14},
            {D::IDC_DEVELOPER, "Static", "Partes de este programa han sido desarrollados por %s.", SS_LEFT, 10, 150,
             360, 12},
            {D::IDC_INFORMATION, "Static", "Puede encontrar información adicional aquí", SS_LEFT, 10, 170, 360, 12},
            {D::IDC_LINK3, "Button", "", link, 120, 185, 150, 14},
            {D::IDC_OK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 295, 220, 75, 14},
        }});
}

// The results list covers y = 20 to 55, over the item text at 20 to 32 and the bar at 40 to 52, so
// the list and those two can be read only in turn. The button's click arrives as IDOK, whatever
// its caption says.
void registerAnalysingFilesTemplate()
{
    using D = CVrxAnalysingFiles;
    RegisterDialogTemplate(DialogTemplate{
        D::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 252, 85, "Progreso",
        {
            {D::IDC_TITLE, "Static", "", SS_LEFT, 35, 5, 210, 12},
            {D::IDC_ITEM, "Static", "", SS_LEFT, 35, 20, 210, 12},
            {D::IDC_RESULTS, "XListCtrl", "", LVS_REPORT | LVS_NOCOLUMNHEADER | WS_TABSTOP, 35, 20, 210, 35},
            {D::IDC_PROGRESS, CVRXTextProgressCtrl::kClassName, "", 0, 35, 40, 210, 12},
            {D::IDC_SEPARATOR, "Static", "", SS_ETCHEDHORZ, 10, 60, 235, 1},
            {IDOK, "Button", "&Cancelar", BS_DEFPUSHBUTTON | WS_TABSTOP, 170, 65, 75, 14},
        }});
}

// LVS_SHOWSELALWAYS keeps the selection of each list visible while the focus is in the other. Both
// lists and the Cancel button end at x = 433: 152 + 281, 7 + 426 and 373 + 60.
void registerBrowseForFilesTemplate()
{
    using D = CVrxBrowseForFilesDlg;
    RegisterDialogTemplate(DialogTemplate{
        D::IDD, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 440, 300,
        "Selecciona los ficheros y arrastarlos a la lista inferior",
        {
            {D::IDC_SHELL_TREE, ui::FolderTree::kHostClass, "", WS_TABSTOP | WS_BORDER, 7, 7, 140, 128},
            {D::IDC_SHELL_LIST, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 152, 7, 281, 128},
            {D::IDC_SELECTED_LABEL, "Static", "Ficheros seleccionados", SS_LEFT, 7, 141, 300, 10},
            {D::IDC_SELECTED_LIST, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 7, 153, 426, 118},
            {D::IDC_TOTAL, "Static", "", SS_LEFT, 7, 280, 200, 10},
            {IDOK, "Button", "&Aceptar", BS_DEFPUSHBUTTON | WS_TABSTOP, 305, 277, 60, 16},
            {IDCANCEL, "Button", "&Cancelar", BS_PUSHBUTTON | WS_TABSTOP, 373, 277, 60, 16},
        }});
}

} // namespace

void RegisterControlResources()
{
    static std::once_flag once;
    // Callers on other threads wait here until the first run has finished. If the run throws, the
    // flag stays unset and the next call starts over from the strings. Nothing in the run may call
    // this function again, as it would wait for itself.
    std::call_once(once, [] {
        // String 2393 matches the number of entries from 2394 to 2404, which is 11, so the two
        // change together. A translation has to keep the placeholders: %d needs an integer, %1.1f
        // a double and %s a string. The filter 30218 pairs a label with a pattern, split by a bar
        // and closed by a double bar.
        RegisterStringTable({
            {2393, "11"},
            {2394, "8560000000 DVD+R DL (8.5 GB)"},
            {2395, "4650000384 DVD (4.7 GB)"},
            {2396, "2100000768 2 GB"},
            {2397, "1050000384 1 GB"},
            {2398, "730000384 CD-R (700 MB)"},
            {2399, "530000896 512 MB"},
            {2400, "260000768 256 MB"},
            {2401, "130000896 128 MB"},
            {2402, "65000448 64 MB"},
            {2403, "32500736 32 MB"},
            {2404, "0 Manual (0 MB)"},
            {28066, "Manual"},
            {30006, "Descripción"},
            {30016, "MB"},
            {30129, "Utilizar una carpeta del disco duro"},
            {30130, "Seleccionar una carpeta del disco…"},
            {30131, "Seleccionar un fichero imagen…"},
            {30176, "HDD Seleccionado"},
            {30007, "Tiempo"},
            {30124, "Abriendo búsqueda de dialogo…"},
            {30125, "…"},
            {30126, "Por favor, seleccionar un nombre de fichero valido"},
            {30127, "%1\nEeste fichero ya existe, ¿\nReemplaza el fichero existente?"},
            {30128, "¡Por favor, seleccione una carpeta valida!"},
            {30216, "Por favor, seleccionar una carpeta"},
            {30217, "Por favor, seleccionar un fichero"},
            {30218, "Todos los ficheros (*.*)|*.*||"},
            {30221, "&Cerrar"},
            {30222, "¿Realmente desea cancelar el proceso actual"},
            {30223, "KB/s"},
            {30224, "MB/s"},
            {30225, "Progreso de grabación"},
            {30158, "Manual (%d B)"},
            {30175, "Manual (%d kB)"},
            {30184, "Manual (%d MB)"},
            {30211, "Manual (%d GB)"},
            {30212, "B"},
            {30213, "KB"},
            {30214, "MB"},
            {30215, "GB"},
            {30234, "Progreso de grabación"},
            {30239, "Por favor, seleccionar la carpeta donde los ficheros de video deben colocarse"},
            {30240, "CD x"},
            {30241, "DVD x"},
            {30304, "%1.1f GB"},
            {30185, "&Cancelar"},
            {30285, "&Aceptar"},
            {30325, "Analizando ficheros"},
            {30326, "Los siguientes ficheros no están soportados:"},
            {30305, "%d MB"},
            {30294, "Nombre"},
            {30295, "Tamaño"},
            {30296, "Tipo"},
            {30297, "Modificar"},
            {30298, "Ruta"},
            {30299, "Total:%s"},
            {30306, "Selecciona ficheros o carpetas arrastrándolas a la lista inferior"},
            {30307, "Ficheros y carpetas seleccionadas"},
            {CVrxAboutDialog::IDS_PRODUCT_SITE, "https://www.melodara.com"},
            {CVrxAboutDialog::IDS_DEVELOPER_SITE, "https://www.varnholt-media.com"},
        });
        // The images are registered as pointers to the functions that draw them, not as finished
        // pixels.
        RegisterGeneratedImage(CVrxAboutDialog::IDB_PRODUCT_LOGO, RT_BITMAP_NAME, &DrawProductLogo);
        RegisterGeneratedImage(CVrxAboutDialog::IDB_DEVELOPER_LOGO, RT_BITMAP_NAME, &DrawDeveloperLogo);
        RegisterGeneratedImage(IDB_LOG_ENTRY_ICONS, RT_BITMAP_NAME, &logEntryIcons);
        // The templates name window classes only by string, so a class has to be registered by the
        // time a dialog that uses it is created.
        CVRXTextProgressCtrl::RegisterClass();
        CVRXChartWnd::RegisterClass();
        CVRXDialogHeader::RegisterClass();
        CVrxMediaLevelCtrl::RegisterClass();
        registerTaskProgressTemplate();
        registerAboutTemplate();
        registerAnalysingFilesTemplate();
        registerBrowseForFilesTemplate();
    });
}
