/*
 * Puts the radio's Spanish texts into the string table with a single call, each under a numeric
 * id, four of which have names in the header.
 */
#include "app/radio/RadioStrings.h"

#include "platform/win/StringTable.h"

void RegisterRadioStrings()
{
    // A reworded text has to keep its placeholders: the span text carries %1, %2 and %3, while
    // 2342 and 2343 use the printf form %s, so the two styles can't be swapped. The doubled
    // backslashes are single ones in the stored text.
    RegisterStringTable({
        {2090, "Titulo"},
        {2233, "Artista"},
        {IDS_SCHEDULE_OFF, "Apagar"},
        {IDS_RECORDING_TIME, "Grabando %1 (hrs:min:seg)."},
        {IDS_RECORDING_TIME_LEFT, "Grabando  %1 (hrs:min:seg). Restante: %2 (hrs:min:seg )"},
        {IDS_SCHEDULE_SPAN, "De %1 a %2 (%3)"},
        {2271, "Contenidos"},
        {2272, "No contiene"},
        {2273, "Etiqueta"},
        {2274, "Tipo"},
        {2279, "Valor"},
        {2284, "Parado"},
        {2296, "Inicialización fallo.\nPor favor, chequear la tarjeta de sonido y la instalación de DirectX"},
        {2325, "Fecha final anterior a fecha de inicio:\nPor favor, revise su configuración"},
        {2329, "antes"},
        {2330, "después"},
        {2342, "%s\\Emisora\\Artista – Pista de Audio"},
        {2343, "%s\\Emisora\\Artista\\Pista de Audio"},
        {2351, "Nombre favorito"},
        {2352, "esta en uso"},
        {2355, "No"},
        {2356, "Sí"},
        {2357, "Siguiente favorito"},
        {2362, "Dispositivo:"},
        {2406, "Filtro instalado de DirectShow erróneo!\nPor favor reinstalar la aplicación."},
        {32817, "Añadir una entrada"},
        {32818, "Borrar las entradas seleccionadas"},
        {61716, "Por favor, introduzca un número entero entre %1 y %2."},
    });
}
