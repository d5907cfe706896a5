// Class ids of the outside filters the graph utilities choose by stream
// type, and the private interfaces they configure.
#pragma once

#include "platform/dshow/DShowTypes.h"

// Being constexpr, these ids have internal linkage, so several sources can include the header
// without one of them having to define the ids.
constexpr CLSID CLSID_Ac3Decoder = {0xA753A1EC, 0x973E, 0x4718, {0xAF, 0x8E, 0xA3, 0xF5, 0x54, 0xD4, 0x5C, 0x44}};
constexpr CLSID CLSID_VxMpegAudioDecoder = {0xA3890590, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}};
constexpr CLSID CLSID_VxLpcmDecoder = {0xA0669B00, 0x1458, 0x4A68, {0xBD, 0x50, 0x2C, 0x43, 0x46, 0x53, 0xB4, 0x12}};
constexpr CLSID CLSID_VxAmrDecoder = {0xBCEB672C, 0x1F69, 0x4DBF, {0xBC, 0xBF, 0x19, 0x40, 0xA3, 0x5E, 0x86, 0x29}};
constexpr CLSID CLSID_VxG726Codec = {0x6B2EBB90, 0xADAA, 0x432D, {0x90, 0xCE, 0xDE, 0xEA, 0x62, 0xE0, 0x5D, 0xAE}};
constexpr CLSID CLSID_VxAacDecoder = {0x717CDBC7, 0xBBE3, 0x4580, {0xB7, 0x42, 0x8E, 0x4A, 0x60, 0xE7, 0xC1, 0xB9}};
constexpr CLSID CLSID_VxDtsDecoder = {0xFD18B7DF, 0x14CD, 0x4B33, {0xBC, 0xC1, 0xA1, 0xBD, 0x88, 0x11, 0x55, 0x21}};
constexpr CLSID CLSID_RealAudioDecoder = {0x941A4793, 0xA705, 0x4312, {0x8D, 0xFC, 0xC1, 0x1C, 0xA0, 0x5F, 0x39, 0x7E}};
// Differs from IID_IQorv4DecoderSettings below only in the last byte, 0x21 here and 0x01 there, so
// the two are easily mixed up.
constexpr CLSID CLSID_Qorv4VideoDecoder = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x21}};
constexpr CLSID CLSID_VxMpegVideoDecoder = {0x1D137034, 0xE075, 0x428F, {0x8A, 0x43, 0xC0, 0xC7, 0x3B, 0x7F, 0x66, 0x74}};
constexpr CLSID CLSID_RealVideoDecoder = {0x238D0F23, 0x5DC9, 0x45A6, {0x9B, 0xE2, 0x66, 0x61, 0x60, 0xC3, 0x24, 0xDD}};

// {E4539501-C609-46EA-AD2A-0E9700245683}: the AC-3 decoder's settings. Only
// the slots the library calls are named; the others keep their places.
constexpr IID IID_IAc3DecoderSettings = {0xE4539501, 0xC609, 0x46EA, {0xAD, 0x2A, 0x0E, 0x97, 0x00, 0x24, 0x56, 0x83}};
// Calls reach the decoder by position. IUnknown takes slots 0 to 2, so Slot3 comes first here and
// GetLevels, eleven entries later, is 3 + 11 = 14. Removing, adding or moving an entry would send
// the later calls to other functions.
struct IAc3DecoderSettings : IUnknown {
    virtual HRESULT Slot3() = 0;
    virtual HRESULT Slot4() = 0;
    virtual HRESULT Slot5() = 0;
    virtual HRESULT Slot6() = 0;
    virtual HRESULT Slot7() = 0;
    virtual HRESULT Slot8() = 0;
    virtual HRESULT Slot9() = 0;
    virtual HRESULT Slot10() = 0;
    virtual HRESULT Slot11() = 0;
    virtual HRESULT Slot12() = 0;
    virtual HRESULT Slot13() = 0;
    virtual HRESULT GetLevels(double* first, double* second) = 0; // slot 14
    virtual HRESULT SetGain(double gain) = 0;                     // slot 15
    virtual HRESULT Slot16() = 0;
    virtual HRESULT Slot17() = 0;
    virtual HRESULT Slot18() = 0;
    virtual HRESULT Slot19() = 0;
    virtual HRESULT Slot20() = 0;
    // SetGain is slot 15 and five placeholders follow it, 16 to 20, which puts this one at 21.
    virtual HRESULT SetOptionA(int value) = 0; // slot 21
    virtual HRESULT Slot22() = 0;
    virtual HRESULT SetOptionB(int value) = 0; // slot 23
    virtual HRESULT Slot24() = 0;
    // Nothing need be declared past the highest slot in use, since later entries do not move
    // earlier ones.
    virtual HRESULT GetState(BYTE* flag, double* first, double* second) = 0; // slot 25
};

// {4444BBA8-4D61-492B-B650-EE19B5E69801}: the Qorv4 video decoder's settings.
constexpr IID IID_IQorv4DecoderSettings = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x01}};
// The record is untyped, so the compiler cannot check that its layout suits the code; the caller
// has to pair them.
struct IQorv4DecoderSettings : IUnknown {
    virtual HRESULT Configure(int code, void* record, int reserved) = 0; // slot 3
};
