// A graph that writes an MP3 file from a WAV file made by ffmpeg: the file
// through the stock wave parser, the MP3 encoder module and the audio
// writer module; its file is read back with ffprobe.
#pragma once

#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibGraphTools.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "platform/filters/AudioWriterInterfaces.h"
#include "support/CommandOutput.h"

#include <string>

namespace mp3chain {

// What ffprobe says of the first audio stream (or the format) of the file.
inline std::string Probe(const std::string& path, const std::string& entries)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams a:0 -show_entries " + entries +
                                    " -of default=nw=1:nk=1 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// A tone of the length, rate and channel count as a WAV file of the codec
// (16-bit PCM unless given), by ffmpeg.
inline std::string MakeTone(const std::string& path, double seconds, int rate, int channels,
                            const std::string& codec = "pcm_s16le")
{
    CommandOutput("ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=" + std::to_string(seconds) +
                  ":sample_rate=" + std::to_string(rate) + "' -ac " + std::to_string(channels) + " -c:a " + codec +
                  " '" + path + "' 2>&1");
    return path;
}

inline void UseProgramFilters()
{
    CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app/");
    dshow::RegisterStockClasses();
    dshow::SetConnectCandidates(dshow::StockConnectCandidates());
}

struct Mp3Chain {
    CDSLibGraph graph;
    ComPtr<IBaseFilter> source, parser, encoder, writer;
    ComPtr<IPin> pcm;        // the parser's output
    ComPtr<IPin> encoderIn;  // the encoder's input
    ComPtr<IPin> encoderOut; // the encoder's output
    ComPtr<IPin> writerIn;   // the writer's input

    IGraphBuilder* Builder() const { return graph.GetGraphBuilder(); }

    // The parser's file into the encoder, set to the format, feeding the
    // writer of the file.
    HRESULT Build(const std::string& wav, const std::string& mp3, LONG rate, LONG channels, LONG bitRate)
    {
        HRESULT hr = AddSource(wav);
        if (SUCCEEDED(hr))
            hr = AddEncoder(rate, channels, bitRate);
        if (SUCCEEDED(hr))
            hr = Builder()->ConnectDirect(pcm.Get(), encoderIn.Get(), nullptr);
        if (SUCCEEDED(hr))
            hr = AddWriter(mp3, kOutputFormatMp3);
        return SUCCEEDED(hr) ? Builder()->ConnectDirect(encoderOut.Get(), writerIn.Get(), nullptr) : hr;
    }

    // The file through the wave parser, whose output is pcm.
    HRESULT AddSource(const std::string& wav)
    {
        HRESULT hr = Builder()->AddSourceFilter(ToWideText(wav).c_str(), u"Source", source.Put());
        ComPtr<IPin> fileOut, parserIn;
        if (SUCCEEDED(hr))
            hr = AddFilterToGraph(Builder(), parser.Put(), CLSID_WaveParser, u"Wave Parser");
        if (SUCCEEDED(hr) && SUCCEEDED(hr = GetOutputPin(source.Get(), 0, fileOut.Put())) &&
            SUCCEEDED(hr = GetInputPin(parser.Get(), 0, parserIn.Put())))
            hr = Builder()->ConnectDirect(fileOut.Get(), parserIn.Get(), nullptr);
        return SUCCEEDED(hr) ? GetOutputPin(parser.Get(), 0, pcm.Put()) : hr;
    }

    HRESULT AddEncoder(LONG rate, LONG channels, LONG bitRate)
    {
        HRESULT hr = AddFilterToGraph(Builder(), encoder.Put(), CLSID_VxMp3Encoder, u"VX MP3 Encoder");
        ComPtr<IVxEncoderSettings> settings;
        LONG bits = 16;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = encoder->QueryInterface(IID_IVxEncoderSettings, settings.PutVoid())))
            hr = settings->SetFormat(&rate, &channels, &bits, 0, 0, &bitRate, 0, nullptr, 0, 0);
        if (SUCCEEDED(hr))
            hr = GetInputPin(encoder.Get(), 0, encoderIn.Put());
        return SUCCEEDED(hr) ? GetOutputPin(encoder.Get(), 0, encoderOut.Put()) : hr;
    }

    // The audio writer of the file in the container.
    HRESULT AddWriter(const std::string& path, REFGUID container)
    {
        HRESULT hr = AddFilterToGraph(Builder(), writer.Put(), CLSID_VxAudioWriter, u"VX Audio Writer");
        ComPtr<IVxAudioWriter> control;
        ComPtr<IFileSinkFilter2> sink;
        if (SUCCEEDED(hr) && SUCCEEDED(hr = writer->QueryInterface(IID_IVxAudioWriter, control.PutVoid())))
            hr = control->SetOutputFormat(container);
        if (SUCCEEDED(hr) && SUCCEEDED(hr = writer->QueryInterface(IID_IFileSinkFilter2, sink.PutVoid())))
            hr = sink->SetFileName(ToWideText(path).c_str(), nullptr);
        return SUCCEEDED(hr) ? GetInputPin(writer.Get(), 0, writerIn.Put()) : hr;
    }

    // Runs the graph to its end (EC_COMPLETE within the bound) and finishes the file.
    HRESULT RunToEnd(LONG milliseconds = 60000)
    {
        HRESULT hr = graph.GetMediaControl()->Run();
        LONG code = 0;
        if (SUCCEEDED(hr))
            hr = graph.GetMediaEvent()->WaitForCompletion(milliseconds, &code);
        graph.GetMediaControl()->Stop();
        ComPtr<IVxAudioWriter> control;
        if (SUCCEEDED(writer->QueryInterface(IID_IVxAudioWriter, control.PutVoid())))
            control->FinishFile();
        return FAILED(hr) ? hr : code == EC_COMPLETE ? S_OK : E_FAIL;
    }
};

} // namespace mp3chain
