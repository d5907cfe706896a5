// Texts from outside the program (playlists, station files, streams, the
// track filter file) made fit to store and show: UTF-8 without control
// characters, URLs without blanks at their ends.
#pragma once

#include <string>
#include <vector>

// UTF-8 text as it is; other text read as Windows-1252 (Latin-1 with the
// printable characters of 0x80 to 0x9F) and given as UTF-8.
std::string TextAsUtf8(const std::string& text);
// The lines of one file in one encoding: all as they are when every line is
// UTF-8, else all read as Windows-1252.
void LinesAsUtf8(std::vector<std::string>& lines);
// A title, genre or other text to show: UTF-8, without control characters.
std::string CleanStationText(const std::string& text);
// An address: UTF-8, without blanks and control characters at its ends;
// control characters and blanks inside are percent-encoded.
std::string CleanStationUrl(const std::string& text);
// An address a station can play, as CleanStationUrl gives it: a scheme and
// a host ("http://host...") and no control character, raw or
// percent-encoded.
bool IsStationAddress(const std::string& url);
// XML character references and the five predefined entities decoded; an
// unknown or malformed reference stays as it stands.
std::string DecodeXmlEntities(const std::string& text);
