/*
 * Converts between headerless G.726 files and 16-bit samples through libavcodec's paired send and
 * receive calls. Read sends packets of file bytes and passes the decoded frames to the sink; Write
 * sends frames filled from the source and stores the packets that come back. After each send the
 * output is drained until the codec has no more, so that the next send finds room. Codec, frame,
 * packet and file sit in unique_ptrs, so an error thrown midway releases them.
 */
#include "platform/audiocontrols/G726FFmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>

namespace audioeditor::g726 {

namespace {

// libavcodec's free functions take the address of a pointer and null it; the deleter's own
// parameter serves for that.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using File = std::unique_ptr<FILE, FileClose>;

Codec OpenCodec(bool encoder, int codeSize)
{
    const AVCodec* codec = encoder ? avcodec_find_encoder(AV_CODEC_ID_ADPCM_G726LE)
                                   : avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726LE);
    // A null codec leaves the context empty, so a missing codec and a failed allocation end in the
    // same error.
    Codec context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context)
        throw FileError(kErrorNoCodec, "no G.726 codec");
    context->sample_rate = kG726Rate;
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    // The code size goes in both as bits per code and as a bit rate: 4 gives 32000 bit/s. All
    // settings must stand before avcodec_open2, which checks them.
    context->bits_per_coded_sample = codeSize;
    context->bit_rate = codeSize * kG726Rate;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        throw FileError(kErrorNoCodec, "the G.726 codec refuses the format");
    return context;
}

File OpenFile(const std::string& path, const char* mode)
{
    File file(std::fopen(path.c_str(), mode));
    if (!file)
        throw FileError(kErrorCannotOpen, path + ": cannot be opened");
    return file;
}

// The frames decoded; how many samples they held.
std::size_t TakeFrames(AVCodecContext* codec, AVFrame* frame, const SampleSink& sink)
{
    std::size_t taken = 0;
    // Each receive drops the frame's former contents, so one frame serves all, and the samples
    // handed to the sink last only for that call.
    while (avcodec_receive_frame(codec, frame) >= 0) {
        sink(reinterpret_cast<const int16_t*>(frame->data[0]), std::size_t(frame->nb_samples));
        taken += std::size_t(frame->nb_samples);
    }
    return taken;
}

// False only when the file takes fewer bytes than a packet holds; running out of packets is the
// normal end.
bool WritePackets(AVCodecContext* codec, AVPacket* packet, FILE* file)
{
    while (avcodec_receive_packet(codec, packet) >= 0) {
        const bool written = std::fwrite(packet->data, 1, std::size_t(packet->size), file) == std::size_t(packet->size);
        av_packet_unref(packet);
        if (!written)
            return false;
    }
    return true;
}

} // namespace

void Read(const std::string& path, int codeSize, const Progress& progress, const SampleSink& sink)
{
    File file = OpenFile(path, "rb");
    // The length is needed for the progress only; reading ends when fread gives nothing.
    std::fseek(file.get(), 0, SEEK_END);
    const long total = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    Codec codec = OpenCodec(false, codeSize);
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    std::size_t samples = 0;
    // Whole groups of codes in each packet: 1024 groups of eight samples.
    std::vector<uint8_t> block(std::size_t(codeSize) * 1024);
    long done = 0;
    // Eight codes fill codeSize bytes, so no code is split between two packets: with 3 bits a
    // block is 3072 bytes and holds 8192 samples.
    while (std::size_t got = std::fread(block.data(), 1, block.size(), file.get())) {
        av_new_packet(packet.get(), int(got));
        // The bytes are copied because av_new_packet adds the padding after the data that
        // libavcodec's decoders may read into.
        std::copy_n(block.begin(), got, packet->data);
        if (avcodec_send_packet(codec.get(), packet.get()) < 0)
            throw FileError(kErrorBadData, path + ": not G.726");
        av_packet_unref(packet.get());
        samples += TakeFrames(codec.get(), frame.get(), sink);
        done += long(got);
        // A 6144-byte file with 3-bit codes reports 50, then 100.
        progress(int(done * 100 / std::max(total, 1L)));
    }
    // An empty file ends here too, as the loop never runs.
    if (!samples)
        throw FileError(kErrorBadData, path + ": no samples");
}

void Write(const std::string& path, int codeSize, const SampleSource& source, const Progress& progress)
{
    // The codec comes first: "wb" empties an existing file, which a refused format should leave
    // alone.
    Codec codec = OpenCodec(true, codeSize);
    File file = OpenFile(path, "wb");
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    // A frame size of 0 means the encoder sets none, so 1024 samples are taken at a time.
    const std::size_t step = codec->frame_size > 0 ? std::size_t(codec->frame_size) : 1024;
    // Without one of these capabilities the encoder wants full frames, and a short last block is
    // filled up with silence.
    const bool smallLast = codec->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    std::vector<int16_t> block(step);
    std::size_t done = 0;
    while (const std::size_t count = source.read(block.data(), step)) {
        // av_frame_get_buffer sizes its memory by these fields, and av_frame_unref below resets
        // them, so they are set again for each frame.
        frame->nb_samples = int(smallLast ? count : step);
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = kG726Rate;
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame.get(), 0) < 0)
            throw FileError(kErrorWriteFailed, "no memory for a frame");
        auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
        // With a step of 1024 and 100 samples left, 924 zeros follow them, or none when smallLast
        // holds.
        std::fill_n(std::copy_n(block.begin(), count, data), frame->nb_samples - int(count), int16_t(0));
        const bool sent = avcodec_send_frame(codec.get(), frame.get()) >= 0;
        av_frame_unref(frame.get());
        if (!sent || !WritePackets(codec.get(), packet.get(), file.get()))
            throw FileError(kErrorWriteFailed, path + ": write failed");
        done += count;
        // Capped at 100 in case the source gives more than its total; a total of 0 divides by 1.
        progress(int(std::min<std::size_t>(100, done * 100 / std::max<std::size_t>(source.total, 1))));
    }
    // A null frame tells the encoder that the input is over, so that it releases any packets it
    // still holds.
    avcodec_send_frame(codec.get(), nullptr);
    // The flush brings out a late write error while it can still be thrown; the deleter's fclose
    // reports none.
    if (!WritePackets(codec.get(), packet.get(), file.get()) || std::fflush(file.get()) != 0)
        throw FileError(kErrorWriteFailed, path + ": write failed");
}

} // namespace audioeditor::g726
