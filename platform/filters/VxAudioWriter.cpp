// The audio writer ("VxAudioWriter.ax"): renders its input into a WAV, MP3,
// Ogg Vorbis or WMA file. The file opens when the connected filter first
// pauses and is finished only by FinishFile (or when the writer goes), so
// that one file continues across the graph runs of several segments.
#include "platform/filters/AudioWriterInterfaces.h"

#include "platform/com/TaskMemory.h"
#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/Mp3FileWriter.h"
#include "platform/filters/ModuleServer.h"
#include "platform/filters/OggFileWriter.h"
#include "platform/filters/WaveFileWriter.h"
#include "platform/filters/WmaFileWriter.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ResultFile.h"
#include "platform/win/WideText.h"
#include "platform/win/WinErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

// An unknown format gives null rather than an error code; SetOutputFormat turns that into
// E_INVALIDARG.
std::unique_ptr<AudioFileWriter> MakeAudioFileWriter(const GUID& format)
{
    if (format == kOutputFormatWav)
        return std::make_unique<WaveFileWriter>();
    if (format == kOutputFormatMp3)
        return std::make_unique<Mp3FileWriter>();
    if (format == kOutputFormatOgg)
        return std::make_unique<OggFileWriter>();
    if (format == kOutputFormatWma)
        return std::make_unique<WmaFileWriter>();
    return nullptr;
}

namespace {

// Whether the file can be written, without changing one that is there and
// without leaving one under the name.
HRESULT ProbeFile(const std::string& path)
{
    CResultFile probe;
    const HRESULT hr = probe.Open(path);
    // A missing directory (ENOENT), or a file standing where a directory is needed (ENOTDIR), is
    // reported as a bad path. Other failures, such as a read-only directory, come out as access
    // denied.
    if (FAILED(hr))
        return HRESULT_FROM_WIN32(hr == HResultFromErrno(ENOENT) || hr == HResultFromErrno(ENOTDIR)
                                      ? ERROR_PATH_NOT_FOUND
                                      : ERROR_ACCESS_DENIED);
    return S_OK;
}

// Calls depend on each other in order: SetOutputFormat creates the writer, without which
// CheckMediaType refuses every type and the pin can't connect; SetFileName must have stored a path
// before the first Pause opens the file. From then on samples go to m_file until FinishFile or
// DiscardFile sets m_finished. m_mutex guards the members, since setters, the pausing thread and
// the sample delivery all reach them.
class CVxAudioWriter : public CBaseRenderer,
                       public IVxAudioWriter,
                       public IFileSinkFilter2,
                       public IVxMediaTags,
                       public IVxEncoderSettings,
                       public IVxSegmentMode {
public:
    CVxAudioWriter() : CBaseRenderer(CLSID_VxAudioWriter) {}
    // Runs while the pin and the members still exist, as FinishFile needs both. After an earlier
    // FinishFile or DiscardFile it does nothing.
    ~CVxAudioWriter() override { FinishFile(); }
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IVxAudioWriter)
            return GetInterface(static_cast<IVxAudioWriter*>(this), out);
        if (iid == IID_IFileSinkFilter || iid == IID_IFileSinkFilter2)
            return GetInterface(static_cast<IFileSinkFilter2*>(this), out);
        if (iid == IID_IVxSegmentMode)
            return GetInterface(static_cast<IVxSegmentMode*>(this), out);
        // The answer depends on the current format, so SetOutputFormat has to come before a
        // request for the tag or encoder interfaces. Format() takes m_mutex, so this method must
        // not be entered with that mutex held.
        if (iid == IID_IVxMediaTags && (Format() == kOutputFormatMp3 || Format() == kOutputFormatWma))
            return GetInterface(static_cast<IVxMediaTags*>(this), out);
        if (iid == IID_IVxEncoderSettings && Format() == kOutputFormatWma)
            return GetInterface(static_cast<IVxEncoderSettings*>(this), out);
        return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
    }

    // IFileSinkFilter2
    HRESULT SetFileName(const WCHAR* fileName, const AM_MEDIA_TYPE*) override
    {
        if (!fileName)
            return E_POINTER;
        std::string path = ToNarrowText(fileName);
        if (path.empty())
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The name may change until the file is open; an open file keeps the path it was opened
        // with.
        if (m_file && m_file->IsOpen())
            return VFW_E_WRONG_STATE;
        HRESULT hr = ProbeFile(path);
        // A failed probe also drops the name set before. With no other name set, the Pause that
        // should open the file fails with E_UNEXPECTED from OpenLocked.
        m_path = SUCCEEDED(hr) ? path : std::string();
        return hr;
    }
    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override
    {
        if (!fileName)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no name set the caller still gets a valid empty string, not null. The copy includes
        // the terminator and is the caller's to free with CoTaskMemFree.
        WideString path = ToWideText(m_path);
        *fileName = static_cast<WCHAR*>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
        if (!*fileName)
            return E_OUTOFMEMORY;
        std::memcpy(*fileName, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        if (mt)
            std::memset(mt, 0, sizeof(*mt));
        return S_OK;
    }
    // Zero is the sole accepted mode, which is why GetMode can report 0 without any stored state.
    HRESULT SetMode(DWORD flags) override { return flags == 0 ? S_OK : E_INVALIDARG; }
    HRESULT GetMode(DWORD* flags) override
    {
        if (!flags)
            return E_POINTER;
        *flags = 0;
        return S_OK;
    }

    // IVxAudioWriter
    HRESULT SetOutputFormat(GUID format) override
    {
        // Created before anything is changed, so an unknown format leaves the current writer in
        // place.
        std::unique_ptr<AudioFileWriter> file = MakeAudioFileWriter(format);
        if (!file)
            return E_INVALIDARG;
        // The connected type was accepted by the present writer's Accepts; another writer might
        // not take it, so the format is fixed while the pin is connected.
        if (GetPin(0)->IsConnected())
            return VFW_E_ALREADY_CONNECTED;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_format = format;
        m_file = std::move(file);
        // The one place that clears the flag: choosing a format again, even the same one, readies
        // the filter for another file.
        m_finished = false;
        return S_OK;
    }
    HRESULT GetOutputFormat(GUID* format) override
    {
        if (!format)
            return E_POINTER;
        *format = Format();
        return S_OK;
    }
    HRESULT IsFileOpen() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_file && m_file->IsOpen() ? S_OK : S_FALSE;
    }
    HRESULT GetBytesWritten(LONGLONG* bytes) override
    {
        if (!bytes)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        *bytes = m_file ? m_file->BytesWritten() : 0;
        return S_OK;
    }
    HRESULT FinishFile() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file || m_finished)
            return S_FALSE;
        // Set before the work, so a failed finish is not tried again, neither by a second call nor
        // by the destructor, and a later Pause doesn't open the file anew.
        m_finished = true;
        if (!m_file->IsOpen() && !GetPin(0)->IsConnected())
            return S_FALSE; // nothing came: no file is made
        // A connected pin whose file never opened still gets one here, so a stream without samples
        // yields a file of the right format. Finish runs in either case, but an error from opening
        // is the one returned.
        HRESULT hr = m_file->IsOpen() ? S_OK : OpenLocked();
        HRESULT finished = m_file->Finish(m_syncOnFinish);
        return FAILED(hr) ? hr : finished;
    }
    HRESULT DiscardFile() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file || m_finished)
            return S_FALSE;
        // Without this flag the destructor's FinishFile could find the file closed and the pin
        // still connected, and create the discarded file again.
        m_finished = true;
        return m_file->Discard() ? S_OK : S_FALSE;
    }
    HRESULT SetSyncOnFinish(BOOL on) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_syncOnFinish = on != FALSE;
        return S_OK;
    }

    // IVxMediaTags
    HRESULT SetTag(const char* name, const char* value) override
    {
        if (!name || !value)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The tags reach the writer only through OpenLocked, so a tag set after the file has
        // opened isn't handed on.
        m_tags.Set(name, value);
        return S_OK;
    }

    // IVxEncoderSettings (WMA)
    HRESULT GetFormat(LONG* sampleRate, LONG* channels, LONG* bitRate) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each output is optional. Before a successful SetFormat the result is rate 0, channels 0
        // and bit rate 128000.
        for (auto [out, value] : {std::pair{sampleRate, m_rate}, {channels, m_channels}, {bitRate, m_bitRate}})
            if (out)
                *out = value;
        return S_OK;
    }
    HRESULT SetFormat(LONG* sampleRate, LONG* channels, LONG* bitsPerSample, LONG, LONG, LONG* bitRate, LONG, LONG*,
                      LONG, LONG) override
    {
        if (!sampleRate || !channels || !bitRate)
            return E_POINTER;
        // A null bitsPerSample passes, any given depth but 16 fails. The check precedes the
        // assignments, so refused settings leave the old ones whole.
        if ((bitsPerSample && *bitsPerSample != 16) || !WmaFileWriter::CanEncode(*sampleRate, *channels, *bitRate))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rate = *sampleRate;
        m_channels = *channels;
        m_bitRate = *bitRate;
        // The bit rate is handed on here and nowhere else, so the WMA writer must already be the
        // current one.
        if (auto* wma = dynamic_cast<WmaFileWriter*>(m_file.get()))
            wma->SetBitRate(m_bitRate);
        return S_OK;
    }

    // IVxSegmentMode
    HRESULT SetSegmentMode(BOOL on) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_segmentMode = on != FALSE;
        return S_OK;
    }

    // The renderer
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_file && m_file->Accepts(*mt) ? S_OK : S_FALSE;
    }
    HRESULT Pause() override
    {
        // Only the step from stopped opens the file; a pause from running leaves it alone.
        if (State() == State_Stopped && GetPin(0)->IsConnected()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A file still open from an earlier run is kept, so the next segment is added to it.
            // After a finish nothing is opened, yet the pause succeeds and DoRenderSample drops
            // the samples.
            HRESULT hr = m_file && !m_finished && !m_file->IsOpen() ? OpenLocked() : S_OK;
            if (FAILED(hr))
                return hr;
        }
        // Called after the lock's scope has ended: DoRenderSample needs the same mutex, which is
        // not recursive.
        return CBaseRenderer::Pause();
    }
    HRESULT DoRenderSample(IMediaSample* sample) override
    {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        LONGLONG start = -1, granule = -1;
        // The end of the sample's media time is what the writer gets as position; -1 stands for a
        // sample without one.
        if (FAILED(sample->GetMediaTime(&start, &granule)))
            granule = -1;
        // Checked last, so the preroll mark overrides a media time the sample may carry.
        if (sample->IsPreroll() == S_OK)
            granule = AudioFileWriter::kReplacesFirstFrame;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file || !m_file->IsOpen())
            return S_FALSE; // finished: nothing more goes into the file
        HRESULT hr = m_file->Write(data, std::size_t(sample->GetActualDataLength()), granule);
        // The failure is also sent to the graph as an event, so the application hears of it and
        // not just the upstream filter.
        if (FAILED(hr))
            NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    void OnEndOfStream() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The end of a stream does not finish the file; the writer is told whether segment mode is
        // on and FinishFile still has to follow.
        HRESULT hr = m_file && m_file->IsOpen() ? m_file->EndOfStream(m_segmentMode) : S_OK;
        if (FAILED(hr))
            NotifyEvent(EC_ERRORABORT, hr, 0);
    }

private:
    // Locks by itself, so code already holding m_mutex must read m_format directly.
    GUID Format()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_format;
    }
    // The caller holds m_mutex and has checked that m_file is set. The file's format is that of
    // the pin's current connection.
    HRESULT OpenLocked()
    {
        const CMediaType& mt = GetPin(0)->CurrentMediaType();
        if (m_path.empty())
            return E_UNEXPECTED;
        return m_file->Open(m_path, mt, m_tags);
    }

    std::mutex m_mutex;
    GUID m_format = {};
    std::unique_ptr<AudioFileWriter> m_file;
    std::string m_path;
    MediaTags m_tags;
    bool m_finished = false;
    bool m_syncOnFinish = true;
    bool m_segmentMode = false;
    LONG m_rate = 0, m_channels = 0, m_bitRate = 128000;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxAudioWriter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxAudioWriter>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
