// What the media player control asks of the player it plays through: the
// segment-list adapter and the disc adapter both answer it, each with its
// own library player underneath.
#pragma once

#include "medialib/DSLibBaseAudioRenderer.h"
#include "medialib/DSLibBaseVideoRenderer.h"

class IDSGPlayer {
public:
    virtual ~IDSGPlayer() = default;
    virtual HRESULT PlayerRun() = 0;
    virtual HRESULT PlayerPause() = 0;
    // Stops and goes back to position 0.
    virtual HRESULT PlayerStop() = 0;
    virtual HRESULT PlayerSeek(LONGLONG position) = 0;
    // Either pointer may be null.
    virtual HRESULT PlayerPosition(LONGLONG* position, LONGLONG* duration) = 0;
    // Whether the player stopped by itself at the end of its media.
    virtual bool PlayerEnded() = 0;
    // The current segment (0 for a disc item), the position in its file and
    // the position inside the segment; 0 on success.
    virtual int PlayerPlace(int* segment, LONGLONG* filePosition, LONGLONG* segmentPosition) = 0;
    // Null until the player has them.
    virtual IDSLibBaseVideoRenderer* VideoRenderer() = 0;
    virtual IDSLibBaseAudioRenderer* AudioRenderer() = 0;
    // The current video's frame rate, 0 when unknown.
    virtual double FrameRate() = 0;
    // The current video's display size; false while none is known.
    virtual bool VideoSize(SIZE* size) = 0;
};
