// The configuration interfaces of the two encoder filters whose settings
// the library translates (the LAME-based MP3 encoder, whose interface the
// encoder module declares, and the MPEG-1 audio encoder), their
// configuration records, and the caller's record of bit rate, sample rate
// and channel count.
#pragma once

#include "platform/dshow/DShowTypes.h"
#include "platform/filters/LameEncoderConfig.h"

#include <cstdint>
#include <cstring>

// What a caller reads and writes through a settings adapter.
struct DSLibEncoderConfig {
    int32_t bitRate = 0; // kbit/s
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

// The MPEG-1 audio encoder's nine-word configuration.
struct Mpeg1Config {
    static constexpr int32_t kModeMono = 3;
    static constexpr int32_t kModeTwoChannels = 1;
    int32_t mode = 0;     // word 0
    int32_t layer = 0;    // word 1: 1 or 2
    int32_t word2 = 0;
    int32_t bitRateIndex = 0; // word 3: 1-14
    int32_t words[5] = {};    // words 4-8
};
static_assert(sizeof(Mpeg1Config) == 36);

// {A38905B2-E067-4102-87A6-0468F3CB8767}: read at slot 11, written at 12.
constexpr IID IID_IMpeg1EncoderConfig = {0xA38905B2, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}};
struct IMpeg1EncoderConfig : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT GetConfig(Mpeg1Config* config) = 0; // slot 11
    virtual HRESULT SetConfig(const Mpeg1Config* config) = 0; // slot 12
};

// {A38905B5-E067-4102-87A6-0468F3CB8767}: the encoder's second interface.
constexpr IID IID_IMpeg1EncoderControl = {0xA38905B5, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}};
struct IMpeg1EncoderControl : IUnknown {
    virtual HRESULT Prepare(LONG code, LONG* scratch) = 0; // slot 3, given (1, scratch) before a write
};
