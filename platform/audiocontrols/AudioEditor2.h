// The audio editor control: one document of 16-bit PCM shown as a
// waveform, edited through the selection, the clipboard, undo and the
// effects, played and recorded through the sound server, read and written
// through the editor's files (AudioEditorFiles.h). A COM-style object made
// by class id (CLSID_AudioEditor2, AudioControls.h); its main interface and
// its sub-objects' interfaces are dual interfaces whose methods keep fixed
// places (the seven of IUnknown and IDispatch first); places nobody calls
// answer E_NOTIMPL. Events go to the sinks of DIID_IAudioEditor2Events on
// the caller's thread: 6 progress (one 16-bit percent), 11 the operation
// finished. Colours are COLORREF. docs/audio-editor.md.
#pragma once

#include "platform/audiocontrols/AudioControls.h"

constexpr IID IID_IAudioEditorDisplay = {0xEDAEAF1B, 0x0D7A, 0x4964, {0x8D, 0x88, 0x86, 0xB0, 0xB1, 0xF4, 0x3F, 0x1C}};
constexpr IID IID_IAudioEditorColours = {0x4AA63605, 0xAA31, 0x4FF6, {0xA8, 0x63, 0xBC, 0x6D, 0xF5, 0x45, 0x8C, 0xEC}};
constexpr IID IID_IAudioEditorFormat = {0xE7EA999E, 0xEA4C, 0x405A, {0xB7, 0xFD, 0xCF, 0x8A, 0xDE, 0xEF, 0x54, 0x8B}};
constexpr IID IID_IAudioEditorEffects = {0x8842ED11, 0xF270, 0x48EF, {0xBE, 0x67, 0xA5, 0x22, 0x9A, 0x47, 0x9E, 0x55}};
constexpr IID IID_IAudioEditorLength = {0x327C35B4, 0xBA24, 0x4892, {0xB3, 0xC9, 0x17, 0xCA, 0x13, 0xF5, 0x20, 0xB9}};
constexpr IID IID_IAudioEditorOutputFormat = {0xCBEFB454, 0xCA76, 0x4A1E, {0xB0, 0x22, 0x7A, 0x34, 0x3E, 0xDD, 0xE0, 0x94}};

constexpr DISPID kEditorEventProgress = 6;
constexpr DISPID kEditorEventFinished = 11;

// Last-error codes of the editor, besides the audio-file component's (-1
// cannot open, -4 not audio, -6 damaged, ...).
constexpr LONG kEditorCannotOpen = -1;
constexpr LONG kEditorNotAudio = -4;
constexpr LONG kEditorDamaged = -6;
constexpr LONG kEditorOutOfMemory = -7;   // the command found no memory; the document is as it was
constexpr LONG kEditorNotSupported = -13; // no format of the editor has the file name's extension
constexpr LONG kEditorNoCodec = -17;      // no codec takes the format

#define EDITOR_RESERVED(slot) \
    virtual HRESULT Reserved##slot() { return E_NOTIMPL; }

struct IAudioEditorDisplay : IDispatch {
    EDITOR_RESERVED(7) EDITOR_RESERVED(8) EDITOR_RESERVED(9) EDITOR_RESERVED(10)
    // 11: 1 the channels mixed in one lane, 2 each channel in its own lane.
    virtual HRESULT put_ChannelView(LONG mode) = 0;
};

struct IAudioEditorColours : IDispatch {
    EDITOR_RESERVED(7) EDITOR_RESERVED(8) EDITOR_RESERVED(9)
    virtual HRESULT put_SelectionEdgeColor(LONG colour) = 0;                  // 10
    EDITOR_RESERVED(11) EDITOR_RESERVED(12) EDITOR_RESERVED(13)
    virtual HRESULT put_WaveColor(LONG colour) = 0;                           // 14: also the ruler's text, the cursor
    EDITOR_RESERVED(15)
    virtual HRESULT put_SelectionColor(LONG colour) = 0;                      // 16
    EDITOR_RESERVED(17)
    virtual HRESULT put_BackColor(LONG colour) = 0;                           // 18
    EDITOR_RESERVED(19) EDITOR_RESERVED(20) EDITOR_RESERVED(21) EDITOR_RESERVED(22) EDITOR_RESERVED(23)
    virtual HRESULT put_LineColor(LONG colour) = 0;                           // 24: centre lines, lane borders
    EDITOR_RESERVED(25) EDITOR_RESERVED(26) EDITOR_RESERVED(27) EDITOR_RESERVED(28) EDITOR_RESERVED(29)
    EDITOR_RESERVED(30) EDITOR_RESERVED(31) EDITOR_RESERVED(32) EDITOR_RESERVED(33)
    virtual HRESULT put_RulerColor(LONG colour) = 0;                          // 34
};

struct IAudioEditorFormat : IDispatch {
    EDITOR_RESERVED(7) EDITOR_RESERVED(8) EDITOR_RESERVED(9) EDITOR_RESERVED(10) EDITOR_RESERVED(11)
    EDITOR_RESERVED(12) EDITOR_RESERVED(13) EDITOR_RESERVED(14) EDITOR_RESERVED(15) EDITOR_RESERVED(16)
    EDITOR_RESERVED(17)
    // 18: the document's format, as the file read or written last named it.
    virtual HRESULT get_Name(WCHAR** name) = 0;
};

// Effects work on the selection, or on the whole document when nothing is
// selected; one undo step each.
struct IAudioEditorEffects : IDispatch {
    EDITOR_RESERVED(7) EDITOR_RESERVED(8) EDITOR_RESERVED(9) EDITOR_RESERVED(10) EDITOR_RESERVED(11)
    EDITOR_RESERVED(12) EDITOR_RESERVED(13) EDITOR_RESERVED(14)
    virtual HRESULT Silence() = 0;                                            // 15
    virtual HRESULT Revert() = 0;                                             // 16: reverse in time
    virtual HRESULT Invert() = 0;                                             // 17
    virtual HRESULT Amplify(float percent) = 0;                               // 18
    virtual HRESULT Fade(float fromPercent, float toPercent) = 0;             // 19
    // 20: the peak becomes percent of full scale; mode 1 (all channels
    // by one gain) only.
    virtual HRESULT Normalise(float percent, LONG mode) = 0;
};

struct IAudioEditorLength : IDispatch {
    EDITOR_RESERVED(7)
    // 8: the milliseconds of that many frames at the document's rate.
    virtual HRESULT SamplesToMilliseconds(LONG samples, LONG* milliseconds) = 0;
    EDITOR_RESERVED(9) EDITOR_RESERVED(10) EDITOR_RESERVED(11) EDITOR_RESERVED(12) EDITOR_RESERVED(13)
    EDITOR_RESERVED(14) EDITOR_RESERVED(15) EDITOR_RESERVED(16) EDITOR_RESERVED(17) EDITOR_RESERVED(18)
    EDITOR_RESERVED(19)
    virtual HRESULT get_Samples(LONG* frames) = 0;                            // 20: the length in frames (at most LONG max)
};

struct IAudioEditorOutputFormat : IDispatch {
    EDITOR_RESERVED(7) EDITOR_RESERVED(8)
    // 9: the format of WAV files written and of raw PCM read and written.
    virtual HRESULT SetPcm(LONG rate, LONG channels, LONG bits) = 0;
    EDITOR_RESERVED(10) EDITOR_RESERVED(11) EDITOR_RESERVED(12) EDITOR_RESERVED(13) EDITOR_RESERVED(14)
    EDITOR_RESERVED(15) EDITOR_RESERVED(16) EDITOR_RESERVED(17) EDITOR_RESERVED(18) EDITOR_RESERVED(19)
    EDITOR_RESERVED(20)
    // 21: the WMA bit rate in kbit/s (44.1 kHz stereo).
    virtual HRESULT put_WmaQuality(LONG kbits) = 0;
};

// Open and save fail with 0x80040300 | -code, the code kept as the last
// error (72).
struct IAudioEditor2 : IDispatch {
    virtual HRESULT Open(const WCHAR* path, LONG flags) = 0;                  // 7
    virtual HRESULT New(LONG rate, LONG channels) = 0;                        // 8
    // 9: saveAs 0 or -1 (the same here), flags not used.
    virtual HRESULT Save(const WCHAR* path, LONG saveAs, LONG flags) = 0;
    EDITOR_RESERVED(10)
    // 11: plays from the selection's start (the cursor), to the end of the
    // selection when there is one, else to the end. mode 1 only.
    virtual HRESULT Play(LONG mode) = 0;
    // 12: records from the capture device into the document at the end of
    // the selection. mode 2 only.
    virtual HRESULT Record(LONG mode) = 0;
    virtual HRESULT Stop() = 0;                                               // 13
    virtual HRESULT Pause() = 0;                                              // 14
    virtual HRESULT Resume() = 0;                                             // 15
    EDITOR_RESERVED(16) EDITOR_RESERVED(17)
    virtual HRESULT ZoomIn() = 0;                                             // 18
    virtual HRESULT ZoomOut() = 0;                                            // 19
    virtual HRESULT DefaultView() = 0;                                        // 20: the whole document
    EDITOR_RESERVED(21) EDITOR_RESERVED(22) EDITOR_RESERVED(23) EDITOR_RESERVED(24)
    virtual HRESULT Undo() = 0;                                               // 25
    virtual HRESULT Redo() = 0;                                               // 26: the second undo level
    virtual HRESULT Copy() = 0;                                               // 27
    virtual HRESULT Cut() = 0;                                                // 28
    virtual HRESULT Paste() = 0;                                              // 29
    EDITOR_RESERVED(30) EDITOR_RESERVED(31) EDITOR_RESERVED(32) EDITOR_RESERVED(33) EDITOR_RESERVED(34)
    EDITOR_RESERVED(35) EDITOR_RESERVED(36) EDITOR_RESERVED(37) EDITOR_RESERVED(38) EDITOR_RESERVED(39)
    // 40: 0 a flat frame, 1 a sunken border.
    virtual HRESULT put_BorderStyle(LONG style) = 0;
    EDITOR_RESERVED(41) EDITOR_RESERVED(42) EDITOR_RESERVED(43) EDITOR_RESERVED(44) EDITOR_RESERVED(45)
    EDITOR_RESERVED(46) EDITOR_RESERVED(47) EDITOR_RESERVED(48) EDITOR_RESERVED(49) EDITOR_RESERVED(50)
    EDITOR_RESERVED(51) EDITOR_RESERVED(52) EDITOR_RESERVED(53) EDITOR_RESERVED(54) EDITOR_RESERVED(55)
    // 56: selects frames [from, to) (in order or not).
    virtual HRESULT Select(LONG from, LONG to) = 0;
    virtual HRESULT get_Display(IAudioEditorDisplay** display) = 0;           // 57
    EDITOR_RESERVED(58) EDITOR_RESERVED(59) EDITOR_RESERVED(60)
    virtual HRESULT get_Colours(IAudioEditorColours** colours) = 0;           // 61
    EDITOR_RESERVED(62)
    virtual HRESULT get_Format(IAudioEditorFormat** format) = 0;              // 63
    EDITOR_RESERVED(64) EDITOR_RESERVED(65) EDITOR_RESERVED(66)
    virtual HRESULT get_Effects(IAudioEditorEffects** effects) = 0;           // 67
    virtual HRESULT get_Length(IAudioEditorLength** length) = 0;              // 68
    EDITOR_RESERVED(69) EDITOR_RESERVED(70)
    virtual HRESULT get_OutputFormat(IAudioEditorOutputFormat** output) = 0;  // 71
    virtual HRESULT get_LastError(LONG* error) = 0;                           // 72
};

#undef EDITOR_RESERVED

namespace audiocontrols {
// Registers the editor's class with the class registry. Idempotent.
void RegisterAudioEditor();
} // namespace audiocontrols
