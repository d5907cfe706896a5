// The master output volume as the multimedia mixer offered it: the sound
// server's default sink, its volume range, its volume and the news of its
// changes. There is one mixer device when a sound server with a default
// sink answers, none otherwise. No window toolkit here.
#pragma once

#include "platform/ui/Messages.h"

#include <memory>
#include <string>

// Posted to the window given to Open when the volume changed anywhere:
// wParam the mixer (its handle), lParam the control id.
constexpr UINT MM_MIXM_CONTROL_CHANGE = 0x03D1;

class SpeakerMixer {
public:
    ~SpeakerMixer();
    SpeakerMixer(const SpeakerMixer&) = delete;
    SpeakerMixer& operator=(const SpeakerMixer&) = delete;

    // Connects to the sound server and finds its default sink; null when
    // there is no server or no default sink. Changes are posted to the
    // window (null: none are posted) through the UI dispatcher.
    static std::unique_ptr<SpeakerMixer> Open(HWND notify);

    WPARAM Handle() const { return reinterpret_cast<WPARAM>(this); }
    DWORD ControlId() const { return m_sinkIndex; }
    DWORD Minimum() const { return 0; }
    // The sink's full volume (100 %).
    DWORD Maximum() const;

    // The loudest channel; false when the sink cannot be read.
    bool GetVolume(DWORD& value);
    // Scales all channels by one factor so that the loudest becomes value
    // (the balance is kept); false when the server refuses.
    bool SetVolume(DWORD value);

private:
    struct Connection;
    explicit SpeakerMixer(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
    std::string m_sinkName;
    DWORD m_sinkIndex = 0;
};
