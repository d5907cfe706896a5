// The station player's radio object over the media library's HTTP radio.
#include "app/radio/StationRadio.h"

#include "medialib/DSLibHttpRadio2.h"

namespace {

// Passes each call on with its arguments unchanged and returns the library's HRESULT as it is. The
// library object is a member, so it lives exactly as long as this wrapper.
class StationHttpRadio : public IStationRadio {
public:
    // The pointer goes on to the library's constructor, because a constructor has no return value
    // to report with.
    explicit StationHttpRadio(HRESULT* result) : m_radio(result) {}

    HRESULT SetCallback(int r1, int r2, void* context, HttpRadioCallback callback) override
    {
        return m_radio.SetCallback(r1, r2, context, callback);
    }
    HRESULT CheckFilterVersion(int version) override { return m_radio.CheckFilterVersion(version); }
    HRESULT SetUrl(const char* url) override { return m_radio.SetUrl(url); }
    HRESULT SetPreceedingSucceedingTime(int preceding, int succeeding) override
    {
        return m_radio.SetPreceedingSucceedingTime(preceding, succeeding);
    }
    HRESULT SetPathForSaving(const char* folder, const char* pattern) override
    {
        return m_radio.SetPathForSaving(folder, pattern);
    }
    HRESULT SetStreamTitlePattern(const char* pattern) override { return m_radio.SetStreamTitlePattern(pattern); }
    HRESULT SetDefFileName(const char* name) override { return m_radio.SetDefFileName(name); }
    HRESULT SetClientName(const char* name) override { return m_radio.SetClientName(name); }
    HRESULT SetSaveTempCopies(bool keep) override { return m_radio.SetSaveTempCopies(keep); }
    HRESULT SetTrackSplitting(int mode, int value) override { return m_radio.SetTrackSplitting(mode, value); }
    HRESULT AddIgnoreListEntry(const char* text, int value) override { return m_radio.AddIgnoreListEntry(text, value); }
    HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes) override
    {
        return m_radio.AddTrackFilterEntry(kind, text, excludes);
    }
    HRESULT Play() override { return m_radio.Play(); }
    HRESULT StopPlayback() override { return m_radio.StopPlayback(); }
    HRESULT StartRecording(BYTE recordTitle) override { return m_radio.StartRecording(recordTitle); }
    HRESULT StopRecording() override { return m_radio.StopRecording(); }
    HRESULT Disconnect() override { return m_radio.Disconnect(); }
    // The pointer leads into this object: the receiver must not delete it, nor use it after the
    // radio object is gone.
    CDSLibHttpRadio2* GetHttpRadio() override { return &m_radio; }

private:
    CDSLibHttpRadio2 m_radio;
};

// The static starts empty and is built on first use, so the order in which other files initialise
// does not matter. The reference lets the setter replace it.
StationRadioFactory& Factory()
{
    static StationRadioFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<IStationRadio> CreateStationRadio(HRESULT* result)
{
    // A factory that is set takes over completely, and its result is returned unchecked.
    if (Factory())
        return Factory()(result);
    return std::make_unique<StationHttpRadio>(result);
}

void SetStationRadioFactory(StationRadioFactory factory)
{
    // Radios that exist already keep their kind; an empty factory brings the library's radio back
    // for the next ones.
    Factory() = std::move(factory);
}
