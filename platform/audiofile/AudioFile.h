// The audio-file component: reads an audio file block by block as 16-bit
// samples, and writes such blocks into WAV, MP2, MP3, Ogg Vorbis or WMA.
// A COM-style object made by class id; its main interface is a dual
// interface whose methods keep fixed places in the table (the three of
// IUnknown and four of IDispatch first); places nobody calls answer
// E_NOTIMPL. Samples travel in safe arrays of 16-bit integers, interleaved
// by channel, in the transfer format. Texts handed out are allocated with
// CoTaskMemAlloc. A failing call returns its HRESULT and leaves a code in
// the last error (the codes below).
#pragma once

#include "platform/com/Dispatch.h"

constexpr CLSID CLSID_AudioFile = {0x77829F14, 0xD911, 0x40FF, {0xA2, 0xF0, 0xD1, 0x1D, 0xB8, 0xD6, 0xD0, 0xBC}};
constexpr IID IID_IAudioFile = {0x3F607E46, 0x0D3C, 0x4442, {0xB1, 0xDE, 0xDE, 0x7F, 0xA4, 0x76, 0x8F, 0x5C}};

// The last error's codes.
constexpr LONG kAudioFileOk = 0;
constexpr LONG kAudioFileCannotOpen = -1;  // the file cannot be opened or created
constexpr LONG kAudioFileNotOpen = -2;     // no file is open for this call
constexpr LONG kAudioFileBadArgument = -3; // a value out of range
constexpr LONG kAudioFileBadData = -4;     // the file is not audio (unknown, or no audio stream)
constexpr LONG kAudioFileWriteFailed = -5; // the disk refused a write
constexpr LONG kAudioFileDamaged = -6;     // audio whose stream cannot be decoded
constexpr LONG kAudioFileNoCodec = -17;    // no codec supports the format

// The tag fields (places 12, 16), as audiofile::TagField.
constexpr LONG kAudioTagTitle = 0;
constexpr LONG kAudioTagArtist = 1;
constexpr LONG kAudioTagAlbum = 2;
constexpr LONG kAudioTagYear = 3;
constexpr LONG kAudioTagComment = 4;
constexpr LONG kAudioTagTrack = 5;
constexpr LONG kAudioTagGenre = 6;
constexpr LONG kAudioTagCount = 7;

// A flag of OpenRead (7): an MP3 file is decoded on several cores at once,
// to the same samples as on one.
constexpr LONG kAudioFileReadOnAllCores = 0x100;
// A flag of Create (9): the file is a recording, which cannot be made
// again: when the program is killed while it writes, the next start keeps
// what it holds, finished, under its name (or that name numbered "(n)"
// when it is taken by then).
constexpr LONG kAudioFileCreateRecording = 0x200;

// The MP3 encoder choices (places 49, 50): both are LAME here.
constexpr LONG kMp3EncoderAcm = 1;
constexpr LONG kMp3EncoderLame = 2;

#define AUDIOFILE_RESERVED(slot) \
    virtual HRESULT Reserved##slot() { return E_NOTIMPL; }

struct IAudioFile : IDispatch {
    // 7: opens a file for reading; mode is not used, nor are the flags but
    // kAudioFileReadOnAllCores.
    virtual HRESULT OpenRead(const WCHAR* path, LONG mode, LONG flags) = 0;
    virtual HRESULT Close() = 0;                                                   // 8
    // 9: creates a file in the format set last, else in the defaults of
    // its extension (docs/audio-file.md); flags: kAudioFileCreateRecording.
    virtual HRESULT Create(const WCHAR* path, LONG flags) = 0;
    virtual HRESULT WriteSamples(SAFEARRAY** samples) = 0;                         // 10
    // 11: up to count samples (whole frames); an empty array at the end.
    virtual HRESULT ReadSamples(LONG count, SAFEARRAY** samples) = 0;
    // 12: a tag of the file being read (empty text when it has none).
    virtual HRESULT get_Tag(LONG field, WCHAR** text) = 0;
    virtual HRESULT IsMp3FormatPossible(LONG rate, LONG kbits, LONG channels, VARIANT_BOOL* possible) = 0; // 13
    virtual HRESULT IsOggFormatPossible(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum,
                                        VARIANT_BOOL* possible) = 0;             // 14
    // 15: the rate and channels of the arrays read or written.
    virtual HRESULT SetTransferFormat(LONG rate, LONG channels) = 0;
    // 16: a tag of the files created after (an empty text: none), kept
    // until it is set again.
    virtual HRESULT put_Tag(LONG field, const WCHAR* text) = 0;
    // 17: forgets the format set, so that the next file takes the
    // defaults of its extension.
    virtual HRESULT ClearFormat() = 0;
    // 18: drops the file being written, which never takes its name (what
    // stood under the name stays as it was); S_FALSE when none is.
    virtual HRESULT AbandonFile() = 0;
    virtual HRESULT SetWavFormat(LONG rate, LONG channels, LONG bits) = 0;         // 19
    AUDIOFILE_RESERVED(20) AUDIOFILE_RESERVED(21) AUDIOFILE_RESERVED(22) AUDIOFILE_RESERVED(23)
    AUDIOFILE_RESERVED(24) AUDIOFILE_RESERVED(25) AUDIOFILE_RESERVED(26)
    // 27: channels 1 mono, 2 stereo, 3 joint stereo; kbits in kbit/s.
    virtual HRESULT SetMp2Format(LONG rate, LONG kbits, LONG channels) = 0;
    virtual HRESULT SetMp3Format(LONG rate, LONG kbits, LONG channels) = 0;        // 28
    AUDIOFILE_RESERVED(29)
    // 30: minimum and maximum 0 for none; mode -1 (the rates given) only.
    virtual HRESULT SetOggFormat(LONG rate, LONG channels, LONG kbits, LONG minimum, LONG maximum, LONG mode) = 0;
    virtual HRESULT SelectWmaProfile(LONG profile) = 0;                            // 31, 1 to 50
    AUDIOFILE_RESERVED(32) AUDIOFILE_RESERVED(33) AUDIOFILE_RESERVED(34)
    // 35: the open file's length in units of the divisor: total samples
    // read divided by the divisor (38) reach it at the end.
    virtual HRESULT get_Total(LONG* total) = 0;
    AUDIOFILE_RESERVED(36) AUDIOFILE_RESERVED(37)
    virtual HRESULT get_Divisor(LONG* divisor) = 0;                                // 38
    // 39: the open file's format, else the format set (or selected).
    virtual HRESULT get_FormatName(WCHAR** name) = 0;
    AUDIOFILE_RESERVED(40) AUDIOFILE_RESERVED(41) AUDIOFILE_RESERVED(42)
    virtual HRESULT get_LastError(LONG* error) = 0;                                // 43
    // 44, 45: of the open file (read or written), else of the format set.
    virtual HRESULT get_Channels(LONG* channels) = 0;
    virtual HRESULT get_SampleRate(LONG* rate) = 0;
    AUDIOFILE_RESERVED(46) AUDIOFILE_RESERVED(47)
    // 48: whether the transfer format may differ from the file's: the
    // component then converts rate and channels. Off at creation.
    virtual HRESULT put_ConvertFormat(VARIANT_BOOL on) = 0;
    virtual HRESULT get_Mp3Encoder(LONG* choice) = 0;                              // 49
    virtual HRESULT put_Mp3Encoder(LONG choice) = 0;                               // 50
};

#undef AUDIOFILE_RESERVED

namespace audiofile {
// Registers the class with the class registry. Idempotent.
void RegisterAudioFile();
// A test switch: while on, no MP3 encoder is found (as on a system without one).
void HideMp3Encoder(bool hidden);
} // namespace audiofile
