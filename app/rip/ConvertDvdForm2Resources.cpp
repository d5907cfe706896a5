// The ripping form's template, texts and registration with the task forms.
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/rip/ConvertDvdForm2.h"
#include "medialib/player/DSGMediaPlayerResources.h"
#include "platform/ui/Dialog.h"
#include "platform/win/StringTable.h"

namespace {

// Has to run before a form is built, because the form finds its texts and its template by id. The
// placeholders of a text are a contract with the Format call that fills it: a new wording must
// keep their number, order and types. IDS_RIP_FILE_FAILED gets a name, an unsigned error code and
// a reason; kLogLostText gets the count before the path.
void RegisterRipFormResources()
{
    // Some texts are read back as state. The two split texts must differ, since OnValueChanged
    // tells the modes apart by comparing the row with them, and the stream text carries the id
    // that RipStreamId takes from the row. The even ids 132 to 140 are the tag names listed in
    // kTagNameIds; the file name patterns have the odd ids 131 to 137. Sizes arrive in units of
    // 1048576 bytes, so 5242880 bytes print as "5.0 MB".
    RegisterStringTable({
        {IDS_RIP_CHOOSE_DESTINATION, "Por favor, seleccionar el directorio de destino para el proceso de conversión"},
        {IDS_RIP_DESTINATION_UNWRITABLE, "No puedo escribir en el directorio seleccionado. Por favor, escoger otra carpeta"},
        {131, "Artist\\Album\\Nr-Title"},
        {132, "Titulo"},
        {133, "Artist\\Album-Nr-Title"},
        {134, "Artista"},
        {135, "Artist-Album\\Nr-Title"},
        {136, "Album"},
        {137, "Album\\Nr-Title-Artist"},
        {138, "Año"},
        {139, "sig. "},
        {140, "comentario"},
        {IDS_RIP_FILE_DESCRIPTION, "Descripción del fichero de salida"},
        {IDS_RIP_FILE_FAILED, "Error creando fichero %s. Razón: 0x%x (%s)"},
        {IDS_RIP_ERRORS_SHOW_LOG, "%d error(es) ocurrieron. ¿Desea ver el fichero log?"},
        {kLogLostText, "%d error(es) ocurrieron. No se pudo escribir el fichero log %s (¿disco lleno?); "
                       "esto es lo que guardaría:"},
        {kLogUnwrittenText, "No se pudo escribir el fichero log %s."},
        {IDS_RIP_FILE_FAILED_CONTINUE, "Un error ocurrió mientras se procesaba el fichero %s. Razón: 0x%x (%s).¿Desea continuar?"},
        {2411, "MP3 (variable)"},
        {2412, "OGG"},
        {2413, "OGG (variable)"},
        {2414, "WMA"},
        {2415, "WMA (variable)"},
        {2416, "WAV"},
        {2417, "&Convertir"},
        {2418, "&Parar"},
        {IDS_RIP_DONE, "Conversión completada"},
        {IDS_RIP_MEGABYTES, "%.1f MB"},
        {IDS_RIP_FILE_PROGRESS, "%s (tamaño de salida: %.1f MB; fichero %d/%d)"},
        {2427, "MP3"},
        {2429, "calidad CD: %d kHz; Stereo"},
        {2431, "Calidad archivo: %d kHz; Stereo"},
        {2432, "Calidad teléfono: %s%d kBit; %d kHz; Mono"},
        {2433, "Calidad radio: %s%d kBit; %d kHz; Stereo"},
        {2434, "Calidad CD: %s%d kBit; %d kHz; Stereo"},
        {2435, "Calidad Alta: %s%d kBit; %d kHz; Stereo"},
        {2436, "Calidad fichero: %s%d kBit; %d kHz; Stereo"},
        {IDS_RIP_SPLIT_BY_PROGRAMME, "Por programa"},
        {IDS_RIP_SPLIT_BY_CHAPTER, "Por Capítulo"},
        {IDS_RIP_STREAM, "%s (0x%x)"},
        {IDS_RIP_CHAPTERS, "Capítulos / Títulos"},
        {IDS_RIP_SPLIT, "Splitting"},
        {IDS_RIP_TITLE, "Título %d (%s)"},
        {IDS_RIP_FILE_NAME, "Nombre de archivo"},
        {2457, "¡No puedo cargar el CD/DVD! Por favor, seleccionar una unidad o carpeta..."},
        {CConvertDvdForm2::IDS_RIP_NOTHING_TICKED, "No hay nada marcado para convertir."},
        {CConvertDvdForm2::IDS_RIP_NOTHING_TO_RIP, "No se ha convertido nada:"},
        {CConvertDvdForm2::IDS_RIP_SOME_LEFT_OUT, "Estos elementos marcados no se convierten:"},
        {CConvertDvdForm2::IDS_RIP_TOO_SHORT, "%s: dura menos de 15 segundos"},
        {CConvertDvdForm2::IDS_RIP_NO_AUDIO, "%s: no tiene pista de audio"},
        {CConvertDvdForm2::IDS_RIP_STOPPED,
         "%s: no se ha guardado; la conversión se detuvo antes de terminar este fichero."},
        {CConvertDvdForm2::IDS_RIP_CLOSED,
         "%s: no se ha guardado; la conversión se detuvo al cerrarse su ventana, antes de terminar este fichero."},
        {CConvertDvdForm2::IDS_RIP_STOPPED_UNBEGUN,
         "%s: no se ha guardado; la conversión se detuvo antes de empezar este fichero."},
        {CConvertDvdForm2::IDS_RIP_CLOSED_UNBEGUN,
         "%s: no se ha guardado; la conversión se detuvo al cerrarse su ventana, antes de empezar este fichero."},
        {IDS_RIP_CDDB_ENTRY_REFUSED, "El servidor CDDB ha enviado una entrada de este disco que no se puede leer: "
                                     "el disco se carga sin nombres."},
        {IDS_RIP_CDDB_TIMED_OUT, "El servidor CDDB no ha respondido a tiempo: el disco se carga sin nombres."},
        {CConvertDvdForm2::IDS_RIP_NO_DRIVE,
         "No se ha encontrado ninguna unidad de CD o DVD. Elija una carpeta de DVD con el botón de "
         "«Directorio origen», o declare imágenes de disco como unidades en la variable de entorno "
         "MELODARA_IMAGE_DRIVES (por ejemplo «reader:/ruta/disco.cue») y vuelva a abrir el programa."},
        {IDS_RIP_LANGUAGE, "Idioma"},
    });
    using F = CConvertDvdForm2;
    // The lists are drop-down lists, so a value can be picked but not typed. The height of 100
    // they get below includes the opened list, not just the closed box.
    constexpr DWORD label = SS_LEFT, edit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP,
                    list = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL;
    // Positions are dialog units inside 290 by 260. The right edge of the content is 283: the
    // progress bar ends at 8 + 215 = 223, and the button runs from 229 to 229 + 54 = 283.
    // IDC_NO_DRIVE lies within the area of IDC_TREE, 6 units in from the left and 5 from the top,
    // so both claim the same place. SetRunning shows and hides the controls from IDC_ELAPSED_LABEL
    // to IDC_FILE together. The order of the entries is also the tab order.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Ripeador de Audio CD", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_SOURCE_SECTION, "Static", "Origen  (selección)", label, 8, 20, 275, 14},
            {F::IDC_SELECTION_LABEL, "Static", "Selección", label, 8, 20, 60, 14},
            {F::IDC_SOURCE_LABEL, "Static", "Directorio origen", label, 15, 38, 72, 10},
            {F::IDC_SOURCE, "Edit", "", edit | ES_READONLY, 88, 36, 90, 13, WS_EX_CLIENTEDGE},
            {F::IDC_DRIVES, "ComboBox", "", list, 196, 36, 87, 100},
            {F::IDC_TREE, "Static", "", SS_LEFT, 8, 53, 275, 62},
            {F::IDC_NO_DRIVE, "Static", "", SS_LEFT, 14, 58, 263, 52},
            {F::IDC_OUTPUT_SECTION, "Static", "Configuración de salida", label, 8, 118, 150, 14},
            {F::IDC_PREVIEW_SECTION, "Static", "Previsualización", label, 162, 118, 121, 14},
            {F::IDC_PREVIEW, "Static", "", SS_BLACKRECT, 162, 134, 121, 48},
            {F::IDC_FORMAT_LABEL, "Static", "Formato de audio:", label, 15, 136, 64, 10},
            {F::IDC_FORMAT, "ComboBox", "", list, 80, 134, 76, 100},
            {F::IDC_QUALITY_LABEL, "Static", "Calidad:", label, 15, 150, 64, 10},
            {F::IDC_QUALITY, "msctls_trackbar32", "", WS_TABSTOP, 80, 148, 76, 12},
            {F::IDC_QUALITY_TEXT, "Static", "", label, 15, 164, 146, 10},
            {F::IDC_DESTINATION_SECTION, "Static", "Destino", label, 8, 184, 275, 14},
            {F::IDC_DESTINATION_LABEL, "Static", "Directorio de destino", label, 15, 202, 72, 10},
            {F::IDC_DESTINATION, "Edit", "", edit, 88, 200, 180, 13, WS_EX_CLIENTEDGE},
            {F::IDC_ELAPSED_LABEL, "Static", "Transcurrido:", label, 15, 216, 50, 9},
            {F::IDC_ELAPSED, "Static", "00:00:00", label, 66, 216, 36, 9},
            {F::IDC_ESTIMATED_LABEL, "Static", "Estimado:", label, 108, 216, 40, 9},
            {F::IDC_ESTIMATED, "Static", "00:00:00", label, 150, 216, 36, 9},
            {F::IDC_SIZE_LABEL, "Static", "Tamaño total convertido:", label, 15, 226, 92, 9},
            {F::IDC_SIZE, "Static", "", label, 108, 226, 80, 9},
            {F::IDC_FILE_LABEL, "Static", "Fichero actual:", label, 15, 236, 55, 9},
            {F::IDC_FILE, "Static", "", label, 72, 236, 211, 9},
            {F::IDC_PROGRESS, "VRXTextProgressCtrl", "", 0, 8, 247, 215, 11},
            {F::IDC_START, "Button", "&Convertir", BS_PUSHBUTTON | WS_TABSTOP, 229, 245, 54, 14},
        }});
}

// The preview's transport buttons in the form's blue.
constexpr MediaPlayerFaces kPreviewFaces = {{
    {RGB(0x3A, 0x7C, 0xB0), RGB(0x22, 0x58, 0x88), RGB(0x12, 0x30, 0x50)},
    {RGB(0x5A, 0x9C, 0xD4), RGB(0x33, 0x70, 0xA8), RGB(0x18, 0x3C, 0x62)},
    {RGB(0x1A, 0x48, 0x70), RGB(0x2C, 0x62, 0x94), RGB(0x0C, 0x22, 0x3A)},
}};

// The button is a template argument so that each one yields a function without parameters, whose
// address can be registered as an image generator.
template <int Button>
ImagePixels PreviewButton()
{
    return MediaPlayerButtonStrip(Button, kPreviewFaces);
}

void RegisterPreviewImages()
{
    using F = CConvertDvdForm2;
    // What is handed over is the generator's address, not finished pixels. Id and template
    // argument must name the same button, or the wrong symbol is registered under the id.
    RegisterGeneratedImage(F::IDB_PREVIEW_PLAY, RT_PNG_NAME, &PreviewButton<MPB_PLAY>);
    RegisterGeneratedImage(F::IDB_PREVIEW_STOP, RT_PNG_NAME, &PreviewButton<MPB_STOP>);
    RegisterGeneratedImage(F::IDB_PREVIEW_PAUSE, RT_PNG_NAME, &PreviewButton<MPB_PAUSE>);
    RegisterGeneratedImage(F::IDB_PREVIEW_PREVIOUS, RT_PNG_NAME, &PreviewButton<MPB_PREVIOUS>);
    RegisterGeneratedImage(F::IDB_PREVIEW_NEXT, RT_PNG_NAME, &PreviewButton<MPB_NEXT>);
}

} // namespace

void RegisterRipForm()
{
    // The template uses the window class VRXTextProgressCtrl for IDC_PROGRESS, and a dialog can
    // create a control only once its class is registered.
    CVRXTextProgressCtrl::RegisterClass();
    RegisterRipFormResources();
    RegisterPreviewImages();
    // Registers a factory, not a form: each call makes a new form and passes its ownership to the
    // caller. It comes last, so that texts, template and images are in place before a form can be
    // requested.
    RegisterTaskForm(TASK_RIPPER, [] { return std::make_unique<CConvertDvdForm2>(); });
}
