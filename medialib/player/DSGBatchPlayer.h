// The media player control's segment-list player: the batch player with the
// interfaces the control calls, the video description of the current
// segment (for the picture's proportions and the frame rate) and a pointer
// back to the control, which it tells of every segment change.
#pragma once

#include "medialib/DSLibBatchPlayer.h"
#include "medialib/player/DSGPlayer.h"

#include <mutex>
#include <vector>

class CDSGMediaPlayer;

class CDSGBatchPlayer : public CDSLibBatchPlayer, public IDSGPlayer {
public:
    CDSGBatchPlayer(CDSGMediaPlayer* owner, HWND videoOwner, const LONG* leftTop, const LONG* size);
    ~CDSGBatchPlayer() override;

    // Reads the video description of every segment of the list (the
    // segment change reads its entry without going through the player's
    // command lock) and takes segment 0's as the current one.
    HRESULT ReadVideoDescriptions();
    // The description's display size when both values are known, else its
    // picture size.
    void DisplaySize(LONG* width, LONG* height);
    // -1 until a segment has become current.
    int GetCurrentSegmentIndex() const { return m_currentSegment; }

    IDSLibBaseControls* Controls() const { return m_controls; }
    IDSLibSegmentsContols* Segments() const { return m_segmentList; }

    HRESULT PlayerRun() override;
    HRESULT PlayerPause() override;
    HRESULT PlayerStop() override;
    HRESULT PlayerSeek(LONGLONG position) override;
    HRESULT PlayerPosition(LONGLONG* position, LONGLONG* duration) override;
    // The worker ends after the last segment.
    bool PlayerEnded() override { return !IsRunning(); }
    int PlayerPlace(int* segment, LONGLONG* filePosition, LONGLONG* segmentPosition) override;
    IDSLibBaseVideoRenderer* VideoRenderer() override { return m_video; }
    IDSLibBaseAudioRenderer* AudioRenderer() override { return m_audio; }
    double FrameRate() override;
    bool VideoSize(SIZE* size) override;

private:
    static int OnSegmentChange(int index, void* self);
    int SegmentChanged(int index);

    IDSLibBaseControls* m_controls = nullptr;
    IDSLibSegmentsContols* m_segmentList = nullptr;
    IDSLibBaseAudioRenderer* m_audio = nullptr;
    IDSLibBaseVideoRenderer* m_video = nullptr;
    std::mutex m_descriptionLock;
    VideoStreamInfo m_description{};
    std::vector<VideoStreamInfo> m_descriptions;
    std::atomic<int> m_currentSegment{-1};
    CDSGMediaPlayer* m_owner;
};
