/*
 * Turns a GUID into a printable DirectShow name by a linear search through a constant table of
 * GUID and name pairs. The table mixes major types, subtypes and format types, since a GUID alone
 * identifies its entry and the caller need not say which kind it holds. A few entries are built
 * from local constants or from a wave-format tag instead of a named runtime constant. The lookup
 * keeps no state, and its results are string literals.
 */
#include "platform/dshow/GuidNames.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/StreamSubtype.h"

#include <utility>

namespace dshow {

namespace {

// Types named by value only (wave-format tag subtypes, the Vorbis and
// media-detector types) where no constant of the runtime holds them.
constexpr GUID kVorbisFormat = {0x6BDDFA7E, 0x9F22, 0x46A9, {0xAB, 0x5E, 0x88, 0x4E, 0xFF, 0x29, 0x4D, 0x9F}};
// Printed as MEDIASUBTYPE_QTMovie: the table's text, not this constant's name, is what callers
// see.
constexpr GUID kMpeg4Source = {0x6B6D0801, 0x9ADA, 0x11D0, {0xA5, 0x20, 0x00, 0xA0, 0xD1, 0x01, 0x29, 0xC0}};

// One row of the lookup table. The name must be a literal or otherwise outlive the program's use
// of it, because GuidName returns the pointer itself.
struct Named {
    GUID guid;
    const char* name;
};

// The search stops at the first match, so if a GUID were listed twice, the later name would not be
// reached. A new type needs only a new row; the loop takes its bounds from the array.
const Named kNames[] = {
    {MEDIATYPE_Video, "MEDIATYPE_Video"},
    {MEDIATYPE_Audio, "MEDIATYPE_Audio"},
    {MEDIATYPE_Text, "MEDIATYPE_Text"},
    {MEDIATYPE_Interleaved, "MEDIATYPE_Interleaved"},
    {MEDIATYPE_Stream, "MEDIATYPE_Stream"},
    {MEDIATYPE_AnalogVideo, "MEDIATYPE_AnalogVideo"},
    {MEDIATYPE_AnalogAudio, "MEDIATYPE_AnalogAudio"},
    {MEDIASUBTYPE_PCM, "MEDIASUBTYPE_PCM"},
    {MEDIASUBTYPE_WAVE, "MEDIASUBTYPE_WAVE"},
    {MEDIASUBTYPE_AU, "MEDIASUBTYPE_AU"},
    {MEDIASUBTYPE_AIFF, "MEDIASUBTYPE_AIFF"},
    {MEDIASUBTYPE_Avi, "MEDIASUBTYPE_Avi"},
    {MEDIASUBTYPE_Asf, "MEDIASUBTYPE_Asf"},
    {kMpeg4Source, "MEDIASUBTYPE_QTMovie"},
    {MEDIASUBTYPE_Ogg, "MEDIASUBTYPE_Ogg"},
    {MEDIASUBTYPE_YUY2, "MEDIASUBTYPE_YUY2"},
    {MEDIASUBTYPE_YV12, "MEDIASUBTYPE_YV12"},
    {MEDIASUBTYPE_RGB1, "MEDIASUBTYPE_RGB1"},
    {MEDIASUBTYPE_RGB4, "MEDIASUBTYPE_RGB4"},
    {MEDIASUBTYPE_RGB8, "MEDIASUBTYPE_RGB8"},
    {MEDIASUBTYPE_RGB565, "MEDIASUBTYPE_RGB565"},
    {MEDIASUBTYPE_RGB555, "MEDIASUBTYPE_RGB555"},
    {MEDIASUBTYPE_RGB24, "MEDIASUBTYPE_RGB24"},
    {MEDIASUBTYPE_RGB32, "MEDIASUBTYPE_RGB32"},
    {MEDIASUBTYPE_ARGB32, "MEDIASUBTYPE_ARGB32"},
    {MEDIASUBTYPE_MPEG1Packet, "MEDIASUBTYPE_MPEG1Packet"},
    {MEDIASUBTYPE_MPEG1Payload, "MEDIASUBTYPE_MPEG1Payload"},
    {MEDIASUBTYPE_MPEG1System, "MEDIASUBTYPE_MPEG1System"},
    {MEDIASUBTYPE_MPEG1VideoCD, "MEDIASUBTYPE_MPEG1VideoCD"},
    {MEDIASUBTYPE_MPEG1Video, "MEDIASUBTYPE_MPEG1Video"},
    {MEDIASUBTYPE_MPEG1Audio, "MEDIASUBTYPE_MPEG1Audio"},
    {MEDIASUBTYPE_MPEG2_PROGRAM, "MEDIASUBTYPE_MPEG2_PROGRAM"},
    {MEDIASUBTYPE_MPEG2_TRANSPORT, "MEDIASUBTYPE_MPEG2_TRANSPORT"},
    {MEDIASUBTYPE_MPEG2_VIDEO, "MEDIASUBTYPE_MPEG2_VIDEO"},
    {MEDIASUBTYPE_MPEG2_AUDIO, "MEDIASUBTYPE_MPEG2_AUDIO"},
    {MEDIASUBTYPE_DOLBY_AC3, "MEDIASUBTYPE_DOLBY_AC3"},
    {MEDIASUBTYPE_DVD_SUBPICTURE, "MEDIASUBTYPE_DVD_SUBPICTURE"},
    {MEDIASUBTYPE_DVD_LPCM_AUDIO, "MEDIASUBTYPE_DVD_LPCM_AUDIO"},
    {SubtypeFromTag(0x0050), "MEDIASUBTYPE_MPEG1AudioPayload"},
    {SubtypeFromTag(0x0055), "MEDIASUBTYPE_MP3"},
    {SubtypeFromTag(0x0160), "MEDIASUBTYPE_MSAUDIO1"},
    {SubtypeFromTag(0x0161), "MEDIASUBTYPE_WMAUDIO2"},
    {SubtypeFromTag(0x0162), "MEDIASUBTYPE_WMAUDIO3"},
    {SubtypeFromTag(0x0011), "MEDIASUBTYPE_IMA_ADPCM"},
    {SubtypeFromTag(0x0002), "MEDIASUBTYPE_ADPCM"},
    {SubtypeFromTag(0x0003), "MEDIASUBTYPE_IEEE_FLOAT"},
    {SubtypeFromTag(0x674F), "MEDIASUBTYPE_Vorbis"},
    {FORMAT_None, "FORMAT_None"},
    {FORMAT_VideoInfo, "FORMAT_VideoInfo"},
    {FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
    {FORMAT_WaveFormatEx, "FORMAT_WaveFormatEx"},
    {FORMAT_MPEGVideo, "FORMAT_MPEGVideo"},
    {FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},
    {FORMAT_DvInfo, "FORMAT_DvInfo"},
    {kVorbisFormat, "FORMAT_Vorbis"},
};

} // namespace

const char* GuidName(REFGUID guid)
{
    // Handled apart because the table has no row for the null GUID; without this test it would be
    // reported as unknown.
    if (guid == GUID_NULL)
        return "GUID_NULL";
    for (const Named& entry : kNames)
        if (entry.guid == guid)
            return entry.name;
    // A fallback text instead of null lets callers print the result without a check. Different
    // unlisted GUIDs give the same text, so it cannot serve to tell them apart.
    return "Unknown GUID Name";
}

} // namespace dshow
