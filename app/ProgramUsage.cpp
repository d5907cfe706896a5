/*
 * Builds the Spanish help text and the version line and writes them to standard output.
 * PrintInformationOption looks at the first argument alone, lets ProgramUsage or ProgramVersion
 * make the text, and tells its caller through the return value whether anything was printed. The
 * folders in the help are asked for at each call, so the text is put together anew and nothing is
 * kept between calls.
 */
#include "app/ProgramUsage.h"

#include "platform/win/RegistryStore.h"
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXVersionResource.h"

#include <cstdio>
#include <cstring>

namespace {

// Compares the whole argument, case included: "--HELP" or "--help=x" matches no name.
bool IsOption(const char* arg, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::strcmp(arg, name) == 0)
            return true;
    return false;
}

std::string BaseName(const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name stays:
    // "/usr/bin/melodara" and "melodara" both give "melodara".
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

std::string ProgramUsage(const std::string& programName)
{
    const std::string name = BaseName(programName);
    return "Uso: " + name + " [LISTA.pls | close]\n"
           "     " + name + " --help | --version\n"
           "\n"
           "Extrae el audio de CD y DVD, convierte archivos de audio, graba desde la\n"
           "tarjeta de sonido, edita audio, graba, copia y borra discos, y reproduce y\n"
           "graba radio por Internet.\n"
           "Los textos del programa están en español.\n"
           "\n"
           "Argumentos:\n"
           "  LISTA.pls    abre la lista de emisoras en la radio por Internet\n"
           "  close        cierra el programa en marcha; guarda los ajustes y las listas\n"
           "               (termina con 1 si el programa se niega, p. ej. durante una grabación de disco\n"
           "               o mientras graba la radio)\n"
           "  --help, -h   muestra esta ayuda y termina\n"
           "  --version    muestra la versión y termina\n"
           "\n"
           "Solo se ejecuta una instancia: otro inicio entrega sus argumentos a la que\n"
           "está en marcha y termina. SIGTERM y Ctrl+C cancelan los trabajos en marcha y\n"
           "cierran el programa.\n"
           "\n"
           "Entorno:\n"
           "  DISPLAY                la pantalla X en la que se muestra la ventana\n"
           "  MELODARA_IMAGE_DRIVES  unidades de archivos de imagen en lugar de unidades\n"
           "                         ópticas, separadas por «;»: reader:DISCO.cue,\n"
           "                         reader:DISCO.iso, writer:ARCHIVO, noscan\n"
           "  PULSE_SERVER           el servidor de sonido para reproducir y grabar\n"
           "  MELODARA_MACHINE_DIR   la carpeta de los ajustes del equipo\n"
           "\n"
           "Ajustes y datos:\n"
           "  ajustes del usuario  " + RegistryStore::UserFilePath() + "\n"
           "  ajustes del equipo   " + RegistryStore::MachineFilePath() + "\n"
           "  datos (emisoras, filtros, listas)\n"
           "                       " + GetDataFolder(2, "", FALSE) + "\n"
           "  trazas               " + GetDataFolder(3, "Trace", FALSE) + "\n";
}

std::string ProgramVersion()
{
    CVRXVersionResource version;
    // If the version resource cannot be loaded, a fixed product name without a number is the
    // answer, so the option still prints one line.
    if (!version.LoadThisModule())
        return "Melodara Audio Studio\n";
    return version.GetString("ProductName") + " " + version.GetString("ProductVersion") + "\n";
}

bool PrintInformationOption(int argc, char** argv)
{
    // Guards argv[1] below; a start without arguments is left to the caller.
    if (argc < 2)
        return false;
    std::string text;
    if (IsOption(argv[1], {"--help", "-h"}))
        text = ProgramUsage(argv[0]);
    else if (IsOption(argv[1], {"--version"}))
        text = ProgramVersion();
    else
        return false;
    // Written by length and not as a format string, so a "%" in a folder name comes out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return true;
}
