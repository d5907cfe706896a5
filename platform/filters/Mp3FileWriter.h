#pragma once

#include "platform/filters/AudioFileWriter.h"

// MP3: an ID3v2.3 tag of the tags, then the encoder's frames as they come;
// an info frame at the end takes the place of the first frame.
class Mp3FileWriter : public AudioFileWriter {
public:
    bool Accepts(const AM_MEDIA_TYPE& mt) const override;
    HRESULT Write(const BYTE* data, std::size_t size, LONGLONG granule) override;
    // The tag's bytes (none without tags).
    static std::vector<BYTE> Id3v2Tag(const MediaTags& tags);

protected:
    HRESULT Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags) override;
    HRESULT Complete() override { return S_OK; }

private:
    LONGLONG m_firstFrame = 0; // where the frames start
};
