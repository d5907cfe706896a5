// The running side of one station: its HTTP radio object, configured from
// the station's recording settings and the radio settings, playing and
// recording, and its stream events handed to the radio form. Also keeps
// the process-wide sum of the connected streams' bitrates against the
// user's bandwidth limit.
#pragma once

#include "app/radio/StationRadio.h"
#include "platform/ui/Messages.h"
#include "platform/win/Subscription.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class IStationPlayerOwner;
class StationRecord;

class StationPlayer {
public:
    // Copies the station's fields; the station's player field is the
    // caller's to set.
    explicit StationPlayer(StationRecord* station);
    // Clears the station's player field, releases the radio object and
    // empties the station's status text.
    ~StationPlayer();
    StationPlayer(const StationPlayer&) = delete;
    StationPlayer& operator=(const StationPlayer&) = delete;

    // Creates and configures the radio object (nothing when it exists);
    // without an owner only the URL is set. A failure releases it again.
    HRESULT StartPlaying(IStationPlayerOwner* owner);
    // Stops the list's other player, then plays this station.
    HRESULT Play(IStationPlayerOwner* owner);
    // 0, or 1 without a radio object; a recording goes on.
    HRESULT StopPlaying();
    // 0 started, 1 already recording, or the failure. seconds > 0: a timed
    // recording.
    HRESULT StartRecording(IStationPlayerOwner* owner, const std::string& saveFolder, const std::string& pathPattern,
                           int seconds);
    HRESULT StopRecording();
    // After a reconnection: records again when the recording flag is set;
    // 1 otherwise.
    HRESULT ResumeRecording();
    // Disconnects and deletes the radio object; its bitrate leaves the sum.
    void ReleaseRadio();

    // -1 untimed, else the whole seconds left (0 once passed).
    LONG GetRemainingSeconds() const;
    // A new station name for the files; the save path is set again.
    HRESULT UpdateStationName(const std::string& name);
    // The station's name as a file-name part; with useDefault, the default
    // file name when there is none or the user does not want it.
    std::string MakeFileName(bool useDefault) const;

    std::string GetStatusText() const;
    void SetStatusText(const std::string& text);

    // The radio object's stream callback (its own thread): posts a copy of
    // the record to the owner window; a connection over the bandwidth
    // limit is handed on as event 1285 and answered -1.
    static LONG OnStreamInfo(StreamInfoRecord* record, void* context);
    static LONG GetBandwidthSum() { return s_bandwidthSum.load(); }
    // The user's limit in kbit/s (default 1000).
    static void SetBandwidthLimit(LONG kbits) { s_bandwidthLimit = kbits; }

    StationRecord* GetStation() const { return m_station; }
    IStationRadio* GetRadio() const { return m_radio.get(); }
    bool IsPlaying() const { return m_playing; }
    bool IsRecording() const { return m_recording; }
    bool IsTimedRecording() const { return m_timed; }

    // Copies of the station's fields, updated from stream events.
    std::string m_url;
    std::string m_title;
    std::string m_type;
    std::string m_bitrate;
    std::string m_genre;
    std::string m_blackList;
    LONG m_offset = 0;
    LONG m_overlap = 0;
    LONG m_splitSize = 0;
    LONG m_splitMode = 0;
    // Set by the form's stream-event handling.
    bool m_connected = false;
    std::chrono::system_clock::time_point m_connectTime{};
    // The automatic reconnections left; -1 before the first connection.
    LONG m_reconnectBudget = -1;

private:
    HRESULT ConfigureRadio(IStationPlayerOwner* owner);
    HRESULT ConfigureSplitting();
    HRESULT SetSavePath();
    std::string DefaultFileName() const;
    void TakeOffBitrate();
    LONG OnStreamEvent(StreamInfoRecord* record);

    StationRecord* m_station;
    // Closed when the player goes: a stream event the radio's thread posted
    // for it reaches no later player at the same address.
    Subscription m_uiCalls;
    bool m_playing = false;
    bool m_recording = false;
    bool m_timed = false;
    std::chrono::system_clock::time_point m_recordingEnd{};
    std::unique_ptr<IStationRadio> m_radio;
    std::string m_saveFolder;
    std::string m_pathPattern;
    std::string m_titleFormat;
    IStationPlayerOwner* m_owner = nullptr;
    std::atomic<HWND> m_window{nullptr};
    // The bitrate this player's stream added to the sum, taken off once.
    std::atomic<LONG> m_addedBitrate{0};

    static std::atomic<LONG> s_bandwidthSum;
    static std::atomic<LONG> s_bandwidthLimit;
};
