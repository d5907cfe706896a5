// The radio's track filter: which tracks the recorder keeps or skips by
// their artist or title, kept in "Filter.wrf" and handed to every radio
// object that starts.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

class IStationRadio;

struct RadioFilterEntry {
    // 0 artist, 1 title.
    LONG tag = 0;
    // 0 the tag contains the text, 1 it does not.
    LONG excludes = 0;
    std::string text;
    bool operator==(const RadioFilterEntry&) const = default;
};

class RadioFilterList {
public:
    // Reads "Filter.wrf" of the per-user data folder.
    RadioFilterList();
    // Reads the file at path: missing gives an empty, enabled list; a file
    // that breaks off or claims more than it holds an empty, disabled one.
    explicit RadioFilterList(const std::string& path);
    // Writes the file, unless it could not be read and the list was never
    // replaced since (a damaged file is kept).
    ~RadioFilterList();
    RadioFilterList(const RadioFilterList&) = delete;
    RadioFilterList& operator=(const RadioFilterList&) = delete;

    const std::vector<RadioFilterEntry>& GetEntries() const { return m_entries; }
    bool IsEnabled() const { return m_enabled; }
    // The user's new filter (the dialog's OK).
    void Replace(std::vector<RadioFilterEntry> entries, bool enabled);

    // "Artista Contenidos 'x' ; Titulo No contiene 'y'", or "Apagar" when
    // the list is empty or disabled.
    std::string GetDescription() const;
    // Hands the filter to the radio object (nothing without one).
    void Apply(IStationRadio* radio) const;
    // Replaces the file unless it holds this list already; a failed write
    // keeps the old one.
    HRESULT Save() const;

    // The file's bytes, and their reading: false when they break off.
    static std::vector<BYTE> Encode(const std::vector<RadioFilterEntry>& entries, bool enabled);
    static bool Decode(const std::vector<BYTE>& bytes, std::vector<RadioFilterEntry>& entries, bool& enabled);

    static std::string TagName(LONG tag);
    static std::string RelationName(LONG excludes);

private:
    void Read();

    std::string m_path;
    std::vector<RadioFilterEntry> m_entries;
    bool m_enabled = true;
    // The file exists but was not read: leave it until the user saves.
    bool m_keepFile = false;
};
