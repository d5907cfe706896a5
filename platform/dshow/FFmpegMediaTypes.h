// Media types of libavformat streams: wave formats (with the codec's
// extra data), VIDEOINFOHEADER and MPEG2VIDEOINFO. The file sources, the
// splitters and the media detector type their streams with them.
#pragma once

#include "platform/dshow/MediaType.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace dshow {
// The RIFF tag of the stream's codec (0 when it has none).
WORD WaveTagOf(const AVCodecParameters* p);
// A WAVEFORMATEX of the tag (the codec's RIFF tag when 0) followed by the
// codec's extra data, under the given subtype (the tag's when GUID_NULL).
CMediaType WaveTypeOf(const AVCodecParameters* p, WORD tag = 0, REFGUID subtype = GUID_NULL);
// A VIDEOINFOHEADER with the bitmap size, compression and frame time,
// followed by the codec's extra data (counted in the bitmap header's size).
CMediaType VideoInfoTypeOf(const AVStream* s);
// MPEG2VIDEOINFO: a VIDEOINFOHEADER2 with the picture aspect, the sequence header.
CMediaType Mpeg2VideoTypeOf(const AVStream* s);
} // namespace dshow
