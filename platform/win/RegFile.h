// The text form of a registry tree: REGEDIT4 syntax in UTF-8.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Company\Product]
//   "Name"="text with \\ and \""
//   "Count"=dword:0000000a
//   @="default value"
//   "Data"=hex:01,02,ff
//   "Path"=hex(2):25,48,4f,4d,45,25,00
//
// Strings are written quoted when they end in their one terminating zero
// and hold no control character; any other string (and every other type)
// is written as hex(type):bytes, so every value reads back byte for byte.
// Long hex lists are continued on the next line after ",\".
#pragma once

#include "platform/win/RegistryTree.h"

#include <string>

std::string FormatRegFile(const RegistryKey& root, const std::string& rootName);

struct RegParseError {
    int line = 0; // 0: no error
    std::string message;
};

// Reads a whole file's text into root (which should be empty). Every key
// path must start with rootName. On a damaged text the parts that could be
// read are in root and the first fault is returned; a text that stops in
// the middle of a line or of a continued value counts as damaged.
RegParseError ParseRegFile(const std::string& text, const std::string& rootName, RegistryKey& root);
