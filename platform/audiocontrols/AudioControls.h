// The audio controls: an editor (AudioEditor2.h), a display of separate
// channels, a visualisation of combined channels and an equaliser-style
// spectrum. Each is a COM-style object made by class id; its main interface
// is a dual interface whose methods keep fixed places in the table (the
// three of IUnknown and four of IDispatch first). Places the program never
// calls are kept and answer E_NOTIMPL. Colours are COLORREF, sample frames
// safe arrays of 16-bit integers, interleaved by channel.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/ui/Window.h"

// class ids
constexpr CLSID CLSID_AudioEditor2 = {0x2C146E0F, 0x29FE, 0x4BA6, {0xAB, 0xB0, 0xE9, 0x2C, 0x23, 0xBB, 0x2A, 0x24}};
constexpr CLSID CLSID_AudioDisplay2 = {0xDD957086, 0xC09C, 0x47BF, {0xA1, 0xFD, 0x9B, 0xCF, 0xA1, 0x11, 0xED, 0x95}};
constexpr CLSID CLSID_AudioVisualization2 = {0xD24FF6DB, 0x59CF, 0x44D6, {0x96, 0xB9, 0x02, 0x3A, 0x90, 0x1E, 0xF4, 0x76}};
constexpr CLSID CLSID_AudioVisualizationEx2 = {0x55C728B0, 0x06B5, 0x4D23, {0xA3, 0xC7, 0x04, 0x0A, 0x2C, 0x8E, 0xAE, 0xD2}};

// main interfaces
constexpr IID IID_IAudioEditor2 = {0x43A74675, 0x1E82, 0x4D9E, {0x96, 0x85, 0x28, 0x38, 0x98, 0x54, 0x3C, 0x45}};
constexpr IID IID_IAudioDisplay2 = {0x0E243CED, 0x2C89, 0x4C2E, {0x84, 0x89, 0x82, 0x62, 0x92, 0x44, 0xF7, 0xC7}};
constexpr IID IID_IAudioVisualization2 = {0x5B227078, 0x049D, 0x4679, {0xBA, 0x05, 0x7E, 0x58, 0x84, 0x7A, 0xA3, 0x14}};
constexpr IID IID_IAudioVisualizationEx2 = {0x1B835670, 0xD324, 0x4B8F, {0x89, 0x5E, 0xD4, 0x14, 0xEB, 0x6E, 0x4C, 0x82}};

// event interfaces
constexpr IID DIID_IAudioEditor2Events = {0xC1E1DC07, 0xA618, 0x4F48, {0x82, 0x5C, 0x6D, 0x6F, 0x03, 0x83, 0xC0, 0x63}};
constexpr IID DIID_IAudioVisualization2Events = {0x8DB7E42E, 0xB570, 0x4D35, {0xAA, 0x1A, 0xFE, 0xA5, 0xF6, 0x51, 0x25, 0xAB}};

// How a control gets its window (in place of in-place activation): a child
// of the parent at the rectangle, with the style and control id given.
constexpr IID IID_IAudioControlWindow = {0x6A1E5C20, 0x3B7D, 0x4E52, {0x9C, 0x41, 0x7F, 0x20, 0xD8, 0x5B, 0x11, 0xA3}};
struct IAudioControlWindow : IUnknown {
    virtual HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window) = 0;
};

// Whether a visualisation control has come to rest: S_OK once its newest
// frame is silence and nothing of it still falls back (bars, peaks, a
// needle), S_FALSE while more empty frames would still move it.
constexpr IID IID_IAudioControlMotion = {0x2F6C1B94, 0x7D3A, 0x4C05, {0xA8, 0x1E, 0x93, 0x5D, 0x0B, 0x62, 0xC4, 0x17}};
struct IAudioControlMotion : IUnknown {
    virtual HRESULT IsAtRest() = 0;
};

#define AUDIO_RESERVED(slot) \
    virtual HRESULT Reserved##slot() { return E_NOTIMPL; }
#define AUDIO_PROPERTY(Name) \
    virtual HRESULT get_##Name(LONG* value) = 0; \
    virtual HRESULT put_##Name(LONG value) = 0;
#define AUDIO_SWITCH(Name) \
    virtual HRESULT get_##Name(VARIANT_BOOL* value) = 0; \
    virtual HRESULT put_##Name(VARIANT_BOOL value) = 0;

// Separate channels. Modes: 0 outline, 1 analog meters, 2-4 spectrum
// (fire, glass, kryptonite).
struct IAudioDisplay2 : IDispatch {
    AUDIO_RESERVED(7)
    virtual HRESULT SetFrame(SAFEARRAY** frame) = 0;                       // 8
    AUDIO_RESERVED(9) AUDIO_RESERVED(10) AUDIO_RESERVED(11)
    AUDIO_PROPERTY(Mode)                                                   // 12, 13
    AUDIO_PROPERTY(BackColor)                                              // 14, 15
    AUDIO_RESERVED(16) AUDIO_RESERVED(17)
    AUDIO_PROPERTY(TraceColor)                                             // 18, 19
    AUDIO_PROPERTY(PanelColor)                                             // 20, 21
    AUDIO_PROPERTY(GridColor)                                              // 22, 23
    AUDIO_RESERVED(24) AUDIO_RESERVED(25)
    AUDIO_PROPERTY(SamplesPerFrame)                                        // 26, 27
    AUDIO_RESERVED(28) AUDIO_RESERVED(29) AUDIO_RESERVED(30) AUDIO_RESERVED(31)
    AUDIO_PROPERTY(Channels)                                               // 32, 33
    AUDIO_PROPERTY(SampleRate)                                             // 34, 35
};

// Combined channels. Modes: 0 analog meter, 1 spectrum on a linear
// frequency axis, 2 normal spectrum, 3-5 spectrum (fire, glass, kryptonite).
// Levels are in decibels below full scale.
struct IAudioVisualization2 : IDispatch {
    AUDIO_RESERVED(7)
    virtual HRESULT SetFormat(LONG sampleRate, LONG channels) = 0;         // 8
    virtual HRESULT SetFrame(SAFEARRAY** frame) = 0;                       // 9
    AUDIO_RESERVED(10)
    AUDIO_PROPERTY(BackColor)                                              // 11, 12
    AUDIO_PROPERTY(PanelColor)                                             // 13, 14
    AUDIO_RESERVED(15) AUDIO_RESERVED(16)
    AUDIO_PROPERTY(TraceColor)                                             // 17, 18
    AUDIO_PROPERTY(GridColor)                                              // 19, 20
    AUDIO_PROPERTY(ScaleColor)                                             // 21, 22
    AUDIO_RESERVED(23) AUDIO_RESERVED(24)
    AUDIO_PROPERTY(Mode)                                                   // 25, 26
    AUDIO_RESERVED(27) AUDIO_RESERVED(28)
    AUDIO_SWITCH(ShowScale)                                                // 29, 30
    AUDIO_SWITCH(ShowGrid)                                                 // 31, 32
    AUDIO_RESERVED(33) AUDIO_RESERVED(34) AUDIO_RESERVED(35) AUDIO_RESERVED(36) AUDIO_RESERVED(37)
    AUDIO_PROPERTY(SamplesPerFrame)                                        // 38, 39
    AUDIO_PROPERTY(UpperLevel)                                             // 40, 41
    AUDIO_PROPERTY(LowerLevel)                                             // 42, 43
    AUDIO_RESERVED(44)
    AUDIO_PROPERTY(BarGap)                                                 // 45, 46
};

// The equaliser: bands of a spectrum with peak markers, set by presets.
struct IAudioVisualizationEx2 : IDispatch {
    AUDIO_RESERVED(7)
    virtual HRESULT SetFrame(SAFEARRAY** frame) = 0;                       // 8
    virtual HRESULT SetFormat(LONG sampleRate, LONG channels) = 0;         // 9
    AUDIO_RESERVED(10)
    AUDIO_PROPERTY(BackColor)                                              // 11, 12
    AUDIO_RESERVED(13) AUDIO_RESERVED(14) AUDIO_RESERVED(15) AUDIO_RESERVED(16)
    AUDIO_PROPERTY(LowColor)                                               // 17, 18
    AUDIO_PROPERTY(MidColor)                                               // 19, 20
    AUDIO_PROPERTY(HighColor)                                              // 21, 22
    AUDIO_RESERVED(23) AUDIO_RESERVED(24) AUDIO_RESERVED(25) AUDIO_RESERVED(26)
    AUDIO_RESERVED(27) AUDIO_RESERVED(28)
    AUDIO_PROPERTY(PeakHold)        // milliseconds                        // 29, 30
    AUDIO_PROPERTY(PeakFall)        // hundredths of the height a second   // 31, 32
    AUDIO_PROPERTY(PeakHeight)      // pixels                              // 33, 34
    AUDIO_PROPERTY(ShowPeaks)                                              // 35, 36
    AUDIO_PROPERTY(BandCount)                                              // 37, 38
    AUDIO_PROPERTY(Smoothing)       // percent of the last frame kept      // 39, 40
    AUDIO_PROPERTY(Range)           // decibels shown                      // 41, 42
    AUDIO_PROPERTY(BandGap)         // pixels                              // 43, 44
    AUDIO_PROPERTY(Reflection)                                             // 45, 46
    AUDIO_PROPERTY(LogScale)                                               // 47, 48
    AUDIO_RESERVED(49) AUDIO_RESERVED(50) AUDIO_RESERVED(51) AUDIO_RESERVED(52)
    AUDIO_RESERVED(53) AUDIO_RESERVED(54)
    AUDIO_PROPERTY(FillStyle)       // 0 three zones, else a gradient      // 55, 56
    AUDIO_PROPERTY(RoundTops)                                              // 57, 58
    AUDIO_PROPERTY(Segments)        // LED segment height, 0 solid bars    // 59, 60
};

#undef AUDIO_RESERVED
#undef AUDIO_PROPERTY
#undef AUDIO_SWITCH

// Registers the editor and the three visualisation classes with the class
// registry. Idempotent.
void RegisterAudioControls();
