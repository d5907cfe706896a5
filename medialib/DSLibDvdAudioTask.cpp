/*
 * Fills and clears the plain record that describes one output file. Values are stored as given,
 * apart from the quality, and the running total of the segments' lengths is kept here as they are
 * added.
 */
#include "medialib/DSLibDvdAudioTask.h"

#include <algorithm>

void DvdAudioTask::Reset()
{
    outputFile.clear();
    outputFormat = {};
    codec.Reset();
    tags.Clear();
    bitRate = channels = sampleRate = -1;
    totalDuration = -1;
    bytesWritten = 0;
    vbrMode = 0;
    quality = 1000;
}

HRESULT DvdAudioTask::SetOutputFile(const char* path)
{
    if (!path)
        return E_POINTER;
    outputFile = path;
    return S_OK;
}

HRESULT DvdAudioTask::SetAudioFormat(LONG kbits, LONG channelCount, LONG rate)
{
    bitRate = kbits;
    channels = channelCount;
    sampleRate = rate;
    return S_OK;
}

HRESULT DvdAudioTask::GetAudioFormat(LONG* kbits, LONG* channelCount, LONG* rate) const
{
    // A null pointer skips its value, so a caller can ask for one alone.
    if (kbits)
        *kbits = bitRate;
    if (channelCount)
        *channelCount = channels;
    if (rate)
        *rate = sampleRate;
    return S_OK;
}

HRESULT DvdAudioTask::AddSegment(const DvdAudioSegment& segment)
{
    segments.push_back(segment);
    // The first segment replaces the unknown total of -1: lengths 30 and 20 give 30, then 50, not
    // 49.
    totalDuration = totalDuration < 0 ? segment.Duration() : totalDuration + segment.Duration();
    return S_OK;
}

HRESULT DvdAudioTask::ClearSegments()
{
    segments.clear();
    totalDuration = -1;
    return S_OK;
}

const DvdAudioSegment* DvdAudioTask::GetSegment(std::size_t index) const
{
    return index < segments.size() ? &segments[index] : nullptr;
}

void DvdAudioTask::SetQuality(ULONG value)
{
    // A negative number arrives here as a huge unsigned one and becomes 1000, not 100.
    quality = std::clamp<ULONG>(value, 100, 1000);
}
