// The media player control's disc player: the DVD and CD preview with the
// renderer interfaces the control calls and the video description of the
// open title or track (for the picture's proportions and the frame rate).
#pragma once

#include "medialib/DSLibDVDSimplePreview.h"
#include "medialib/player/DSGPlayer.h"

class CDSGDvdPlayer : public CDSLibDVDSimplePreview, public IDSGPlayer {
public:
    CDSGDvdPlayer();
    ~CDSGDvdPlayer() override;

    // Takes the renderer interfaces and gives the video renderer the window.
    HRESULT AttachVideoWindow(HWND window, const LONG* leftTop, const LONG* size);
    // Reads the description of video stream 0.
    HRESULT RefreshVideoInfo();
    // Nothing is written before the description was read.
    void DisplaySize(LONG* width, LONG* height) const;
    // Item kinds: 1 a DVD title and chapter or an audio-CD track, 2 and 3
    // DVD-VR programs and playlists.
    HRESULT SupportsItemKind(int kind) const;

    HRESULT PlayerRun() override { return Run(); }
    HRESULT PlayerPause() override { return Pause(); }
    HRESULT PlayerStop() override;
    HRESULT PlayerSeek(LONGLONG position) override { return SetPosition(position); }
    HRESULT PlayerPosition(LONGLONG* position, LONGLONG* duration) override { return GetPosition(position, duration); }
    bool PlayerEnded() override { return false; }
    int PlayerPlace(int* segment, LONGLONG* filePosition, LONGLONG* segmentPosition) override;
    IDSLibBaseVideoRenderer* VideoRenderer() override { return m_video; }
    IDSLibBaseAudioRenderer* AudioRenderer() override { return m_audio; }
    double FrameRate() override { return m_description.frameRate > 0 ? m_description.frameRate : 0.0; }
    bool VideoSize(SIZE* size) override;

private:
    IDSLibBaseAudioRenderer* m_audio = nullptr;
    IDSLibBaseVideoRenderer* m_video = nullptr;
    VideoStreamInfo m_description{};
    BYTE m_supportsDiscItems = 1;
    BYTE m_supportsDvdVr = 0;
};
