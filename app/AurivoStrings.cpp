/*
 * Fills the string table with the program's Spanish texts, so that forms and tasks can load a text
 * by its number. One call registers the whole list. The general settings form, for one, loads
 * 57344 (0xE000) as the application title.
 */
#include "app/AurivoStrings.h"

#include "app/AurivoAbout.h"
#include "platform/win/StringTable.h"

void RegisterAurivoStrings()
{
    // The id is the key of its text, so a number must keep its meaning when the wording changes.
    // The same wording can stand under two ids: 2027 and 57344 both hold the product name, 2015
    // and 2079 both read "Ayuda". A new wording may therefore be needed in both places.
    RegisterStringTable({
        {IDS_APP_NAME, "Melodara Audio Studio"},
        {2028, "Varnholt Media"},
        {2006, "Funciones principales"},
        {2009, "Herramientas"},
        {2011, "Configuración"},
        {2015, "Ayuda"},
        {IDS_TASK_BURN, "Grabar CD/DVD"},
        {2068, "Copiar CD"},
        {2069, "Editar ficheros de Audio"},
        {2070, "Capturar Audio"},
        {2071, "Convertir Audio"},
        {2072, "Radio Internet"},
        {2073, "Reproductor"},
        {IDS_TASK_ERASE, "Borrar CD/DVD RW"},
        {2075, "Editor de etiquetas"},
        {2076, "General"},
        {2077, "Ripeador de Audio CD/DVD"},
        {2078, "Ver"},
        {2079, "Ayuda"},
        {2080, "Actualización"},
        {IDS_ABOUT_TITLE, "Información"},
        {2084, "Búsqueda Online"},
        // Branding: the support page, the product's and the maker's sites, the copyright.
        {IDS_SUPPORT_SITE, "https://www.melodara.example/soporte"},
        {IDS_ABOUT_SITE, "https://www.melodara.example/"},
        {IDS_MAKER_SITE, "https://www.varnholt-media.example/"},
        {IDS_ABOUT_COPYRIGHT, "© 2026 Varnholt Media. Todos los derechos reservados."},
        {30316, "Copyright © 2026 Varnholt Media. Todos los derechos reservados."},
        {IDS_FINISH_CURRENT_JOB, "¡Por favor, finalice antes el actual proceso"},
        {IDS_ASK_UPDATE_CHECK, "¿Desea buscar actualizaciones del programa"},
        {2344, "Actualmente esta en modo de grabación,\n¿Realmente desea salir?"},
        {2458, "¡No hay codificador de MP3!\nalgunas funciones podrían no funcionar adecuadamente.\nPor favor, instale "
               "un codec compatible o Windows Media Player 10."},
        {2459, "¡No hay codificador de MP3!\nalgunas funciones podrían no funcionar adecuadamente.\nPor favor, instale "
               "un codec compatible."},
        {IDS_APP_TITLE, "Melodara Audio Studio"},
        {30219, "Fallo la inicialización de OLE. Asegurese de la correcta versión de las librerías OLE"},
    });
}
