/*
 * Reads the header of a WAVE, AU or AIFF file into one WaveLayout and then hands out the audio
 * bytes it describes as timed samples. Open runs ParseWaveHeader, which picks a parser by the
 * input pin's subtype, and adds a single Stream only when that succeeds. The Stream takes its
 * type, buffer size, positions and times from the parser's m_layout, so the layout has to be
 * filled before the Stream is used. Bytes and times are converted through bytesPerSecond, and
 * big-endian or signed samples are changed in place after each read.
 */
#include "platform/dshow/WaveParser.h"

#include "platform/dshow/StreamSubtype.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

DWORD Be32(const BYTE* p)
{
    // Each byte is widened before its shift: as an int, a top byte of 0x80 or more shifted by 24
    // would not fit.
    return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3];
}
WORD Be16(const BYTE* p)
{
    return WORD(p[0] << 8 | p[1]);
}
DWORD Le32(const BYTE* p)
{
    return DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
}

// The 80-bit extended sample rate of an AIFF COMM chunk.
DWORD ExtendedRate(const BYTE* p)
{
    // The exponent is biased by 16383 and the 64-bit mantissa has its integer bit on top, hence
    // the further 63. For 40 0E AC 44 and zeros: 16398 - 16383 - 63 = -48, and 0xAC44 << 48 scaled
    // by 2^-48 gives 44100. The mask drops the sign bit.
    int exponent = (Be16(p) & 0x7FFF) - 16383 - 63;
    double mantissa = double(std::uint64_t(Be32(p + 2)) << 32 | Be32(p + 6));
    double rate = std::ldexp(mantissa, exponent);
    // An absurd or infinite rate becomes 0, which SetPcmType refuses; the bounds also keep the
    // cast within a DWORD.
    return rate >= 1 && rate < 1e7 ? DWORD(rate + 0.5) : 0;
}

struct Reader {
    IAsyncReader* reader;
    LONGLONG size;

    bool Read(LONGLONG position, LONG length, BYTE* buffer) const
    {
        // S_FALSE counts as a failure too, so a caller uses the buffer only when the whole length
        // was read.
        return dshow::ReadExactly(reader, position, length, buffer) == S_OK;
    }
};

// More chunks than any real header holds: past them the walk stops.
constexpr int kMaxChunks = 1024;

// Printable ASCII only. The space counts, since an id such as "fmt " is padded with it.
bool IsChunkId(const BYTE* id)
{
    return std::all_of(id, id + 4, [](BYTE c) { return c >= 0x20 && c < 0x7F; });
}

// Walks the chunks after a file's 12-byte form header, handing visit each
// chunk's id, body position and size until it answers false. The walk
// ends at the file's end, at bytes that are no chunk id (audio after a
// data chunk whose size was never filled in), after a chunk that reaches
// the end of the file, or after kMaxChunks.
template <typename Visit> void WalkChunks(const Reader& r, bool bigEndian, Visit visit)
{
    BYTE chunk[8];
    LONGLONG position = 12;
    for (int n = 0; n < kMaxChunks && r.Read(position, 8, chunk) && IsChunkId(chunk); ++n) {
        // Held in 64 bits, so that body + size cannot wrap even for a size of 0xFFFFFFFF.
        LONGLONG size = bigEndian ? Be32(chunk + 4) : Le32(chunk + 4), body = position + 8;
        // The visitor runs before the end test, so a last chunk that claims more than the file
        // holds is still seen and can be cut to fit.
        if (!visit(chunk, body, size) || body + size >= r.size)
            return;
        // Chunks start on even offsets: a chunk at 12 with size 5 has its body at 20, and the next
        // one starts at 20 + 5 + 1 = 26.
        position = body + size + (size & 1);
    }
}

// Fills layout->type only; the data range and the sample conversion are left to the caller. Zero
// channels, rate or bits are refused, as are more than 32 bits.
HRESULT SetPcmType(WaveLayout* layout, WORD tag, WORD channels, DWORD rate, WORD bits)
{
    if (!channels || !rate || !bits || bits > 32)
        return VFW_E_INVALID_FILE_FORMAT;
    WAVEFORMATEX wf{};
    wf.wFormatTag = tag;
    wf.nChannels = channels;
    wf.nSamplesPerSec = rate;
    wf.wBitsPerSample = bits;
    // Samples take whole bytes: 20 bits round up to 3 bytes, so a stereo block is 6 bytes.
    wf.nBlockAlign = WORD(channels * ((bits + 7) / 8));
    wf.nAvgBytesPerSec = rate * wf.nBlockAlign;
    layout->type.Clear();
    layout->type.SetType(MEDIATYPE_Audio);
    layout->type.SetSubtype(dshow::SubtypeFromTag(tag));
    layout->type.SetFormatType(FORMAT_WaveFormatEx);
    layout->type.SetFormat(&wf, sizeof(wf));
    layout->type.SetSampleSize(wf.nBlockAlign);
    return S_OK;
}

// The data range, cut to what the file holds.
void SetData(WaveLayout* layout, const Reader& r, LONGLONG start, LONGLONG length)
{
    layout->dataStart = start;
    // With a file of 1000 bytes and a start of 44, a claimed length of 2000 becomes 956. A
    // negative length, or a start past the end, gives 0.
    layout->dataLength = std::clamp<LONGLONG>(length, 0, std::max<LONGLONG>(0, r.size - start));
}

// Collects "fmt " and "fact" on the way to "data", where the walk ends. The format must therefore
// come before the data, and a "fact" chunk counts only if it does too.
HRESULT ParseWave(const Reader& r, WaveLayout* layout)
{
    BYTE header[12];
    if (!r.Read(0, 12, header))
        return VFW_E_INVALID_FILE_FORMAT;
    std::vector<BYTE> format;
    DWORD factSamples = 0;
    bool damaged = false;
    WalkChunks(r, false, [&](const BYTE* id, LONGLONG body, LONGLONG size) {
        if (!std::memcmp(id, "fmt ", 4)) {
            damaged = size < 16 || size > 4096;
            // A 16-byte format lacks cbSize; the buffer is made at least a full WAVEFORMATEX,
            // zero-filled, so that cbSize then reads as 0.
            format.resize(damaged ? 0 : std::max<LONGLONG>(size, sizeof(WAVEFORMATEX)));
            damaged = damaged || !r.Read(body, LONG(size), format.data());
            return !damaged;
        }
        if (!std::memcmp(id, "fact", 4) && size >= 4) {
            BYTE count[4];
            if (r.Read(body, 4, count))
                factSamples = Le32(count);
        } else if (!std::memcmp(id, "data", 4)) {
            // A size never filled in: the data runs to the file's end.
            damaged = format.empty();
            if (!damaged)
                SetData(layout, r, body, size == 0xFFFFFFFF ? r.size - body : size);
            return false;
        }
        return true;
    });
    // A dataStart of 0 means no data chunk was met: the first chunk body possible lies at 20.
    if (damaged || format.empty() || layout->dataStart == 0)
        return VFW_E_INVALID_FILE_FORMAT;
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(format.data());
    // The smaller of what cbSize claims and what was read, so that SetFormat below stays inside
    // the buffer. A 40-byte chunk allows 22 extra bytes even if cbSize says 100.
    ULONG extra = format.size() > sizeof(WAVEFORMATEX) ? std::min<ULONG>(wf->cbSize, format.size() - sizeof(WAVEFORMATEX)) : 0;
    // Plain PCM has its block size and byte rate worked out afresh from channels, rate and bits;
    // the header's own values and extra bytes are dropped.
    if (wf->wFormatTag == WAVE_FORMAT_PCM)
        return SetPcmType(layout, WAVE_FORMAT_PCM, wf->nChannels, wf->nSamplesPerSec, wf->wBitsPerSample);
    // The block size later serves as a divisor and the byte rate as the fallback for timing, so
    // neither may be 0.
    if (!wf->nChannels || !wf->nSamplesPerSec || !wf->nBlockAlign || !wf->nAvgBytesPerSec)
        return VFW_E_INVALID_FILE_FORMAT;
    wf->cbSize = WORD(extra);
    // The average rate over the real duration: 1,000,000 bytes holding 2,205,000 samples at 44100
    // Hz last 50 seconds, which gives 20000 bytes per second.
    if (factSamples > 0 && layout->dataLength > 0)
        layout->bytesPerSecond = double(layout->dataLength) * wf->nSamplesPerSec / factSamples;
    GUID subtype = dshow::SubtypeFromTag(wf->wFormatTag);
    // SubFormat ends 22 bytes past the WAVEFORMATEX; with fewer, the subtype stays the one made
    // from the tag.
    if (wf->wFormatTag == WAVE_FORMAT_EXTENSIBLE && extra >= 22)
        subtype = reinterpret_cast<WAVEFORMATEXTENSIBLE*>(wf)->SubFormat;
    layout->type.Clear();
    layout->type.SetType(MEDIATYPE_Audio);
    layout->type.SetSubtype(subtype);
    layout->type.SetFormatType(FORMAT_WaveFormatEx);
    layout->type.SetFormat(wf, sizeof(WAVEFORMATEX) + extra);
    layout->type.SetSampleSize(wf->nBlockAlign);
    return S_OK;
}

HRESULT ParseAu(const Reader& r, WaveLayout* layout)
{
    BYTE h[24];
    if (!r.Read(0, 24, h))
        return VFW_E_INVALID_FILE_FORMAT;
    DWORD offset = Be32(h + 4), size = Be32(h + 8), encoding = Be32(h + 12), rate = Be32(h + 16);
    // A count that does not fit 16 bits becomes 0, which SetPcmType refuses, rather than being cut
    // to a plausible number.
    WORD channels = Be32(h + 20) <= 0xFFFF ? WORD(Be32(h + 20)) : 0;
    // The fixed header takes 24 bytes, so a smaller offset would count header bytes as sound.
    if (offset < 24)
        return VFW_E_INVALID_FILE_FORMAT;
    WORD bits = 0, tag = WAVE_FORMAT_PCM;
    switch (encoding) {
    case 1: tag = 7, bits = 8; break; // mu-law
    case 27: tag = 6, bits = 8; break; // A-law
    case 2: bits = 8; break;
    case 3: bits = 16; break;
    case 4: bits = 24; break;
    case 5: bits = 32; break;
    default: return VFW_E_INVALID_FILE_FORMAT;
    }
    HRESULT hr = SetPcmType(layout, tag, channels, rate, bits);
    if (FAILED(hr))
        return hr;
    // A size of 0xFFFFFFFF stands for an unknown length: the data then runs to the end of the
    // file.
    SetData(layout, r, offset, size == 0xFFFFFFFF ? r.size - offset : LONGLONG(size));
    // Linear samples are big-endian here: 24 bits give 3 bytes to reverse. Mu-law and A-law bytes
    // pass unchanged, with neither a swap nor a sign flip.
    layout->swapBytes = tag == WAVE_FORMAT_PCM && bits > 8 ? bits / 8 : 0;
    layout->flipSign = tag == WAVE_FORMAT_PCM && bits == 8;
    return S_OK;
}

// COMM and SSND may come in either order, so the walk goes on after both and the results are
// judged at the end.
HRESULT ParseAiff(const Reader& r, WaveLayout* layout)
{
    BYTE header[12];
    if (!r.Read(0, 12, header))
        return VFW_E_INVALID_FILE_FORMAT;
    // Only an AIFC form has its compression id looked at: "NONE" keeps big-endian samples, "sowt"
    // marks them little-endian, and any other id makes the file unusable.
    bool aifc = !std::memcmp(header + 8, "AIFC", 4), littleEndian = false, haveFormat = false, haveData = false;
    WORD channels = 0, bits = 0;
    DWORD rate = 0;
    bool damaged = false;
    WalkChunks(r, true, [&](const BYTE* id, LONGLONG body, LONGLONG size) {
        if (!std::memcmp(id, "COMM", 4)) {
            BYTE comm[22] = {};
            if (size < 18 || !r.Read(body, aifc ? 22 : 18, comm))
                return !(damaged = true);
            // Channels lie at 0, bits at 6 and the rate at 8. The frame count between them is not
            // read; the length comes from SSND.
            channels = Be16(comm);
            bits = Be16(comm + 6);
            rate = ExtendedRate(comm + 8);
            // compressed AIFF-C
            damaged = aifc && std::memcmp(comm + 18, "NONE", 4) && !(littleEndian = !std::memcmp(comm + 18, "sowt", 4));
            haveFormat = true;
        } else if (!std::memcmp(id, "SSND", 4)) {
            BYTE ssnd[8];
            if (size < 8 || !r.Read(body, 8, ssnd))
                return !(damaged = true);
            // The body opens with an offset and a block size of 4 bytes each, and the sound starts
            // offset bytes after them. An offset larger than the chunk makes the length negative,
            // which SetData turns into 0.
            LONGLONG start = body + 8 + Be32(ssnd);
            SetData(layout, r, start, size - 8 - Be32(ssnd));
            haveData = true;
        }
        return !damaged;
    });
    if (damaged || !haveFormat || !haveData)
        return VFW_E_INVALID_FILE_FORMAT;
    LONGLONG start = layout->dataStart, length = layout->dataLength;
    // Odd depths are stored in whole bytes, so 12 bits are announced as 16 and 20 as 24.
    HRESULT hr = SetPcmType(layout, WAVE_FORMAT_PCM, channels, rate, WORD((bits + 7) / 8 * 8));
    layout->dataStart = start;
    layout->dataLength = length;
    layout->swapBytes = bits > 8 && !littleEndian ? (bits + 7) / 8 : 0;
    // AIFF keeps 8-bit samples signed, while 8-bit PCM in a WAVEFORMATEX is unsigned.
    layout->flipSign = bits <= 8;
    return hr;
}

// Bounds the memory a list's claimed size can ask for; ReadRiffInfo skips longer lists.
constexpr LONGLONG kMaxInfoList = 64 * 1024;

// The texts of a LIST "INFO" chunk body: INAM title, IART author, ICMT
// comment, ICOP copyright.
void ReadInfoTexts(const std::vector<BYTE>& list, ContentTexts* texts)
{
    struct Tag {
        const char* id;
        ContentText text;
    };
    // Skips the "INFO" id, which ReadRiffInfo has already checked.
    std::size_t position = 4;
    while (position + 8 <= list.size()) {
        const BYTE* chunk = list.data() + position;
        std::size_t size = Le32(chunk + 4);
        // Subtracting cannot wrap, as the loop has made sure of position + 8. A text that overruns
        // the list ends the loop, and those read before it stay.
        if (size > list.size() - position - 8)
            break;
        std::string value(reinterpret_cast<const char*>(chunk + 8), size);
        // Cuts the text at its first zero byte, so a terminator or padding does not become part of
        // it. Where an id occurs twice, the later text wins.
        value.resize(std::strlen(value.c_str()));
        for (Tag tag : {Tag{"INAM", ContentText::Title}, Tag{"IART", ContentText::Author},
                        Tag{"ICMT", ContentText::Description}, Tag{"ICOP", ContentText::Copyright}})
            if (!std::memcmp(chunk, tag.id, 4))
                (*texts)[static_cast<std::size_t>(tag.text)] = ToWideText(value);
        position += 8 + size + (size & 1);
    }
}

// The RIFF INFO texts of a WAVE file, wherever the list lies.
ContentTexts ReadRiffInfo(const Reader& r)
{
    // A walk of its own, because ParseWave stops at the data chunk and the list may lie behind it.
    ContentTexts texts;
    WalkChunks(r, false, [&](const BYTE* id, LONGLONG body, LONGLONG size) {
        const bool info = !std::memcmp(id, "LIST", 4) && size >= 4 && size <= kMaxInfoList;
        std::vector<BYTE> list(info ? static_cast<std::size_t>(size) : 0);
        if (!list.empty() && r.Read(body, LONG(size), list.data()) && !std::memcmp(list.data(), "INFO", 4))
            ReadInfoTexts(list, &texts);
        return true;
    });
    return texts;
}

// Usable only after a parser has succeeded, since the format block is what SetFormat stored.
const WAVEFORMATEX& WaveOf(const WaveLayout& layout)
{
    return *reinterpret_cast<const WAVEFORMATEX*>(layout.type.pbFormat);
}

} // namespace

namespace dshow {

HRESULT ParseWaveHeader(IAsyncReader* reader, REFGUID subtype, WaveLayout* layout)
{
    LONGLONG total = 0, available = 0;
    HRESULT hr = reader->Length(&total, &available);
    if (FAILED(hr))
        return hr;
    *layout = WaveLayout{};
    Reader r{reader, total};
    if (subtype == MEDIASUBTYPE_WAVE) {
        hr = ParseWave(r, layout);
        layout->texts = ReadRiffInfo(r);
    }
    else if (subtype == MEDIASUBTYPE_AU)
        hr = ParseAu(r, layout);
    else if (subtype == MEDIASUBTYPE_AIFF)
        hr = ParseAiff(r, layout);
    else
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(hr))
        return hr;
    const WAVEFORMATEX& wf = WaveOf(*layout);
    // Still 0 unless a "fact" chunk gave a measured rate.
    if (layout->bytesPerSecond <= 0)
        layout->bytesPerSecond = wf.nAvgBytesPerSec;
    // With 4-byte blocks, 1003 bytes become 1000.
    layout->dataLength -= layout->dataLength % wf.nBlockAlign; // whole blocks only
    return hr;
}

} // namespace dshow

// Reads the data range block by block through the parser's reader, converting and time-stamping
// each buffer. It keeps only a position of its own; everything else comes from the parser's
// layout.
class CWaveParser::Stream : public CSourceStream {
public:
    Stream(CWaveParser* parser) : CSourceStream(parser, u"Output"), m_parser(parser) {}

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return *mt == m_parser->m_layout.type ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_parser->m_layout.type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        const WAVEFORMATEX& wf = Wave();
        request->cBuffers = std::max<LONG>(request->cBuffers, 4);
        // PCM in quarter seconds; compressed data one block a sample, as decoders take it
        LONG quarter = LONG(m_parser->m_layout.bytesPerSecond / 4 / wf.nBlockAlign) * wf.nBlockAlign;
        // 44.1 kHz stereo at 16 bits has 176400 bytes per second: a quarter is 11025 blocks of 4,
        // or 44100 bytes. The maximum keeps room for one block when a quarter second holds none.
        request->cbBuffer = wf.wFormatTag == WAVE_FORMAT_PCM ? std::max<LONG>(wf.nBlockAlign, quarter) : wf.nBlockAlign;
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }
    void OnRestart(REFERENCE_TIME start) override
    {
        const WAVEFORMATEX& wf = Wave();
        // Rounded down to a block start, since decoding or channel order would be lost in the
        // middle of one. Byte 6 with 4-byte blocks becomes 4, and a start past the end becomes the
        // end.
        LONGLONG byte = ByteOf(start);
        m_position = std::min(byte - byte % wf.nBlockAlign, m_parser->m_layout.dataLength);
    }
    REFERENCE_TIME Duration() override { return TimeOf(m_parser->m_layout.dataLength); }

    HRESULT FillBuffer(IMediaSample* sample) override
    {
        const WaveLayout& layout = m_parser->m_layout;
        // Whichever comes first, the end of the data or the requested stop time.
        LONGLONG end = std::min(layout.dataLength, ByteOf(StreamStop()));
        LONG size = sample->GetSize();
        LONG length = LONG(std::min<LONGLONG>(size - size % Wave().nBlockAlign, end - m_position));
        // Reached at the end, or when the buffer cannot hold one block.
        if (length <= 0)
            return S_FALSE;
        BYTE* data;
        sample->GetPointer(&data);
        HRESULT hr = dshow::ReadExactly(m_parser->m_reader.Get(), layout.dataStart + m_position, length, data);
        // A short read ends the stream like the end of the data, without handing on a partly
        // filled buffer.
        if (hr != S_OK)
            return FAILED(hr) ? hr : S_FALSE;
        Convert(data, length);
        // Both times are derived from byte positions rather than added up, so rounding does not
        // build up and one buffer ends where the next starts. They count from the segment's start.
        REFERENCE_TIME from = TimeOf(m_position) - StreamStart(), to = TimeOf(m_position + length) - StreamStart();
        sample->SetTime(&from, &to);
        sample->SetActualDataLength(length);
        sample->SetSyncPoint(TRUE);
        m_position += length;
        return S_OK;
    }

private:
    const WAVEFORMATEX& Wave() const { return WaveOf(m_parser->m_layout); }
    REFERENCE_TIME TimeOf(LONGLONG bytes) const
    {
        // At 176400 bytes per second, 44100 bytes are 2,500,000 units of 100 ns, and ByteOf turns
        // that back into 44100. The 0.5 rounds to the nearest unit.
        return REFERENCE_TIME(double(bytes) * kUnitsPerSecond / m_parser->m_layout.bytesPerSecond + 0.5);
    }
    LONGLONG ByteOf(REFERENCE_TIME time) const
    {
        return LONGLONG(double(time) * m_parser->m_layout.bytesPerSecond / kUnitsPerSecond + 0.5);
    }
    void Convert(BYTE* data, LONG length) const
    {
        const WaveLayout& layout = m_parser->m_layout;
        // Reverses each sample in place: 12 34 56 becomes 56 34 12.
        if (layout.swapBytes > 1)
            for (LONG i = 0; i + layout.swapBytes <= length; i += layout.swapBytes)
                std::reverse(data + i, data + i + layout.swapBytes);
        // Flipping the top bit moves the zero level: signed 0 becomes 0x80 and signed -128 becomes
        // 0.
        if (layout.flipSign)
            for (LONG i = 0; i < length; ++i)
                data[i] ^= 0x80;
    }

    CWaveParser* m_parser;
    // Counted from dataStart, not from the start of the file.
    LONGLONG m_position = 0;
};

CWaveParser::CWaveParser(IUnknown* outer) : CPullParser(CLSID_WaveParser, outer) {}

HRESULT CWaveParser::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CWaveParser(outer), iid, out);
}

HRESULT CWaveParser::CheckStream(const CMediaType* mt)
{
    return mt->subtype == MEDIASUBTYPE_WAVE || mt->subtype == MEDIASUBTYPE_AU || mt->subtype == MEDIASUBTYPE_AIFF
               ? S_OK
               : S_FALSE;
}

HRESULT CWaveParser::Open(IAsyncReader* reader, Outputs* outputs)
{
    // The subtype agreed on the input pin, not the file's bytes, decides which header is expected.
    CMediaType input = GetPin(0)->CurrentMediaType();
    HRESULT hr = dshow::ParseWaveHeader(reader, input.subtype, &m_layout);
    if (FAILED(hr))
        return hr;
    m_reader = ComPtr<IAsyncReader>(reader);
    SetContentTexts(m_layout.texts);
    outputs->push_back(std::make_unique<Stream>(this));
    return S_OK;
}

// Drops the texts and the reader. The layout stays until the next Open that gets the stream's
// length overwrites it.
void CWaveParser::Close()
{
    SetContentTexts(ContentTexts{});
    m_reader.Reset();
}

HRESULT CWaveParser::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IAMMediaContent)
        return GetInterface(static_cast<IAMMediaContent*>(this), out);
    return CPullParser::NonDelegatingQueryInterface(iid, out);
}
