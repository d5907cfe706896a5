/*
 * Supplies the converter's Spanish texts and its dialog layout, and makes the form available as a
 * task. RegisterConvertForm is the entry point: it registers the progress control's window class,
 * then the strings and the template, and last a factory for the form. That order means everything
 * the form looks up by id or class name is in place before the factory can be called. Ids in the
 * tables have to match those the form's code uses, since they are the only link between the two.
 */
#include "app/audio/ConvertForm.h"

#include "app/AurivoStrings.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "platform/ui/SpinButton.h"
#include "platform/win/StringTable.h"
#include "vrx/controls/XListCtrl.h"

namespace {

void RegisterConvertFormResources()
{
    RegisterAudioFileFailureStrings();
    // The rates and bit rates are runs of consecutive ids in ascending order: 2186 to 2195 cover 6
    // to 48 kHz, and 2198 to 2215 cover 8 to 350 kbits/s. A value inserted in the middle would
    // shift the ids after it. Texts 2467 to 2469 start in lower case because they are fragments,
    // not whole sentences.
    RegisterStringTable({
        {CConvertForm::IDS_ASK_REMOVE_PARTIAL, "Borrar el fichero parcialmente convertido?"},
        {CConvertForm::IDS_MONO, "Mono"},
        {CConvertForm::IDS_STEREO, "Estéreo"},
        {CConvertForm::IDS_JOINT_STEREO, "Unir Estereo"},
        {2022, "Ninguno"},
        {IDS_PATH_COLUMN, "Ruta"},
        {2033, "Tipo"},
        {2034, "Longitud"},
        {2035, "Autor"},
        {2036, "Titulo"},
        {2037, "Canales"},
        {2038, ".wav.mp3.mp2.mp1.mpeg.ogg.wma.avi.mpc.mp+"},
        {2048, "Ratio"},
        {2049, "Bit rate"},
        {CConvertForm::IDS_PROFILE, "Perfil"},
        {2052, "Comenzar"},
        {2053, "Parar"},
        {2186, "6 kHz"}, {2187, "8 kHz"}, {2188, "11.025 kHz"}, {2189, "12 kHz"}, {2190, "16 kHz"},
        {2191, "22.05 kHz"}, {2192, "24 kHz"}, {2193, "32 kHz"}, {2194, "44.1 kHz"}, {2195, "48 kHz"},
        {2198, "8 kbits/s"}, {2199, "16 kbits/s"}, {2200, "24 kbits/s"}, {2201, "32 kbits/s"},
        {2202, "40 kbits/s"}, {2203, "48 kbits/s"}, {2204, "56 kbits/s"}, {2205, "64 kbits/s"},
        {2206, "80 kbits/s"}, {2207, "96 kbits/s"}, {2208, "112 kbits/s"}, {2209, "128 kbits/s"},
        {2210, "160 kbits/s"}, {2211, "192 kbits/s"}, {2212, "224 kbits/s"}, {2213, "256 kbits/s"},
        {2214, "320 kbits/s"}, {2215, "350 kbits/s"},
        {CConvertForm::IDS_NO_CODEC, "¡No hay un codec de audio que soporte esta operación!"},
        {kConvertFailuresHeader, "No se pudieron convertir estos ficheros:"},
        {2467, "no se puede crear el fichero de destino"},
        {2468, "no se pudo escribir el fichero de destino (¿disco lleno?)"},
        {2469, "no hay un codec de audio para el formato elegido"},
        {CConvertForm::IDS_NO_AUDIO_IN_FOLDER, "La carpeta soltada no contiene ficheros de audio que se puedan convertir."},
        {CConvertForm::IDS_NOTHING_TO_CONVERT, "No hay ficheros en la lista. Añada los ficheros de audio que desea convertir."},
        {CConvertForm::IDS_FORMAT_NOT_SUPPORTED, "El formato seleccionado no esta soportado por este codec.\nPor favor, seleccionar un formato valido."},
    });
    using F = CConvertForm;
    // The radio style has no WS_GROUP: MP2 adds it to open the group, and the channels combo's
    // WS_GROUP closes it, so checking one format clears the other four. The drop-down list style
    // lets the user pick listed values only, never type one.
    constexpr DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP, radio = BS_AUTORADIOBUTTON,
                    list = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL;
    // Order and position both matter here. The spin button takes the control just before it as its
    // buddy, so it must directly follow the quality edit. The quality row lies on the minimum and
    // maximum row, both at y 225 to 227, so only one set can be shown at a time. A combo's height
    // of 120 includes its dropped list, which is why it reaches over the controls below. The file
    // list lacks LVS_SINGLESEL, so several rows can be selected for removal.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Convertir ficheros de audio", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_SOURCES_LABEL, "Static", "Ficheros de fuentes", SS_LEFT, 8, 22, 275, 14},
            {F::IDC_TOOLBAR_PLACE, "Static", "", SS_LEFT, 200, 22, 82, 13},
            {F::IDC_LIST, "SysListView32", "", LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 8, 38, 275, 78},
            {F::IDC_DESTINATION_LABEL, "Static", "Directorio destino", SS_LEFT, 8, 120, 275, 14},
            {F::IDC_DESTINATION, "Edit", "", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 15, 136, 250, 13,
             WS_EX_CLIENTEDGE},
            {F::IDC_SAVE_IN_SOURCE, "Button", "Guardar el resultado en el directorio fuente", check, 15, 152, 260, 10},
            {F::IDC_DELETE_SOURCES, "Button", "Borrar ficheros fuente después de la conversión", check, 15, 163, 260,
             10},
            {F::IDC_FORMAT_LABEL, "Static", "Formato de destino", SS_LEFT, 8, 176, 275, 14},
            {F::IDC_MP2, "Button", "MP2", radio | WS_GROUP | WS_TABSTOP, 15, 193, 60, 10},
            {F::IDC_MP3, "Button", "MP3", radio, 15, 205, 60, 10},
            {F::IDC_OGG, "Button", "OGG Vorbis", radio, 15, 217, 60, 10},
            {F::IDC_WAV, "Button", "WAV (PCM)", radio, 15, 229, 60, 10},
            {F::IDC_WMA, "Button", "WMA", radio, 15, 241, 60, 10},
            {F::IDC_CHANNELS_LABEL, "Static", "Canales:", SS_LEFT, 82, 195, 44, 10},
            {F::IDC_CHANNELS, "ComboBox", "", list | WS_GROUP, 128, 193, 154, 120},
            {F::IDC_RATE_LABEL, "Static", "Frecuencia:", SS_LEFT, 82, 211, 44, 10},
            {F::IDC_RATE, "ComboBox", "", list, 128, 209, 64, 120},
            {F::IDC_BIT_RATE_LABEL, "Static", "Bit rate:", SS_LEFT, 197, 211, 30, 10},
            {F::IDC_BIT_RATE, "ComboBox", "", list, 227, 209, 55, 120},
            {F::IDC_MINIMUM_LABEL, "Static", "Mínimo:", SS_LEFT, 82, 227, 44, 10},
            {F::IDC_MINIMUM, "ComboBox", "", list, 128, 225, 64, 120},
            {F::IDC_MAXIMUM_LABEL, "Static", "Máximo:", SS_LEFT, 197, 227, 30, 10},
            {F::IDC_MAXIMUM, "ComboBox", "", list, 227, 225, 55, 120},
            {F::IDC_QUALITY_LABEL, "Static", "Calidad:", SS_LEFT, 82, 227, 44, 10},
            {F::IDC_QUALITY, "Edit", "", ES_LEFT | WS_TABSTOP, 128, 225, 144, 13, WS_EX_CLIENTEDGE},
            {F::IDC_QUALITY_SPIN, UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS, 272, 225, 10, 13},
            {F::IDC_PROGRESS, "VRXTextProgressCtrl", "", 0, 82, 243, 140, 12},
            {F::IDC_CONVERT, "Button", "&Convertir", BS_PUSHBUTTON | WS_TABSTOP, 228, 242, 54, 14},
        }});
}

} // namespace

void RegisterConvertForm()
{
    // The template names this control by its class name, and a dialog with an unregistered control
    // class cannot be created, so the class has to exist before the first form opens.
    CVRXTextProgressCtrl::RegisterClass();
    RegisterConvertFormResources();
    // Each call of the factory builds a new form and hands its ownership to the caller.
    RegisterTaskForm(TASK_CONVERT, [] { return std::make_unique<CConvertForm>(); });
}
