/*
 * Ties the radio form's settings record to profile section "Settings" through one table of value
 * names, members and defaults. Read fills the record from it, and Write, which the destructor also
 * runs, stores it back. The path naming stays outside that round trip: it is read but not written
 * here, so the record's copy can't overwrite a newer value.
 */
#include "app/radio/RadioSettings.h"

#include "platform/win/Profile.h"

namespace {

constexpr const char* kSection = "Settings";

// The pointer to member lets Read and Write share the table, so a new integer setting needs just
// its member and one row.
struct IntField {
    const char* name;
    int CIRadioForm::CSettings::*field;
    int defaultValue;
};

// Every 32-bit field but the path naming, in the record's order.
constexpr IntField kIntFields[] = {
    {"StartWithLastSettings", &CIRadioForm::CSettings::m_startWithLastSettings, 1},
    {"OverwriteFiles", &CIRadioForm::CSettings::m_overwriteFiles, 0},
    {"CompleteFileRecording", &CIRadioForm::CSettings::m_completeFileRecording, 0},
    {"BufferSize", &CIRadioForm::CSettings::m_bufferSize, 2048},
    {"OffsetPreviousTrack", &CIRadioForm::CSettings::m_offsetPreviousTrack, 5000},
    {"OffsetNextTrack", &CIRadioForm::CSettings::m_offsetNextTrack, 5000},
    {"DSBuffSizeInSamples", &CIRadioForm::CSettings::m_dsBuffSizeInSamples, 48},
    {"RepositoryBuffSizeInBytes", &CIRadioForm::CSettings::m_repositoryBuffSizeInBytes, 2048},
    {"AddBufferSize", &CIRadioForm::CSettings::m_addBufferSize, 2048},
};

} // namespace

CIRadioForm::CSettings::~CSettings()
{
    // Read has to come first: without it the member initialisers would be stored, such as a
    // BufferSize of 0 instead of 2048.
    Write();
}

int CIRadioForm::CSettings::Read()
{
    for (const IntField& f : kIntFields)
        this->*f.field = static_cast<int>(GetProfileInt(kSection, f.name, f.defaultValue));
    m_selectedUrl = GetProfileString(kSection, "SelectedURL", "");
    m_pathNaming = static_cast<int>(GetProfileInt(kSection, "PathNaming", 1));
    return 1;
}

int CIRadioForm::CSettings::Write() const
{
    for (const IntField& f : kIntFields)
        WriteProfileInt(kSection, f.name, this->*f.field);
    WriteProfileString(kSection, "SelectedURL", m_selectedUrl.c_str());
    return 1;
}

std::string CIRadioForm::CSettings::GetPathPattern()
{
    m_pathNaming = static_cast<int>(GetProfileInt(kSection, "PathNaming", 1));
    return RadioPathPattern(m_pathNaming);
}

void CIRadioForm::CSettings::SelectUrl(const std::string& url)
{
    m_selectedUrl = url;
    // Stored at once, so the choice survives even when the destructor does not run.
    WriteProfileString(kSection, "SelectedURL", url.c_str());
}

std::string RadioPathPattern(int pathNaming)
{
    switch (pathNaming) {
    case 0:
        return "%1 - %2";
    case 2:
        return "%S\\%1 - %2";
    case 3:
        return "%S\\%1\\%2";
    default:
        return "%1\\%2";
    }
}
