// Lists the audio encoders a writer can use (the built-in encoder filters,
// then the system's audio compressors) and puts the chosen one into the
// writer's graph, with a format selector on its output pin and a settings
// adapter when the library knows the encoder's configuration.
#pragma once

#include "medialib/DSLibAudioFormatSelector.h"
#include "medialib/DSLibBaseSettings.h"
#include "medialib/DSLibCatalogue.h"
#include "medialib/DSLibDvdAudioTask.h"
#include "medialib/DSLibEncoderConfig.h"
#include "platform/dshow/Moniker.h"
#include "platform/dshow/MediaType.h"
#include "platform/filters/VxAudioStreamShifter.h"

#include <cstdint>
#include <memory>
#include <vector>

// {83DE8DB3-8846-46AE-9BA1-A2629533DE10}
constexpr IID IID_IDSLibAudioCodecSelector =
    {0x83DE8DB3, 0x8846, 0x46AE, {0x9B, 0xA1, 0xA2, 0x62, 0x95, 0x33, 0xDE, 0x10}};

constexpr CLSID CLSID_VxAmrEncoder = {0xBCEB672C, 0x1F69, 0x4DBF, {0xBC, 0xBF, 0x19, 0x40, 0xA3, 0x5E, 0x86, 0x29}};
constexpr CLSID CLSID_VxMpeg1AudioEncoder =
    {0xA38905D0, 0xE067, 0x4102, {0x87, 0xA6, 0x04, 0x68, 0xF3, 0xCB, 0x87, 0x67}};

struct IDSLibAudioCodecSelector : IUnknown {
    // Rebuilds the list: the built-in encoders, then the system's audio
    // compressors; S_FALSE when that category cannot be enumerated.
    virtual HRESULT Enumerate() = 0;
    // Enumerates first when the list is empty.
    virtual HRESULT GetCount(LONG* count) = 0;
    // E_INVALIDARG outside the list.
    virtual HRESULT GetCodec(LONG index, AudioCodecInfo* codec) = 0;
    virtual HRESULT Reserved4() = 0; // E_FAIL
    virtual HRESULT Reserved5() = 0; // E_FAIL
    // -1 when none is selected.
    virtual HRESULT GetSelected(LONG* index) = 0;
    // S_OK when already selected; a negative index takes the codec out of
    // the graph; E_INVALIDARG at or past the count, E_POINTER without a graph.
    virtual HRESULT Select(LONG index) = 0;
};

// The audio settings of the selected encoder as a writer reads and sets them.
struct DSLibWriterAudioSettings {
    uint32_t size = 0;    // 44
    uint32_t version = 0; // 1
    WAVEFORMATEX format;  // of the connection into the encoder, when a wave format
    int32_t bitRate = 0;  // kbit/s
    int16_t channels = 0; // 1 mono, else 2
    int32_t sampleRate = 0;
    float quality = 0;
};
static_assert(sizeof(DSLibWriterAudioSettings) == 44);

// Reached on the codec selector itself, not through QueryInterface.
struct IDDivXWriterAudioControl {
    // E_ACCESSDENIED without a selected encoder, E_POINTER for no record.
    virtual HRESULT GetAudioSettings(DSLibWriterAudioSettings* settings) = 0;
    // The bit rate and the mono or stereo choice go to the encoder.
    virtual HRESULT SetAudioSettings(const DSLibWriterAudioSettings* settings) = 0;
    // Writes 0, E_NOTIMPL.
    virtual HRESULT GetAudioDelay(LONGLONG* delay) = 0;
    virtual ~IDDivXWriterAudioControl() = default;
};

class CDSLibAudioCodec : public CDSLibBaseObject, public IDSLibAudioCodecSelector, public IDDivXWriterAudioControl {
public:
    // hr receives the format selector's construction result; number is kept.
    CDSLibAudioCodec(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph, DSLibLog* log, LONG number);
    ~CDSLibAudioCodec() override;

    // Its own interface; the format selector's two; IUnknown; else E_NOINTERFACE.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    HRESULT Enumerate() override;
    HRESULT GetCount(LONG* count) override;
    HRESULT GetCodec(LONG index, AudioCodecInfo* codec) override;
    HRESULT Reserved4() override { return E_FAIL; }
    HRESULT Reserved5() override { return E_FAIL; }
    HRESULT GetSelected(LONG* index) override;
    HRESULT Select(LONG index) override;

    HRESULT GetAudioSettings(DSLibWriterAudioSettings* settings) override;
    HRESULT SetAudioSettings(const DSLibWriterAudioSettings* settings) override;
    HRESULT GetAudioDelay(LONGLONG* delay) override;

    // The pins a selected encoder goes between: an output and the input it
    // feeds (connected or not), with the type of their connection (null:
    // the one they have). Null pins put the encoder in on its own.
    HRESULT SetConnection(IPin* upstream, IPin* downstream, const AM_MEDIA_TYPE* mt);
    // With the flag an "AudioSkew" shifter follows the next selected
    // encoder, shifting its stream by the value (100 ns units).
    void SetSkew(bool on, LONGLONG value);

    static const CDSLibCatalogue& BuiltInEncoders();

    // The selected encoder filter and its settings adapter, or null.
    IBaseFilter* GetCodecFilter() const { return m_codecFilter.Get(); }
    CDSLibBaseSettings* GetSettings() const { return m_settings.get(); }
    CDSLibAudioFormatSelector& GetFormatSelector() { return m_formatSelector; }
    LONG GetNumber() const { return m_number; }

private:
    // The system's audio-compressor category, without the codecs that have
    // no friendly name; S_FALSE when it is empty.
    HRESULT AddSystemCodecs();
    // S_FALSE (no enumerator) when the category is empty.
    static HRESULT EnumerateSystemCodecs(ComPtr<IEnumMoniker>& monikers);
    // The text property, cut to the capacity.
    static HRESULT ReadProperty(IMoniker* moniker, const WCHAR* name, WCHAR* text, std::size_t capacity);
    // E_FAIL when no codec of the category has the name.
    static HRESULT BindSystemCodec(const WCHAR* name, ComPtr<IBaseFilter>& filter);
    HRESULT CreateCodecFilter(const AudioCodecInfo& codec, ComPtr<IBaseFilter>& filter);
    HRESULT InsertCodec(LONG index);
    // The codec between the saved pins.
    HRESULT ConnectBetweenPins(IBaseFilter* codec);
    HRESULT ConnectCodecInput(IBaseFilter* codec);
    // The transformer goes; the saved pins are connected straight again
    // with the saved type, when there is one.
    void RestoreDirectConnection();
    HRESULT InsertSkew();
    // The codec, transformer and skew filters leave the graph; the format
    // selector is detached.
    void RemoveCodec();
    void RemoveFilter(ComPtr<IBaseFilter>& filter);
    HRESULT ReadLameConfig(ComPtr<ILameEncoderConfig>& config, LameConfig* read);
    std::unique_ptr<CDSLibBaseSettings> MakeSettings(REFCLSID clsid, IBaseFilter* filter) const;

    CCriticalSection m_lock;
    CDSLibBaseManager* m_graph;
    DSLibLog* m_log;
    LONG m_number;
    std::vector<AudioCodecInfo> m_codecs;
    LONG m_selected = -1;
    AudioCodecInfo m_selectedCodec;
    ComPtr<IBaseFilter> m_codecFilter;
    ComPtr<IBaseFilter> m_transformer;
    ComPtr<IBaseFilter> m_skew;
    CLSID m_transformerClsid;
    ComPtr<IPin> m_upstream;
    ComPtr<IPin> m_downstream;
    CMediaType m_connectionType;
    bool m_skewOn = false;
    LONGLONG m_skewValue = 0;
    CDSLibAudioFormatSelector m_formatSelector;
    std::unique_ptr<CDSLibBaseSettings> m_settings;
};
