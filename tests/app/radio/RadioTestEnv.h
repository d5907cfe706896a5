// What every radio test stands on: a registry of its own with the program's
// profile root, a per-user data folder and temporary folder of its own, and
// the radio's texts.
#pragma once

#include "app/radio/RadioStrings.h"
#include "app/radio/StationList.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "support/RegistryEnv.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// Must be constructed before the lists or settings under test, because their paths and profile
// values come from it. The environment variables are process-wide: the destructor puts them back
// while m_registry, and with it the folder, still exists.
class RadioTestEnv {
public:
    RadioTestEnv()
    {
        SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
        RegisterRadioStrings();
        RegisterStringTable({{2027, "Melodara Audio Studio"}, {57344, "Melodara Audio Studio"}});
        std::filesystem::create_directories(Temp());
        std::filesystem::create_directories(Data());
        // The old values have to be read before the setenv calls below replace them.
        m_oldTmp = Get("TMPDIR");
        m_oldData = Get("XDG_DATA_HOME");
        ::setenv("TMPDIR", Temp().c_str(), 1);
        ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
    }
    ~RadioTestEnv()
    {
        Restore("TMPDIR", m_oldTmp);
        Restore("XDG_DATA_HOME", m_oldData);
    }

    std::string Temp() const { return m_registry.Dir().file("tmp"); }
    std::string Data() const { return m_registry.Dir().file("data"); }
    std::string File(const std::string& name) const { return m_registry.Dir().file(name); }
    std::string Folder() const { return m_registry.Dir().path(); }
    bool TempIsEmpty() const { return std::filesystem::is_empty(Temp()); }

private:
    // An unset variable is returned as "\x01", so that Restore can tell it from one set to an
    // empty text: the first is unset again, the second is set to empty.
    static std::string Get(const char* name)
    {
        const char* v = std::getenv(name);
        return v ? v : "\x01";
    }
    static void Restore(const char* name, const std::string& value)
    {
        if (value == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }

    RegistryEnv m_registry;
    std::string m_oldTmp;
    std::string m_oldData;
};

// Replaces any earlier content. The stream is a temporary, so it is flushed and closed when the
// statement ends and the file can be read straight afterwards. Binary mode keeps line ends and
// NULs as given.
inline void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// One text field of every station, in list order.
inline std::vector<std::string> StationTexts(const CStationList& list, std::string StationValues::*field = &StationValues::url)
{
    // The field is a pointer to member, so a single loop serves addresses, titles and other text
    // fields.
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i)
        texts.push_back(list.GetStationAt(i)->*field);
    return texts;
}
