/*
 * Registers what the radio form looks up by number: its texts, its dialog template, its toolbar
 * and its small pictures. RegisterRadioFormResources is the way in and has to run before the form
 * is created from its template. The pictures are drawn in code: each drawing function paints one
 * 16 x 16 cell, Icon turns the cells into pixels, and the image table is given the Icon functions
 * rather than finished pixels.
 */
#include "app/radio/form/RadioFormResources.h"

#include "app/ArtCell.h"
#include "app/AurivoToolBars.h"
#include "app/RivoFormView.h"
#include "app/radio/form/RadioForm.h"
#include "platform/gdiplus/Bitmap.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/Dialog.h"
#include "platform/win/StringTable.h"

using namespace Gdiplus;

namespace {

// All are fully opaque (alpha FF). A colour added here must differ from kArtKey, since Icon turns
// each pixel of exactly that value transparent.
constexpr ARGB kBlue = 0xFF2F6FC0, kDark = 0xFF2B2B2B, kRed = 0xFFD23C32,
               kAmber = 0xFFE0A020, kPaper = 0xFFFFFFFF, kGrey = 0xFF8A94A0;

// A row of 16 x 16 pictures (one, or a button's three states), transparent
// where the drawing leaves the key colour.
template <void (*Draw)(ArtCell&), int Cells = 1>
ImagePixels Icon()
{
    // The strip starts out in the key colour, so a drawing only has to paint what should be seen.
    // With Cells = 3 it is 48 x 16.
    Bitmap strip(16 * Cells, 16, kArtKey);
    for (int i = 0; i < Cells; ++i) {
        // Draw is not told which state it paints; only the cell knows its index, so the drawing
        // functions stay the same for one cell or three.
        ArtCell cell(strip, i);
        Draw(cell);
    }
    ImagePixels pixels = PixelsOf(strip);
    // Only an exact match is cleared. A pixel in which the key colour was mixed with another would
    // stay visible.
    for (std::uint32_t& p : pixels.pixels)
        if (p == kArtKey)
            p = 0;
    return pixels;
}

void Mast(ArtCell& c) // 213: the station's state
{
    // The order matters: the box in the key colour wipes away the lower part of the blue disc and
    // leaves an arc, and the red disc and the legs come afterwards so that they are not wiped too.
    c.Disc(7.5, 5.5, 5.2, kBlue, 4.3), c.Box(2, 6, 12, 6, kArtKey), c.Disc(7.5, 5.5, 1.8, kRed);
    c.Line(7, 6, 4, 15, kDark), c.Line(8, 6, 11, 15, kDark), c.Line(5, 12, 10, 12, kDark);
}

void List(ArtCell& c) // 212: a list of stations
{
    // y takes 3, 7 and 11, which gives three rows, each a blue bullet with a grey bar.
    for (int y = 3; y < 14; y += 4)
        c.Box(2, y, 2, 2, kBlue), c.Box(6, y, 8, 2, kGrey);
}

void Reel(ArtCell& c) // 211: recording settings
{
    c.Disc(8, 8, 6.5, kDark, 5.5), c.Disc(8, 8, 2.2, kRed);
}

void Magnifier(ArtCell& c) // 222: what to search for
{
    c.Disc(6.5, 6.5, 5, kBlue, 3.8), c.Disc(6.5, 6.5, 3.8, 0xFFD8E8F8);
    // Two parallel lines one pixel apart make the handle two pixels thick.
    c.Line(10, 10, 14, 14, kDark), c.Line(11, 10, 15, 14, kDark);
}

void Station(ArtCell& c) // 217: the station's name and URL
{
    c.Box(1, 5, 14, 9, kDark), c.Box(2, 6, 12, 7, 0xFF505860), c.Disc(5, 9.5, 2.4, kAmber);
    // x takes 9, 11 and 13: three thin bars with a one-pixel gap between them.
    for (int x = 9; x < 14; x += 2)
        c.Box(x, 7, 1, 5, kGrey);
    c.Line(4, 4, 12, 1, kDark);
}

void Split(ArtCell& c) // 231: dividing the file
{
    c.Box(1, 4, 6, 9, kGrey), c.Box(2, 5, 4, 7, kPaper), c.Box(9, 4, 6, 9, kGrey), c.Box(10, 5, 4, 7, kPaper);
    c.Line(8, 2, 8, 14, kRed);
}

void Speaker(ArtCell& c) // 165: sound on (a button's three states)
{
    // This line is the same as in Muted, so the loudspeaker does not jump when the button changes
    // picture. Change both together.
    c.Box(2, 6, 3, 4, kDark), c.Line(5, 6, 8, 3, kDark), c.Line(5, 9, 8, 12, kDark), c.Box(8, 3, 1, 10, kDark);
    c.Line(11, 5, 12, 8, kBlue), c.Line(12, 8, 11, 11, kBlue);
}

void Muted(ArtCell& c) // 166: sound off
{
    c.Box(2, 6, 3, 4, kDark), c.Line(5, 6, 8, 3, kDark), c.Line(5, 9, 8, 12, kDark), c.Box(8, 3, 1, 10, kDark);
    c.Line(10, 5, 14, 11, kRed), c.Line(14, 5, 10, 11, kRed);
}

void RegisterTexts()
{
    // %1 stands for a text, while %1!d! is the FormatMessage notation for an integer: whoever
    // formats 2333 must pass three numbers in the order bit rate, channels, sample rate.
    RegisterStringTable({
        {2001, "Desconocido"},
        {2242, "Emisora de radio actual no disponible."},
        {2255, "¿Desea cancelar la grabación?"},
        {2281, "Inicializando..."},
        {2287, "Guardando: %1"},
        {2322, "En reproducción:"},
        {2323, "En grabación:"},
        {2326, "¡Conexión de Internet rota!"},
        {2328, "Saltando: %1"},
        {2331, "Ancho de banda excedido"},
        {2333, "%1!d! Kbit/s , %2!d! Canal(s), %3!d! Hz "},
        {2336, "¡Tiempo de conexión excedido!"},
        {2337, "Conexión establecida"},
        {2338, "Conexión desconectada"},
        {2340, "Servidor con el máximo limite de usuarios"},
        {2344, "Actualmente esta en modo de grabación,\n¿Realmente desea salir?"},
        {2345, "Mostrar todos"},
        {2349, "Lista de Reproducción(*.pls)|*.pls|"},
        {2360, "Mostrar resultados de la busqueda"},
        {2405, "Formato de flujo no soportado."},
        {2408, "Grabar este título"},
        {2409, "Parar grabación"},
        {IDS_RECORDING_DISK_FULL, "No queda espacio en el disco para %1: la grabación se ha detenido y se conserva lo grabado hasta "
               "ahora."},
        {IDS_RECORDING_CANNOT_WRITE, "No se pudo escribir %1: la grabación se ha detenido y se conserva lo grabado hasta ahora."},
    });
}

void RegisterTemplate()
{
    using F = CRadioForm;
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP, edit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    // As in any Windows dialog, the order of the entries is also the order in which Tab visits the
    // controls with WS_TABSTOP. The combo box's height of 100 counts its dropped-down list, so it
    // may reach over the station list below.
    RegisterDialogTemplate(DialogTemplate{
        IDD_IRADIO_FORM, WS_CHILD, 0, 0, 290, 276, "",
        {
            {IDC_FORM_TITLE, "Static", "Radio Internet", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_STATUS_CAPTION, "Static", "Estado", SS_LEFT, 8, 22, 275, 14},
            {1160, "Static", "Emisora:", SS_LEFT, 15, 40, 46, 10},
            {F::IDC_STATION, "Button", " ", BS_PUSHBUTTON | BS_LEFT, 62, 38, 138, 12},
            {1162, "Static", "Título:", SS_LEFT, 15, 53, 46, 10},
            {F::IDC_TITLE, "Static", "", SS_LEFT, 62, 53, 221, 10},
            {1257, "Static", "Información:", SS_LEFT, 15, 66, 46, 10},
            {F::IDC_INFO, "Static", " ", SS_LEFT, 62, 66, 221, 10},
            {F::IDC_MUTE, "Button", "", BS_PUSHBUTTON | WS_TABSTOP, 206, 37, 16, 14},
            {F::IDC_VOLUME, "msctls_trackbar32", "", WS_TABSTOP, 224, 38, 59, 12},
            {F::IDC_RECORD_TITLE, "Button", "Grabar este título", push, 15, 79, 96, 14},
            {F::IDC_LIST_CAPTION, "Static", "Lista de emisoras", SS_LEFT, 8, 97, 160, 14},
            {F::IDC_FAVORITES_BOX, "ComboBox", "", CBS_DROPDOWNLIST | WS_TABSTOP, 170, 97, 113, 100},
            {IDC_STATION_LIST, "Static", "", SS_LEFT, 8, 113, 275, 77},
            {F::IDC_TOOLBAR, "Static", "", SS_LEFT, 8, 191, 275, 16},
            {F::IDC_RECORD_CAPTION, "Static", "Configuración de grabación", SS_LEFT, 8, 209, 275, 14},
            {F::IDC_MUSIC_FOLDER, "Edit", "", edit, 15, 226, 196, 13, WS_EX_CLIENTEDGE},
            {F::IDC_MORE, "Button", "Más…", push, 233, 225, 50, 14},
            {F::IDC_SCHEDULE_TEXT, "Static", "", SS_LEFT, 15, 245, 96, 26},
            {F::IDC_SCHEDULE, "Button", "Cambiar...", push, 113, 242, 44, 14},
            {F::IDC_FILTER_TEXT, "Static", "", SS_LEFT, 161, 245, 74, 26},
            {F::IDC_FILTER, "Button", "Cambiar...", push, 239, 242, 44, 14},
            {F::IDC_HIDDEN, "Button", "", BS_PUSHBUTTON, 0, 0, 1, 1},
        }});
}

} // namespace

void RegisterRadioFormResources()
{
    RegisterTexts();
    RegisterTemplate();
    RegisterRadioToolBar();
    // The two sound pictures are strips of three cells because a button takes one per state; the
    // others are single pictures.
    const std::pair<UINT, ImageGenerator> images[] = {
        {213, &Icon<Mast>},    {212, &Icon<List>},    {211, &Icon<Reel>},  {222, &Icon<Magnifier>},
        {217, &Icon<Station>}, {231, &Icon<Split>},   {165, &Icon<Speaker, 3>}, {166, &Icon<Muted, 3>},
    };
    for (const auto& [id, draw] : images)
        RegisterGeneratedImage(id, RT_PNG_NAME, draw);
}
