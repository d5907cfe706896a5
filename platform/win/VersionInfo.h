// Version information of modules. A module's version block is compiled
// into the program and registered under the module's file path at start-up
// (the program registers its own; a stand-in library linked into the
// program may register one under its Windows module name). The Win32
// functions below read the registered blocks.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

struct VersionString {
    WORD language;
    WORD codePage;
    std::string key;   // "FileVersion", "ProductVersion", "buildtime", ...
    std::string value;
};

struct VersionBlock {
    VS_FIXEDFILEINFO fixed = {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::pair<WORD, WORD>> translations; // language id, code page
    std::vector<VersionString> strings;
};

// Registers (or replaces) the block of the module file at modulePath.
void RegisterVersionBlock(const std::string& modulePath, const VersionBlock& block);
// The same for the running program's own file.
void RegisterProgramVersionBlock(const VersionBlock& block);

// The file of a module by name, empty when there is none: null names the
// program; otherwise a module with a registered block whose file name is
// that name (any case), else a loaded shared object of that file name.
std::string FindModuleFile(const char* moduleName);

// 0 when the file has no registered block; *handle is set to 0.
DWORD GetFileVersionInfoSize(const char* path, DWORD* handle);
BOOL GetFileVersionInfo(const char* path, DWORD handle, DWORD size, void* data);
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the pairs of
// language id and code page (FALSE when there are none),
// "\StringFileInfo\<lang><cp>\<key>" (hex, any case) a zero-terminated
// text with its length in characters including the zero.
BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length);
