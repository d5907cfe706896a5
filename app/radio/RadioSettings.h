// The radio's settings record: the values of profile section "Settings"
// that the radio form holds, read after construction and written back when
// the record goes, and the recording path pattern chosen by "PathNaming".
#pragma once

#include "app/IRadioForm.h"

#include <string>

class CIRadioForm::CSettings {
public:
    CSettings() = default;
    // Writes the record back (Write).
    virtual ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Fills every field from the profile, with the defaults of a missing
    // value; returns 1.
    int Read();
    // Writes every field but the path naming; returns 1.
    int Write() const;
    // Reads "PathNaming" again (default 1), keeps it and gives its pattern;
    // "\" separates folders, "%S" stands for the station's name part.
    std::string GetPathPattern();
    // The station the user clicked: kept in the record, which is written
    // at exit, and in the profile at once.
    void SelectUrl(const std::string& url);

    int m_startWithLastSettings = 1;
    int m_overwriteFiles = 1;
    int m_completeFileRecording = 0;
    int m_bufferSize = 0;
    int m_offsetPreviousTrack = 0;
    int m_offsetNextTrack = 0;
    std::string m_selectedUrl;
    int m_pathNaming = 0;
    int m_dsBuffSizeInSamples = 48;
    int m_repositoryBuffSizeInBytes = 262144;
    int m_addBufferSize = 26000;
};

// The pattern of a "PathNaming" value: 0 "%1 - %2", 2 "%S\%1 - %2",
// 3 "%S\%1\%2", any other "%1\%2".
std::string RadioPathPattern(int pathNaming);
