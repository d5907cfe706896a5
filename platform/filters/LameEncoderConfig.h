// The LAME-based MP3 encoder's configuration interface: the published
// configuration record of lame_enc, read and written whole.
#pragma once

#include "platform/dshow/DShowTypes.h"

#include <cstdint>
#include <cstring>

// The LAME library's published configuration record (version-1 header
// layout, 331 bytes packed); only the words the library and the encoder
// use are named.
struct LameConfig {
    static constexpr std::size_t kSize = 331;
    static constexpr std::size_t kConfigKind = 0; // 256: the LAME layout
    static constexpr std::size_t kVersion = 4;
    static constexpr std::size_t kStructSize = 8;
    static constexpr std::size_t kSampleRate = 12;
    static constexpr std::size_t kResampleRate = 16;
    static constexpr std::size_t kMode = 20;
    static constexpr std::size_t kBitRate = 24;
    static constexpr std::size_t kMaxBitRate = 28;
    static constexpr uint32_t kModeMono = 3;
    static constexpr uint32_t kModeJointStereo = 1;
    static constexpr uint32_t kLameLayout = 256;

    BYTE bytes[kSize] = {};

    uint32_t Get(std::size_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    void Set(std::size_t offset, uint32_t value) { std::memcpy(bytes + offset, &value, sizeof value); }
};
static_assert(sizeof(LameConfig) == 331);

// {66CCF207-8F4A-4826-89FA-5EAE3F92A759}
constexpr IID IID_ILameEncoderConfig = {0x66CCF207, 0x8F4A, 0x4826, {0x89, 0xFA, 0x5E, 0xAE, 0x3F, 0x92, 0xA7, 0x59}};
struct ILameEncoderConfig : IUnknown {
    virtual HRESULT GetConfig(LameConfig* config) = 0; // slot 3
    virtual HRESULT SetConfig(LameConfig config) = 0;  // slot 4, by value
};
