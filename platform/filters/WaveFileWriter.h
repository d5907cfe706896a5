/*
 * Counts the PCM bytes as they are appended, so that completing the file can replace its
 * provisional header.
 */
#pragma once

#include "platform/filters/AudioFileWriter.h"

#include <array>

class WaveFileWriter : public AudioFileWriter {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    bool Accepts(const AM_MEDIA_TYPE& mt) const override;
    HRESULT Write(const BYTE* data, std::size_t size, LONGLONG granule) override;

protected:
    HRESULT Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags) override;
    HRESULT Complete() override;

private:
    std::array<BYTE, kHeaderBytes> Header(DWORD dataBytes) const;
    WAVEFORMATEX m_format{};
    /* 64 bits wide, so the count does not wrap at 4 GB before Complete limits it. */
    ULONGLONG m_dataBytes = 0;
};
