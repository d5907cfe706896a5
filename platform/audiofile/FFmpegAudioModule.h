// The audio-file component's code on FFmpeg (libavformat, libavcodec,
// libswresample) behind the entries of a module of its own
// (kAudioFileFFmpegModule in the program folder), loaded at the first
// file, format or conversion that needs it: reading WAV files of the
// formats WavFileDecoder reads and writing MP3 and Ogg Vorbis in the
// file's own format map no FFmpeg.
#pragma once

#include "platform/audiofile/AudioFileDecoder.h"
#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioTags.h"
#include "platform/audiofile/ByteSink.h"
#include "platform/audiofile/FileEncoder.h"
#include "platform/audiofile/SampleConverter.h"

#include <memory>
#include <string>
#include <vector>

namespace audiofile {

constexpr const char* kAudioFileFFmpegModule = "AudioFileFFmpeg.so";

// The module's entries; each gives null (with the error code set) when it fails.
using NewFileDecoderFunction = AudioFileDecoder* (*)(const std::string& path, bool onAllCores, long* error);
using NewFileEncoderFunction = FileEncoder* (*)(ByteSink& file, const FileFormat& format,
                                                const NamedValues& tags, const std::vector<unsigned char>& leading,
                                                long* error);
using CanEncodeFunction = bool (*)(const FileFormat& format);
using NewSampleConverterFunction = SampleConverter* (*)(const SampleLayout& in, const SampleLayout& out);

namespace ffmpeg {
// Any file libavformat reads; kAudioFileNoCodec without the module. On
// all cores an MP3 stream is decoded in segments at once.
std::unique_ptr<AudioFileDecoder> OpenFile(const std::string& path, bool onAllCores, long* error);
// A file of the format through libavcodec's encoder and libavformat's
// muxer, the leading bytes (an ID3v2 tag) first; its close syncs it.
std::unique_ptr<FileEncoder> CreateFile(const std::string& path, const FileFormat& format, const NamedValues& tags,
                                        const std::vector<unsigned char>& leading, long* error);
bool CanEncode(const FileFormat& format);
// Null when the converter cannot be made or the module is missing.
std::unique_ptr<SampleConverter> NewConverter(const SampleLayout& in, const SampleLayout& out);
} // namespace ffmpeg

} // namespace audiofile
