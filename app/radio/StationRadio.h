// What a station player uses of its HTTP radio object, so that the player
// can run over the real object or over a recording double.
#pragma once

#include "platform/filters/IHttpRadioSource.h"
#include "platform/win/WinTypes.h"

#include <functional>
#include <memory>

class CDSLibHttpRadio2;

class IStationRadio {
public:
    virtual ~IStationRadio() = default;
    virtual HRESULT SetCallback(int reserved1, int reserved2, void* context, HttpRadioCallback callback) = 0;
    virtual HRESULT CheckFilterVersion(int version) = 0;
    virtual HRESULT SetUrl(const char* url) = 0;
    virtual HRESULT SetPreceedingSucceedingTime(int preceding, int succeeding) = 0;
    virtual HRESULT SetPathForSaving(const char* folder, const char* pattern) = 0;
    virtual HRESULT SetStreamTitlePattern(const char* pattern) = 0;
    virtual HRESULT SetDefFileName(const char* name) = 0;
    virtual HRESULT SetClientName(const char* name) = 0;
    virtual HRESULT SetSaveTempCopies(bool keep) = 0;
    virtual HRESULT SetTrackSplitting(int mode, int value) = 0;
    virtual HRESULT AddIgnoreListEntry(const char* text, int value) = 0;
    virtual HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT StopPlayback() = 0;
    virtual HRESULT StartRecording(BYTE recordTitle) = 0;
    virtual HRESULT StopRecording() = 0;
    virtual HRESULT Disconnect() = 0;
    // The media library's object behind it (the visualisation's source), or null.
    virtual CDSLibHttpRadio2* GetHttpRadio() = 0;
};

using StationRadioFactory = std::function<std::unique_ptr<IStationRadio>(HRESULT* result)>;

// Makes a radio object; result is S_OK or the failure of making it.
std::unique_ptr<IStationRadio> CreateStationRadio(HRESULT* result);
// Replaces the maker (tests); an empty one restores the HTTP radio object.
void SetStationRadioFactory(StationRadioFactory factory);
