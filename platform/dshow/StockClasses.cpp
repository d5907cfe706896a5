/*
 * Fills the process-wide tables that the DirectShow runtime works from: factories by class id,
 * message texts by error code, and the candidate filters for intelligent connection.
 * RegisterStockClasses is the entry point and does all three, once per process. RegisterErrorTexts
 * has its own guard, so it can also be called alone, before or after. StockConnectCandidates just
 * builds and returns the list, which has no effect until it is installed.
 */
#include "platform/dshow/StockClasses.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/CaptureGraphBuilder.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/FFmpegClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/MemAllocator.h"
#include "platform/dshow/NullRenderer.h"
#include "platform/dshow/PulseAudioRenderer.h"
#include "platform/dshow/SampleGrabber.h"
#include "platform/dshow/SystemClock.h"
#include "platform/dshow/WaveParser.h"
#include "platform/win/ErrorText.h"
#include "platform/win/WinErrors.h"

#include <mutex>

namespace dshow {

void RegisterErrorTexts()
{
    // A flag separate from the one in RegisterStockClasses, which calls this function inside its
    // own call_once; sharing one flag would deadlock.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterErrorText(VFW_E_ALREADY_CONNECTED, "The operation cannot be performed because the pins are already connected.");
        RegisterErrorText(VFW_E_NO_ACCEPTABLE_TYPES, "No combination of intermediate filters could be found to make the connection.");
        RegisterErrorText(VFW_E_INVALID_DIRECTION, "The operation cannot be performed because the pins are not of the same direction.");
        RegisterErrorText(VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected.");
        RegisterErrorText(VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active.");
        RegisterErrorText(VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection.");
        RegisterErrorText(VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream.");
        RegisterErrorText(VFW_E_NOT_STOPPED, "The operation could not be performed because the filter graph is not stopped.");
        RegisterErrorText(VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state.");
        RegisterErrorText(VFW_E_TYPE_NOT_ACCEPTED, "This media type is not accepted.");
        RegisterErrorText(VFW_E_NOT_IN_GRAPH, "Cannot perform the requested function on an object that is not in the filter graph.");
        RegisterErrorText(VFW_E_NOT_FOUND, "An object or name was not found.");
        RegisterErrorText(VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded.");
        // A Win32 code has to be wrapped to match an HRESULT: ERROR_MOD_NOT_FOUND is 126 (0x7E),
        // so the key is 0x8007007E.
        RegisterErrorText(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "A module of the program is missing from its folder.");
    });
}

// The order is the order of trial. The list has two runs, audio first and then video, and in both
// the parsers and splitters precede the decoders; a new entry belongs in the matching place. Of
// these classes, RegisterStockClasses registers CLSID_WaveParser by name itself.
std::vector<ConnectCandidate> StockConnectCandidates()
{
    return {{CLSID_WaveParser, "Wave Parser"},
            {CLSID_MPEG1Splitter, "MPEG-I Stream Splitter"},
            {CLSID_MP3Decoder, "MPEG Layer-3 Decoder"},
            {CLSID_MpegAudioDecoder, "MPEG Audio Decoder"},
            {CLSID_ACMWrapper, "ACM Wrapper"},
            // The video splitters and decoders, for the generic decode chain.
            {CLSID_AviSplitter, "AVI Splitter"},
            {CLSID_DVSplitter, "DV Splitter"},
            {CLSID_FFmpegSplitter, "FFmpeg Splitter"},
            {CLSID_CMpegVideoCodec, "MPEG Video Decoder"},
            {CLSID_MjpegDecompressor, "MJPEG Decompressor"},
            {CLSID_DVVideoCodec, "DV Video Decoder"},
            {CLSID_AVIDec, "AVI Decompressor"}};
}

void RegisterStockClasses()
{
    static std::once_flag once;
    // Callers arriving during the first run wait for it, so the classes are registered by the time
    // any call returns. If the block throws, the flag stays unset and the next call runs it again
    // from the top.
    std::call_once(once, [] {
        com::RegisterClass(CLSID_FilterGraph, &CFilterGraph::Create);
        com::RegisterClass(CLSID_CaptureGraphBuilder2, &CCaptureGraphBuilder::Create);
        com::RegisterClass(CLSID_SystemClock, &CSystemClock::Create);
        com::RegisterClass(CLSID_MemoryAllocator, &CMemAllocator::Create);
        com::RegisterClass(CLSID_NullRenderer, &CNullRenderer::Create);
        com::RegisterClass(CLSID_SampleGrabber, &CSampleGrabber::Create);
        // Both audio renderer ids lead to CPulseAudioRenderer, through different factory
        // functions, so a graph asking for either one gets the same implementation class.
        com::RegisterClass(CLSID_DSoundRender, &CPulseAudioRenderer::Create);
        com::RegisterClass(CLSID_AudioRender, &CPulseAudioRenderer::CreateWaveOut);
        com::RegisterClass(CLSID_AsyncReader, &CAsyncReader::Create);
        com::RegisterClass(CLSID_WaveParser, &CWaveParser::Create);
        RegisterFFmpegClasses();
        com::RegisterClass(CLSID_SystemDeviceEnum, &CreateDeviceEnumerator);
        RegisterErrorTexts();
        // Inside the once block, so later calls do not install the stock list again over one set
        // in the meantime.
        SetConnectCandidates(StockConnectCandidates());
    });
}

} // namespace dshow
