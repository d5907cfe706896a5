/*
 * Builds a version block in memory and registers it as the program's version information, in one
 * language and code page.
 */
#include "app/AurivoVersion.h"

#include "platform/win/VersionInfo.h"

void RegisterAurivoVersion()
{
    VersionBlock block;
    block.fixed.dwFileVersionMS = 0x00010000;
    block.fixed.dwFileVersionLS = 0x00000000;
    block.fixed.dwProductVersionMS = 0x00010000;
    block.fixed.dwProductVersionLS = 0x00000000;
    const WORD spanish = 0x0C0A;
    const WORD ansi = 1252;
    block.translations = {{spanish, ansi}};
    block.strings = {
        {spanish, ansi, "CompanyName", "Varnholt Media"},
        {spanish, ansi, "ProductName", "Melodara Audio Studio"},
        {spanish, ansi, "FileVersion", "1.0.0.0"},
        {spanish, ansi, "ProductVersion", "1.0.0.0"},
        {spanish, ansi, "buildtime", __DATE__ " " __TIME__},
    };
    RegisterProgramVersionBlock(block);
}
