#include "app/AurivoStrings.h"

#include "platform/win/StringTable.h"

void RegisterAurivoStrings()
{
    RegisterStringTable({
        {2027, "Melodara Audio Studio"},
        {2028, "Varnholt Media"},
        {30219, "Fallo la inicialización de OLE. Asegurese de la correcta versión de las librerías OLE"},
    });
}
