// One container of the audio writer: it opens the output file at the first
// data (or at the finish of a file that got none), writes what the writer's
// input pin receives, and completes the file at Finish. The file is written
// under a temporary name beside it and takes its name at Finish: a file
// whose write failed (a full disk) or that was never finished (the program
// was killed) never stands under it. A file cut short by a stop is still a
// valid file of what was written.
#pragma once

#include "platform/dshow/DShowTypes.h"
#include "platform/win/ResultFile.h"
#include "platform/win/WriteBehind.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Tag names and values in the order set; a name set again keeps its place.
class MediaTags {
public:
    void Set(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& All() const { return m_tags; }

private:
    std::vector<std::pair<std::string, std::string>> m_tags;
};

class AudioFileWriter {
public:
    virtual ~AudioFileWriter();
    // Whether the container takes the input type.
    virtual bool Accepts(const AM_MEDIA_TYPE& mt) const = 0;
    // Opens the file for the connected type.
    HRESULT Open(const std::string& path, const AM_MEDIA_TYPE& mt, const MediaTags& tags);
    // A sample's data; granule is its media-time end (-1 without one), or
    // kReplacesFirstFrame for an MP3 info frame.
    static constexpr LONGLONG kReplacesFirstFrame = -2;
    virtual HRESULT Write(const BYTE* data, std::size_t size, LONGLONG granule) = 0;
    // The end of one graph run; continued is true in segment mode.
    virtual HRESULT EndOfStream(bool continued);
    // Completes and closes the file, put on the disk first unless sync is
    // false; it then takes its name unless a write failed.
    HRESULT Finish(bool sync = true);
    // Closes the file, which goes without taking its name; false when none
    // was open.
    bool Discard();
    bool IsOpen() const { return m_file != nullptr; }
    LONGLONG BytesWritten() const { return m_written; }

protected:
    virtual HRESULT Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags) = 0;
    // Writes what is held back and patches the file's head.
    virtual HRESULT Complete() = 0;
    // Writes at the current position; the byte count is the file's length.
    HRESULT Put(const void* data, std::size_t size);
    // Writes at an offset and goes back to the end.
    HRESULT PutAt(LONGLONG offset, const void* data, std::size_t size);
    // fseek on the file; the position after it, negative on failure.
    LONGLONG Seek(LONGLONG offset, int whence);
    std::FILE* m_file = nullptr;

private:
    LONGLONG m_written = 0;
    CResultFile m_result;
    // The file goes to the disk as it grows, so that its sync has little left.
    WriteBehind m_writeBehind;
    HRESULT m_failure = S_OK; // the first write the disk refused
};

// The container of the output-format GUID; none for another GUID.
std::unique_ptr<AudioFileWriter> MakeAudioFileWriter(const GUID& format);
// The wave format of an audio type with a WAVEFORMATEX block; null otherwise.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt);
