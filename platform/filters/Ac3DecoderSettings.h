// The AC-3 decoder's settings interface, as the graph utilities and the
// conversion engine call it.
#pragma once

#include "platform/com/Unknown.h"

// {E4539501-C609-46EA-AD2A-0E9700245683}: the AC-3 decoder's settings. Only
// the slots the library calls are named; the others keep their places.
constexpr IID IID_IAc3DecoderSettings = {0xE4539501, 0xC609, 0x46EA, {0xAD, 0x2A, 0x0E, 0x97, 0x00, 0x24, 0x56, 0x83}};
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
    virtual HRESULT SetOptionA(int value) = 0; // slot 21
    virtual HRESULT Slot22() = 0;
    virtual HRESULT SetOptionB(int value) = 0; // slot 23
    virtual HRESULT Slot24() = 0;
    virtual HRESULT GetState(BYTE* flag, double* first, double* second) = 0; // slot 25
};
