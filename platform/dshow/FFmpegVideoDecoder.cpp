/*
 * Decodes compressed video that reaches a DirectShow input pin with libavcodec and delivers
 * converted pictures through an output pin. The input pin tests a proposed type with a throwaway
 * Codec; completing the connection opens the lasting one, whose list of types the output pin then
 * offers. Data runs from the input pin through State::DecodeAndDeliver into Codec::Decode, which
 * calls back for each picture to fill and deliver a sample. The pins share one State, and its
 * mutex covers decoding, restarting and replacing the codec. The output has no types to offer
 * until the input has been connected.
 */
#include "platform/dshow/FFmpegVideoDecoder.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/PassingInputPin.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/dshow/TransformOutputPin.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

using dshow::MakeFourCC;

namespace {

// Marks a missing time. It is the lowest value because 0 and small negative times are real ones
// around a seek.
constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min();
// Keeps sizes within 32 bits: 8192 x 8192 at 4 bytes a pixel is 268,435,456 bytes.
constexpr int kMaxDimension = 8192;

bool IsMpeg1Video(const AM_MEDIA_TYPE& mt)
{
    return mt.majortype == MEDIATYPE_Video &&
           (mt.subtype == MEDIASUBTYPE_MPEG1Payload || mt.subtype == MEDIASUBTYPE_MPEG1Packet ||
            mt.subtype == MEDIASUBTYPE_MPEG1Video);
}

bool Mpeg1Video(const AM_MEDIA_TYPE& mt, DWORD)
{
    return IsMpeg1Video(mt);
}

bool Mjpeg(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    // The subtype is not looked at; the bitmap header's compression alone decides.
    return mt.majortype == MEDIATYPE_Video && fourCC == MakeFourCC("MJPG");
}

bool DigitalVideo(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    // DV goes under several FourCCs, so the test asks for the codec they map to instead of
    // comparing codes.
    return mt.majortype == MEDIATYPE_Video && dshow::VideoCodecOf(mt) == AV_CODEC_ID_DVVIDEO && fourCC != 0;
}

// Any compressed video in a bitmap format that libavcodec decodes.
bool AnyCompressed(const AM_MEDIA_TYPE& mt, DWORD fourCC)
{
    // MPEG format blocks arrive here with FourCC 0 and fail; the last test also turns away MPEG-1
    // carried in a plain VIDEOINFOHEADER. A bitfield RGB type (compression 3) passes, and is
    // refused when Codec::Open finds no codec for it.
    return mt.majortype == MEDIATYPE_Video && fourCC != 0 && !IsMpeg1Video(mt);
}

// The variant is a template argument so that its creation function is a plain function pointer,
// which cannot carry a variant of its own.
template <const VideoDecoderVariant& V>
HRESULT CreateVariant(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CFFmpegVideoDecoder(V, outer), iid, out);
}

// Declared ahead because each initialiser names the variant it is defining. subpictureInput keeps
// its default, so these four have two pins.
extern const VideoDecoderVariant kMpeg1Codec, kMjpegDecoder, kDvDecoder, kAviDecoder;
const VideoDecoderVariant kMpeg1Codec = {CLSID_CMpegVideoCodec, &Mpeg1Video, &CreateVariant<kMpeg1Codec>};
const VideoDecoderVariant kMjpegDecoder = {CLSID_MjpegDecompressor, &Mjpeg, &CreateVariant<kMjpegDecoder>};
const VideoDecoderVariant kDvDecoder = {CLSID_DVVideoCodec, &DigitalVideo, &CreateVariant<kDvDecoder>};
const VideoDecoderVariant kAviDecoder = {CLSID_AVIDec, &AnyCompressed, &CreateVariant<kAviDecoder>};

// The bitmap header and the codec's extra data of a video format.
struct VideoFormat {
    // Points into the media type's format block, as extra does, so both hold only while that media
    // type lives unchanged.
    const BITMAPINFOHEADER* bitmap = nullptr;
    const BYTE* extra = nullptr;
    std::size_t extraSize = 0;
    // 0 or less means unknown; Codec::Open then assumes 25 pictures a second.
    REFERENCE_TIME frameTime = 0;
    // Stay 0 for a VIDEOINFOHEADER, which has no aspect; OutputTypesFor then derives one from the
    // picture size.
    DWORD aspectX = 0, aspectY = 0;
};

// The result must be checked before f is used: on false the bitmap may be null, or set with a size
// out of range.
bool ReadFormat(const AM_MEDIA_TYPE& mt, VideoFormat* f)
{
    if (mt.majortype != MEDIATYPE_Video || !mt.pbFormat)
        return false;
    std::size_t header = 0;
    if ((mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo) && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        auto* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        f->bitmap = &v->bmiHeader;
        f->frameTime = v->AvgTimePerFrame;
        header = sizeof(VIDEOINFOHEADER);
    } else if ((mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video) &&
               mt.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        auto* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        f->bitmap = &v->bmiHeader;
        f->frameTime = v->AvgTimePerFrame;
        f->aspectX = v->dwPictAspectRatioX;
        f->aspectY = v->dwPictAspectRatioY;
        header = sizeof(VIDEOINFOHEADER2);
    } else {
        return false;
    }
    // MPEG formats: start time code, sequence header length, (MPEG-2: profile,
    // level, flags), then the sequence header.
    std::size_t skip = mt.formattype == FORMAT_MPEGVideo ? 8 : mt.formattype == FORMAT_MPEG2Video ? 20 : 0;
    // Whatever follows the fixed header is extra data: a VIDEOINFOHEADER takes 88 bytes, so a
    // 128-byte block leaves 40. A block too short for the MPEG fields leaves the extra data empty.
    if (mt.cbFormat >= header + skip) {
        f->extra = mt.pbFormat + header + skip;
        f->extraSize = mt.cbFormat - header - skip;
    }
    // Both MPEG layouts store the sequence header's length 4 bytes after the fixed header. Taking
    // the smaller value drops trailing bytes and keeps a too large length from reaching past the
    // block.
    if (skip && mt.cbFormat >= header + 8) {
        DWORD sequence;
        std::memcpy(&sequence, mt.pbFormat + header + 4, sizeof(sequence));
        f->extraSize = std::min<std::size_t>(f->extraSize, sequence);
    }
    // A negative height marks top-down rows, so the limits apply to its absolute value.
    int width = f->bitmap->biWidth, height = std::abs(f->bitmap->biHeight);
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension;
}

struct OutputLayout {
    const GUID* subtype;
    AVPixelFormat format;
    WORD bitCount;
    DWORD compression;
};

// The order is the order of offer, so receivers see YV12 first. Compression 0 is plain RGB, stored
// in memory as blue, green, red.
const OutputLayout kOutputs[] = {
    {&MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12, MakeFourCC("YV12")},
    {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16, MakeFourCC("YUY2")},
    {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32, 0},
    {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24, 0},
};

const OutputLayout* LayoutOf(REFGUID subtype)
{
    for (const OutputLayout& layout : kOutputs)
        if (*layout.subtype == subtype)
            return &layout;
    return nullptr;
}

// Bytes of a frame: YUV planes of the plain width, RGB rows padded to 4 bytes.
DWORD ImageSize(const OutputLayout& layout, int width, int height)
{
    // 640 x 480 gives 307,200 bytes of luma and two chroma planes of 76,800, together 460,800.
    if (layout.bitCount == 12)
        return DWORD(width * height + 2 * (width / 2) * (height / 2));
    // RGB24 at width 641 has 1923 bytes a row, rounded up to 1924.
    return DWORD(((width * layout.bitCount / 8) + 3) & ~3) * DWORD(height);
}

// The output types for the input's picture: each layout in a VIDEOINFOHEADER,
// then each in a VIDEOINFOHEADER2 (for receivers that ask for the picture aspect).
std::vector<CMediaType> OutputTypesFor(const VideoFormat& in)
{
    int width = in.bitmap->biWidth, height = std::abs(in.bitmap->biHeight);
    DWORD aspectX = in.aspectX, aspectY = in.aspectY;
    if (!aspectX || !aspectY) {
        // Without a stated aspect the pixels are taken as square: 720 x 576 reduces to 5:4.
        AVRational r{width, height};
        av_reduce(&r.num, &r.den, r.num, r.den, 1 << 16);
        aspectX = DWORD(r.num);
        aspectY = DWORD(r.den);
    }
    std::vector<CMediaType> types;
    for (bool second : {false, true})
        for (const OutputLayout& layout : kOutputs) {
            // YV12 halves the chroma in both directions and YUY2 shares it between two neighbours,
            // so odd sizes cannot be laid out. A 321 x 240 picture is offered in the RGB layouts
            // only.
            if ((layout.bitCount == 12 && (width % 2 || height % 2)) || (layout.bitCount == 16 && width % 2))
                continue;
            BITMAPINFOHEADER b{};
            b.biSize = sizeof(b);
            b.biWidth = width;
            // A positive height makes the RGB types bottom-up, which Convert honours by writing
            // the rows in reverse.
            b.biHeight = height;
            b.biPlanes = 1;
            b.biBitCount = layout.bitCount;
            b.biCompression = layout.compression;
            b.biSizeImage = ImageSize(layout, width, height);
            RECT frame{0, 0, width, height};
            CMediaType mt;
            mt.SetType(MEDIATYPE_Video);
            mt.SetSubtype(*layout.subtype);
            if (second) {
                VIDEOINFOHEADER2 v{};
                v.rcSource = v.rcTarget = frame;
                v.AvgTimePerFrame = in.frameTime;
                v.dwPictAspectRatioX = aspectX;
                v.dwPictAspectRatioY = aspectY;
                v.bmiHeader = b;
                mt.SetFormatType(FORMAT_VideoInfo2);
                mt.SetFormat(&v, sizeof(v));
            } else {
                VIDEOINFOHEADER v{};
                v.rcSource = v.rcTarget = frame;
                v.AvgTimePerFrame = in.frameTime;
                v.bmiHeader = b;
                mt.SetFormatType(FORMAT_VideoInfo);
                mt.SetFormat(&v, sizeof(v));
            }
            types.push_back(std::move(mt));
        }
    return types;
}

// The JPEG formats as their plain ones with the full range marked.
AVPixelFormat PlainFormatOf(AVPixelFormat format, bool* fullRange)
{
    // fullRange is written only on a match, so the caller must set it to false first.
    struct Pair {
        AVPixelFormat jpeg, plain;
    };
    for (Pair p : {Pair{AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, Pair{AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
                   Pair{AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, Pair{AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P}})
        if (format == p.jpeg) {
            *fullRange = true;
            return p.plain;
        }
    return format;
}

AVCodecID CodecOfFourCC(DWORD fourCC)
{
    // The lookup takes a null-terminated list of tables. The AVI tags go first, and the QuickTime
    // tags serve codes that AVI does not know.
    const AVCodecTag* riff[] = {avformat_get_riff_video_tags(), nullptr};
    AVCodecID id = av_codec_get_id(riff, fourCC);
    if (id != AV_CODEC_ID_NONE)
        return id;
    const AVCodecTag* mov[] = {avformat_get_mov_video_tags(), nullptr};
    return av_codec_get_id(mov, fourCC);
}

} // namespace

namespace dshow {

DWORD VideoFourCCOf(const AM_MEDIA_TYPE& mt)
{
    // The MPEG formats give 0 because their subtype names the codec. Uncompressed RGB with
    // compression 0 gives the same answer as an unreadable format.
    VideoFormat f;
    if (mt.formattype == FORMAT_MPEGVideo || mt.formattype == FORMAT_MPEG2Video || !ReadFormat(mt, &f))
        return 0;
    return f.bitmap->biCompression;
}

int VideoCodecOf(const AM_MEDIA_TYPE& mt)
{
    if (mt.majortype != MEDIATYPE_Video)
        return AV_CODEC_ID_NONE;
    // The MPEG subtypes are settled before the FourCC, which is 0 for the MPEG formats.
    if (IsMpeg1Video(mt))
        return AV_CODEC_ID_MPEG1VIDEO;
    if (mt.subtype == MEDIASUBTYPE_MPEG2_VIDEO)
        return AV_CODEC_ID_MPEG2VIDEO;
    DWORD fourCC = VideoFourCCOf(mt);
    return fourCC > 3 ? CodecOfFourCC(fourCC) : AV_CODEC_ID_NONE; // 0 to 3 are uncompressed RGB
}

} // namespace dshow

// The open decoder and scaler, and the times of what they give out.
class CVideoDecoderPins::Codec {
public:
    // These calls accept null, so an object whose Open stopped halfway is released too. Freeing
    // the context also frees its extradata.
    ~Codec()
    {
        avcodec_free_context(&m_context);
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    // VFW_E_TYPE_NOT_ACCEPTED when libavcodec cannot decode the type.
    HRESULT Open(const AM_MEDIA_TYPE& mt, bool trial)
    {
        // Call this once per object: the allocations below overwrite the pointers without freeing
        // earlier ones.
        VideoFormat f;
        const AVCodec* codec = ReadFormat(mt, &f) ? avcodec_find_decoder(AVCodecID(dshow::VideoCodecOf(mt))) : nullptr;
        if (!codec)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_context = avcodec_alloc_context3(codec);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_context || !m_frame || !m_packet)
            return E_OUTOFMEMORY;
        m_context->width = f.bitmap->biWidth;
        m_context->height = std::abs(f.bitmap->biHeight);
        m_context->codec_tag = f.bitmap->biCompression;
        m_context->bits_per_coded_sample = f.bitmap->biBitCount;
        // Decode passes reference times as packet times, so the decoder has to count in the same
        // units.
        m_context->pkt_timebase = AVRational{1, int(kUnitsPerSecond)};
        // A trial is thrown away at once and needs one thread; 0 lets libavcodec choose the
        // number.
        m_context->thread_count = trial ? 1 : 0;
        if (f.extraSize > 0) {
            // libavcodec may read past the end of the extradata, hence the zeroed padding. It must
            // come from the av_malloc family because the context frees it.
            m_context->extradata = static_cast<uint8_t*>(av_mallocz(f.extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m_context->extradata)
                return E_OUTOFMEMORY;
            std::memcpy(m_context->extradata, f.extra, f.extraSize);
            m_context->extradata_size = int(f.extraSize);
        }
        if (avcodec_open2(m_context, codec, nullptr) < 0)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_frameTime = f.frameTime > 0 ? f.frameTime : kUnitsPerSecond / 25;
        m_outputs = OutputTypesFor(f);
        return S_OK;
    }

    const std::vector<CMediaType>& OutputTypes() const { return m_outputs; }

    // Flushing lets the decoder take data again after a drain. Forgetting m_next keeps the first
    // picture after a seek from continuing the old times.
    void Restart()
    {
        avcodec_flush_buffers(m_context);
        m_next = kNoTime;
    }

    // Decodes the data (null: drains) and hands each picture to deliver
    // (frame, start time); pictures before time 0 (the run-in of a seek) are dropped.
    template <class Deliver>
    HRESULT Decode(const BYTE* data, int size, REFERENCE_TIME time, Deliver deliver)
    {
        // The packet borrows the caller's bytes and holds no buffer reference, so nothing here
        // frees them.
        m_packet->data = const_cast<BYTE*>(data);
        m_packet->size = size;
        m_packet->pts = time != kNoTime ? time : AV_NOPTS_VALUE;
        int sent = avcodec_send_packet(m_context, data ? m_packet : nullptr);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF)
            return S_FALSE; // a damaged packet is skipped
        // A packet can yield no picture or several, since decoders hold pictures back to reorder
        // them; the loop runs until none is ready.
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            // A picture without a timestamp starts where the one before it ended: after one at
            // 400,000 lasting 400,000 it starts at 800,000. With no earlier picture it starts at
            // 0.
            REFERENCE_TIME start = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp
                                   : m_next != kNoTime                                ? m_next
                                                                                     : 0;
            m_next = start + m_frameTime;
            // Dropped pictures still advance m_next, so times stay right through the run-in: with
            // 400,000 a picture, those at -800,000 and -400,000 are dropped and the one at 0 is
            // delivered.
            HRESULT hr = start >= 0 ? deliver(m_frame, start, m_next) : S_OK;
            av_frame_unref(m_frame);
            // S_FALSE from deliver stops the loop as a failure does; pictures not yet fetched stay
            // in the decoder.
            if (hr != S_OK)
                return hr;
        }
        return S_OK;
    }

    // Converts the picture into the buffer in the output type's layout.
    bool Convert(const AVFrame* frame, const CMediaType& out, BYTE* buffer, LONG size)
    {
        const OutputLayout* layout = LayoutOf(out.subtype);
        VideoFormat f;
        if (!layout || !ReadFormat(out, &f))
            return false;
        int width = f.bitmap->biWidth, height = std::abs(f.bitmap->biHeight);
        // The scaler does not know the buffer's size, so a short buffer has to be refused before
        // it writes.
        if (size < LONG(ImageSize(*layout, width, height)))
            return false;
        bool fullRange = false;
        AVPixelFormat from = PlainFormatOf(AVPixelFormat(frame->format), &fullRange);
        // The scaler is reused while the parameters stay the same and replaced when they change. A
        // stream that changes its picture size is thus scaled to the connected output size.
        m_scaler = sws_getCachedContext(m_scaler, frame->width, frame->height, from, width, height, layout->format,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        // Marks the source as full range (1) and the output as limited (0); without it the
        // contrast would be off. Brightness stays 0, and 1 << 16 is a contrast and saturation of
        // 1.0.
        if (fullRange || frame->color_range == AVCOL_RANGE_JPEG) {
            const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
            sws_setColorspaceDetails(m_scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
        }
        uint8_t* planes[4] = {};
        int strides[4] = {};
        // At 640 x 480 the luma starts at 0, V at 307,200 and U at 384,000.
        if (layout->bitCount == 12) {
            planes[0] = buffer;
            planes[2] = buffer + width * height; // YV12: V before U
            planes[1] = planes[2] + (width / 2) * (height / 2);
            strides[0] = width;
            strides[1] = strides[2] = width / 2;
        } else {
            int stride = ((width * layout->bitCount / 8) + 3) & ~3;
            bool bottomUp = layout->bitCount != 16 && f.bitmap->biHeight > 0;
            // Bottom-up output starts at the last row and steps back: RGB32 at 320 x 240 has a
            // stride of 1280 and starts at byte 305,920. YUY2 stays top-down whatever the height's
            // sign.
            planes[0] = bottomUp ? buffer + stride * (height - 1) : buffer;
            strides[0] = bottomUp ? -stride : stride;
        }
        return sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
    }

private:
    AVCodecContext* m_context = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<CMediaType> m_outputs;
    REFERENCE_TIME m_frameTime = 0;
    // The start for the next picture if it has no timestamp of its own.
    REFERENCE_TIME m_next = kNoTime;
};

struct CVideoDecoderPins::State {
    CBaseFilter* filter;
    // Held by reference, so the variant must outlive the pins.
    const VideoDecoderVariant& variant;
    std::unique_ptr<InputPin> input;
    std::unique_ptr<SubpicturePin> subpicture;
    std::unique_ptr<OutputPin> output;
    // Null until the input pin first completes a connection.
    std::unique_ptr<Codec> codec;
    std::mutex streamMutex; // guards the codec between connection and streaming

    HRESULT DecodeAndDeliver(const BYTE* data, int size, REFERENCE_TIME start);
};

class CVideoDecoderPins::OutputPin : public CTransformOutputPin {
public:
    OutputPin(State* state, CBasePin* input) : CTransformOutputPin(state->filter, u"Output", input, 4, 0), m_state(state) {}

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        if (!m_state->codec)
            return S_FALSE;
        for (const CMediaType& offered : m_state->codec->OutputTypes())
            if (offered == *mt)
                return S_OK;
        return S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        // A position past the list ends the receiver's enumeration with a success code.
        if (!m_input->IsConnected() || !m_state->codec || position < 0 ||
            std::size_t(position) >= m_state->codec->OutputTypes().size())
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_state->codec->OutputTypes()[std::size_t(position)];
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        VideoFormat f;
        if (!ReadFormat(CurrentMediaType(), &f))
            return VFW_E_TYPE_NOT_ACCEPTED;
        // Raises the receiver's wishes where they are too low and leaves larger ones alone.
        request->cBuffers = std::max<LONG>(request->cBuffers, 4);
        request->cbBuffer = std::max<LONG>(request->cbBuffer, LONG(f.bitmap->biSizeImage));
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }

private:
    State* m_state;
};

class CVideoDecoderPins::InputPin : public CPassingInputPin {
public:
    explicit InputPin(State* state) : CPassingInputPin(state->filter, u"Input"), m_state(state) {}

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        // The variant's cheap test goes first, so a codec is opened only for types it wants. Every
        // failure of the trial, memory included, becomes a refusal.
        if (!m_state->variant.accepts(*mt, dshow::VideoFourCCOf(*mt)))
            return S_FALSE;
        Codec trial;
        return trial.Open(*mt, true) == S_OK ? S_OK : S_FALSE;
    }
    HRESULT CompleteConnect(IPin* peer) override
    {
        HRESULT hr = CBaseInputPin::CompleteConnect(peer);
        if (FAILED(hr))
            return hr;
        // Opened before the lock is taken and swapped in whole, so streaming does not meet a
        // half-open codec.
        auto codec = std::make_unique<Codec>();
        if (FAILED(hr = codec->Open(CurrentMediaType(), false)))
            return hr;
        std::lock_guard<std::mutex> lock(m_state->streamMutex);
        m_state->codec = std::move(codec);
        return S_OK;
    }
protected:
    CBaseOutputPin* Output() override { return m_state->output.get(); }
    HRESULT ReceiveData(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME) override
    {
        // The last argument is unused: end times come from the frame time.
        return m_state->DecodeAndDeliver(data, int(length), start);
    }
    // Null data makes Decode drain the pictures that the decoder still holds.
    void Drain() override { m_state->DecodeAndDeliver(nullptr, 0, kNoTime); }
    void Restart() override
    {
        std::lock_guard<std::mutex> lock(m_state->streamMutex);
        if (m_state->codec)
            m_state->codec->Restart();
    }

    State* m_state;
};

// Takes a DVD sub-picture stream and drops its samples.
class CVideoDecoderPins::SubpicturePin : public CBaseInputPin {
public:
    explicit SubpicturePin(State* state) : CBaseInputPin(state->filter, u"SubPicture") {}
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        return mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_DVD_SUBPICTURE ? S_OK : S_FALSE;
    }
};

HRESULT CVideoDecoderPins::State::DecodeAndDeliver(const BYTE* data, int size, REFERENCE_TIME time)
{
    // Held through delivery as well, so Restart and a new connection wait until the current data
    // is finished.
    std::lock_guard<std::mutex> lock(streamMutex);
    if (!codec)
        return VFW_E_NOT_CONNECTED;
    // With no receiver the data is dropped undecoded and reported as a success, so the source
    // keeps running.
    if (!output->IsConnected())
        return S_OK;
    const CMediaType& out = output->CurrentMediaType();
    return codec->Decode(data, size, time, [&](const AVFrame* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
        IMediaSample* sample = nullptr;
        HRESULT hr = output->GetDeliveryBuffer(&sample);
        if (FAILED(hr))
            return hr;
        BYTE* buffer;
        sample->GetPointer(&buffer);
        // Each way out from here must release the sample. Returning S_OK lets Decode go on to the
        // next picture.
        if (!codec->Convert(frame, out, buffer, sample->GetSize())) {
            sample->Release();
            return S_OK; // a picture that cannot be converted is skipped
        }
        VideoFormat f;
        // Cannot fail here, because Convert has just read the same type.
        ReadFormat(out, &f);
        sample->SetActualDataLength(LONG(f.bitmap->biSizeImage));
        sample->SetTime(&start, &end);
        // Decoded pictures stand alone, so each one is a sync point.
        sample->SetSyncPoint(TRUE);
        hr = output->Deliver(sample);
        sample->Release();
        return hr;
    });
}

CVideoDecoderPins::CVideoDecoderPins(CBaseFilter* filter, const VideoDecoderVariant& variant)
    : m_state(new State{filter, variant, nullptr, nullptr, nullptr, nullptr, {}})
{
    // The pins keep a raw pointer to State, so they are made once it exists, and the input before
    // the output that refers to it.
    m_state->input = std::make_unique<InputPin>(m_state.get());
    if (variant.subpictureInput)
        m_state->subpicture = std::make_unique<SubpicturePin>(m_state.get());
    m_state->output = std::make_unique<OutputPin>(m_state.get(), m_state->input.get());
}

CVideoDecoderPins::~CVideoDecoderPins()
{
    // The output goes first because it refers to the input; all pins go before the State they
    // point to.
    m_state->output.reset();
    m_state->subpicture.reset();
    m_state->input.reset();
}

int CVideoDecoderPins::Count() const
{
    return m_state->subpicture ? 3 : 2;
}

CBasePin* CVideoDecoderPins::Pin(int index)
{
    // The input is 0 and the output comes last: 1, or 2 with a sub-picture pin. The pointers are
    // lent, and an index out of range gives null.
    std::vector<CBasePin*> pins{m_state->input.get()};
    if (m_state->subpicture)
        pins.push_back(m_state->subpicture.get());
    pins.push_back(m_state->output.get());
    return index >= 0 && std::size_t(index) < pins.size() ? pins[std::size_t(index)] : nullptr;
}

CFFmpegVideoDecoder::CFFmpegVideoDecoder(const VideoDecoderVariant& variant, IUnknown* outer)
    : CBaseFilter(variant.clsid, outer), m_pins(this, variant)
{
}

CFFmpegVideoDecoder::~CFFmpegVideoDecoder() = default;

ClassCreateFunction CFFmpegVideoDecoder::CreatorOf(REFCLSID clsid)
{
    for (const VideoDecoderVariant* v : {&kMpeg1Codec, &kMjpegDecoder, &kDvDecoder, &kAviDecoder})
        if (v->clsid == clsid)
            return v->create;
    return nullptr;
}
