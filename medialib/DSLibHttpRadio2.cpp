/*
 * Plays an internet radio stream through a hand-built DirectShow graph, switches its recording on
 * and off, and keeps a window of the latest wave data for the caller. Play and StartRecording act
 * at once when the source filter's status byte 1 is set; otherwise they queue a request and start
 * a worker, which connects, waits for the ready event and then serves the queue. Public calls hold
 * m_apiLock, even while they join the worker, so nothing the worker runs may take that lock.
 * m_renderLock covers building and tearing down the chain, and m_grabberLock the sample type and
 * buffer shared with the streaming thread.
 */
#include "medialib/DSLibHttpRadio2.h"

#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "platform/dshow/DShowGuids.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

template <class T>
void ReleaseRef(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

} // namespace

// CDSLibHttpRadioGrabberCB

HRESULT CDSLibHttpRadioGrabberCB::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // No reference is counted here: the object belongs to m_grabberCB of its CDSLibHttpRadio2,
    // whatever the grabber does with the pointer.
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
        *out = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Called on the graph's streaming thread for each sample that passes the grabber.
HRESULT CDSLibHttpRadioGrabberCB::SampleCB(double, IMediaSample* sample)
{
    return m_owner->OnSample(sample);
}

// CReleasableLock

void CDSLibHttpRadio2::CReleasableLock::lock()
{
    m_mutex.lock();
    // Owner and depth change only while the mutex is held. The lock is taken again by the thread
    // that has it, as when BuildRenderChain calls TearDownRenderChain.
    m_owner = std::this_thread::get_id();
    ++m_depth;
}

void CDSLibHttpRadio2::CReleasableLock::unlock()
{
    // The owner is cleared before the mutex is let go; afterwards the write could wipe out the id
    // of the next holder.
    if (--m_depth == 0)
        m_owner = std::thread::id{};
    m_mutex.unlock();
}

// Gives up every level the calling thread holds and returns their number for Retake. A thread that
// does not hold the lock gets 0, and Retake(0) does nothing.
int CDSLibHttpRadio2::CReleasableLock::ReleaseAll()
{
    if (m_owner.load() != std::this_thread::get_id())
        return 0;
    // Copied first, because unlock counts m_depth down and after the last unlock the field belongs
    // to whichever thread takes the lock next.
    int depth = m_depth;
    for (int i = 0; i < depth; ++i)
        unlock();
    return depth;
}

void CDSLibHttpRadio2::CReleasableLock::Retake(int depth)
{
    for (int i = 0; i < depth; ++i)
        lock();
}

// Construction

CDSLibHttpRadio2::CDSLibHttpRadio2(HRESULT* result)
{
    HRESULT hr = m_graph.GetConstructionResult();
    if (SUCCEEDED(hr))
        hr = AddFilterToGraph(m_graph.GetGraphBuilder(), m_source.Put(), CLSID_HttpRadioSource, u"Http Radio");
    if (SUCCEEDED(hr))
        hr = m_source->QueryInterface(IID_IHttpRadioSource, reinterpret_cast<void**>(&m_filter));
    if (SUCCEEDED(hr))
        hr = m_filter->SetEvents(&m_readyEvent, &m_stopEvent);
    // A null m_filter marks a failed construction: the calls that need the filter test it and
    // return E_POINTER.
    if (FAILED(hr))
        ReleaseRef(m_filter);
    SetName("HRadio");
    ClearRequests();
    SetApartment(m_graph.GetApartmentModel());
    if (result)
        *result = FAILED(hr) ? hr : S_OK;
}

CDSLibHttpRadio2::~CDSLibHttpRadio2()
{
    // Ends the worker and the render chain first, while the filter and the graph they use still
    // exist.
    Disconnect();
    if (m_filter) {
        // The events are members of this object, so the filter must let go of them and of the
        // callback before they are destroyed.
        m_filter->SetCallback(0, 0, nullptr, nullptr);
        m_filter->SetEvents(nullptr, nullptr);
    }
    ReleaseRef(m_filter);
    RemoveFilter(m_source);
    {
        CAutoLock lock(m_grabberLock);
        m_ring.reset();
        m_grabberType.Clear();
    }
    RemoveFilter(m_decoder);
    RemoveFilter(m_renderer);
    RemoveFilter(m_grabber);
    Join();
}

// Takes the filter out of the graph before dropping our reference. An empty pointer is accepted,
// so it can be called again for a filter already removed.
void CDSLibHttpRadio2::RemoveFilter(ComPtr<IBaseFilter>& filter)
{
    if (filter && m_graph.GetGraphBuilder())
        m_graph.GetGraphBuilder()->RemoveFilter(filter.Get());
    filter.Reset();
}

// Pass-through operations

#define RADIO_FILTER_CALL(call)        \
    do {                               \
        CAutoLock lock(m_apiLock);     \
        if (!m_filter)                 \
            return E_POINTER;          \
        return m_filter->call;         \
    } while (0)

// This and the following wrappers hand their arguments to the source filter under m_apiLock and
// return its result, or E_POINTER when there is no filter.
HRESULT CDSLibHttpRadio2::SetCallback(int reserved1, int reserved2, void* context, HttpRadioCallback callback)
{
    RADIO_FILTER_CALL(SetCallback(reserved1, reserved2, context, callback));
}
HRESULT CDSLibHttpRadio2::SetUrl(const char* url) { RADIO_FILTER_CALL(SetUrl(url)); }
HRESULT CDSLibHttpRadio2::SetPathForSaving(const char* folder, const char* pattern)
{
    RADIO_FILTER_CALL(SetPathForSaving(folder, pattern));
}
HRESULT CDSLibHttpRadio2::SetStreamTitlePattern(const char* pattern) { RADIO_FILTER_CALL(SetStreamTitlePattern(pattern)); }
HRESULT CDSLibHttpRadio2::SetDefFileName(const char* name) { RADIO_FILTER_CALL(SetDefFileName(name)); }
HRESULT CDSLibHttpRadio2::SetClientName(const char* name) { RADIO_FILTER_CALL(SetClientName(name)); }
HRESULT CDSLibHttpRadio2::SetSaveTempCopies(bool keep) { RADIO_FILTER_CALL(SetSaveTempCopies(keep ? 1 : 0)); }
HRESULT CDSLibHttpRadio2::SetTrackSplitting(int mode, int value) { RADIO_FILTER_CALL(SetTrackSplitting(mode, value)); }
HRESULT CDSLibHttpRadio2::SetPreceedingSucceedingTime(int preceding, int succeeding)
{
    RADIO_FILTER_CALL(SetPreceedingSucceedingTime(preceding, succeeding));
}
HRESULT CDSLibHttpRadio2::AddTrackFilterEntry(int kind, const char* text, int excludes)
{
    RADIO_FILTER_CALL(AddTrackFilterEntry(kind, text, excludes));
}
HRESULT CDSLibHttpRadio2::AddIgnoreListEntry(const char* text, int value) { RADIO_FILTER_CALL(AddIgnoreListEntry(text, value)); }
HRESULT CDSLibHttpRadio2::CheckFilterVersion(int version) { RADIO_FILTER_CALL(CheckVersion(version)); }

#undef RADIO_FILTER_CALL

HRESULT CDSLibHttpRadio2::GetStatus(RadioStatus* status)
{
    CAutoLock lock(m_apiLock);
    if (!m_filter)
        return E_POINTER;
    if (!status)
        return E_POINTER;
    HRESULT hr = m_filter->GetStatus(status->bytes);
    // The mute state is kept here and not by the filter, so byte 2 is overwritten, also when the
    // filter's call failed.
    status->bytes[2] = BYTE(m_muted.load() ? 1 : 0);
    return hr;
}

// Requests

int CDSLibHttpRadio2::QueueRequest(int request)
{
    CAutoLock lock(m_queueLock);
    // Once a request has found no slot, the queue refuses everything until ClearRequests. A
    // request already waiting is not queued twice and counts as accepted.
    if (m_queueFull)
        return 1;
    for (int i = 0; i < m_slotCount; ++i)
        if (m_queue[i].request == request)
            return 0;
    for (int i = 0; i < m_slotCount; ++i)
        if (m_queue[i].request == -1 && !m_queue[i].used) {
            m_queue[i] = {request, true};
            return 0;
        }
    m_queueFull = true;
    return 1;
}

int CDSLibHttpRadio2::NextRequest()
{
    CAutoLock lock(m_queueLock);
    // Slots are read in the order they were filled. Only the request is reset, not the used mark,
    // so a slot is not filled again before ClearRequests.
    for (int i = 0; i < m_slotCount; ++i)
        if (m_queue[i].request != -1)
            return std::exchange(m_queue[i].request, -1);
    return -1;
}

void CDSLibHttpRadio2::ClearRequests()
{
    CAutoLock lock(m_queueLock);
    for (int i = 0; i < m_slotCount; ++i)
        m_queue[i] = {};
    m_queueFull = false;
}

// Queues first, so that a worker started here finds the request. S_FALSE means a worker was
// already running and none was started.
HRESULT CDSLibHttpRadio2::StartWorkerFor(int request)
{
    QueueRequest(request);
    if (IsRunning())
        return S_FALSE;
    return Start() == 1 ? S_OK : E_FAIL;
}

// GetStatus takes m_apiLock a second time on this thread, so that lock has to be re-entrant.
// Request 1 makes the worker build the render chain.
HRESULT CDSLibHttpRadio2::Play()
{
    CAutoLock lock(m_apiLock);
    RadioStatus status{};
    HRESULT hr = GetStatus(&status);
    if (FAILED(hr))
        return hr;
    if (status.bytes[1])
        return BuildRenderChain();
    return StartWorkerFor(1);
}

HRESULT CDSLibHttpRadio2::StartRecording(BYTE recordTitle)
{
    CAutoLock lock(m_apiLock);
    RadioStatus status{};
    HRESULT hr = GetStatus(&status);
    if (FAILED(hr))
        return hr;
    {
        CAutoLock record(m_recordLock);
        // Stored before either path is chosen, since SendRecordingCommand reads it, possibly later
        // on the worker thread for request 2.
        m_recordFlag = recordTitle;
    }
    if (status.bytes[1])
        return SendRecordingCommand(true);
    return StartWorkerFor(2);
}

HRESULT CDSLibHttpRadio2::StopRecording()
{
    CAutoLock lock(m_apiLock);
    if (!m_filter)
        return E_POINTER;
    return SendRecordingCommand(false);
}

HRESULT CDSLibHttpRadio2::SendRecordingCommand(bool on)
{
    CAutoLock lock(m_recordLock);
    if (!m_filter)
        return E_POINTER;
    return m_filter->Record(on ? 1 : 0, m_recordFlag);
}

// Also ends a connection attempt in progress and drops queued requests, a recording one included,
// because the teardown joins the worker and clears the queue.
HRESULT CDSLibHttpRadio2::StopPlayback()
{
    CAutoLock lock(m_apiLock);
    if (!m_filter)
        return E_POINTER;
    return TearDownRenderChain();
}

HRESULT CDSLibHttpRadio2::Disconnect()
{
    CAutoLock lock(m_apiLock);
    if (!m_filter)
        return E_POINTER;
    // The renderer paces the stream thread, which then reads on without
    // seeing the disconnection: the chain goes first.
    TearDownRenderChain();
    m_filter->Disconnect();
    return S_OK;
}

void CDSLibHttpRadio2::StopWorker()
{
    if (m_workerId.load() == std::this_thread::get_id())
        return; // the worker never waits for itself
    m_stopFlag = true;
    m_stopEvent.Set();
    // Play on a stopped chain holds the lock twice, in BuildRenderChain and in
    // TearDownRenderChain. ReleaseAll then returns 2, the worker can get through, and Retake(2)
    // restores both levels for the guards to release.
    int depth = m_renderLock.ReleaseAll(); // the worker may wait for it
    Join();
    m_renderLock.Retake(depth);
}

// Worker

int CDSLibHttpRadio2::Run()
{
    m_workerId = std::this_thread::get_id();
    m_stopEvent.Reset();
    // A ready signal left from an earlier connection would otherwise end the wait below before
    // this one is up.
    m_readyEvent.Reset();
    m_stopFlag = false;
    HRESULT hr = m_filter ? m_filter->Connect() : E_POINTER;
    if (SUCCEEDED(hr)) {
        bool ready = false, stopped = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_connectTimeout);
        while (!ready && !stopped && std::chrono::steady_clock::now() < end) {
            // Each pass waits up to 10 ms for the ready event and then only polls the stop event,
            // so a stop is noticed within about one pass. Ready wins when both are set.
            ready = m_readyEvent.Wait(10) == WAIT_OBJECT_0;
            stopped = !ready && m_stopEvent.Wait(0) == WAIT_OBJECT_0;
        }
        if (ready) {
            for (int request; !Stopping() && (request = NextRequest()) != -1;) {
                if (request == 1)
                    BuildRenderChain();
                else if (request == 2)
                    SendRecordingCommand(true);
            }
            // The result tells whether the connection came up; the outcome of the single requests
            // is not kept. A stop during the wait and a timeout both give E_FAIL.
            hr = S_OK;
        } else {
            hr = E_FAIL;
        }
    }
    ClearRequests();
    m_lastRunResult = hr;
    m_workerId = std::thread::id{};
    return hr;
}

// Render chain

HRESULT CDSLibHttpRadio2::BuildRenderChain()
{
    std::lock_guard<CReleasableLock> lock(m_renderLock);
    if (!m_filter || !m_graph.GetGraphBuilder() || !m_graph.GetMediaControl())
        return E_POINTER;
    // A chain that is already running is left alone, so a repeated Play does not interrupt the
    // sound. One that has stopped, or does not report its state within 10 ms, is built anew.
    if (m_chainBuilt) {
        OAFilterState state = State_Stopped;
        if (SUCCEEDED(m_graph.GetMediaControl()->GetState(10, &state)) && state == State_Running)
            return S_OK;
        TearDownRenderChain();
    }
    m_chainBuilt = false;
    if (Stopping())
        return E_FAIL;
    return BuildChainSteps();
}

HRESULT CDSLibHttpRadio2::BuildChainSteps()
{
    IGraphBuilder* graph = m_graph.GetGraphBuilder();
    ComPtr<IPin> out;
    HRESULT hr = GetOutputPin(m_source.Get(), 0, out.Put());
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX format{};
    hr = GetWaveFormat(out.Get(), &format);
    if (FAILED(hr))
        return hr;
    // A success code other than S_OK is refused too, since the format is needed to choose the
    // chain.
    if (hr != S_OK || Stopping())
        return E_FAIL;
    // MP3 goes through a decoder, PCM straight to the renderer, and any other format fails. For
    // MP3, out is then moved to the decoder's output pin, so the renderer is connected the same
    // way in both cases.
    if (format.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
        hr = AddFilterToGraph(graph, m_decoder.Put(), CLSID_MP3Decoder, u"Mp3 Decoder");
        ComPtr<IPin> decoderIn;
        if (SUCCEEDED(hr))
            hr = GetInputPin(m_decoder.Get(), 0, decoderIn.Put());
        if (SUCCEEDED(hr) && !Stopping())
            hr = graph->Connect(out.Get(), decoderIn.Get());
        if (SUCCEEDED(hr) && !Stopping())
            hr = GetOutputPin(m_decoder.Get(), 0, out.Put());
        if (FAILED(hr) || Stopping())
            return FAILED(hr) ? hr : E_FAIL;
    } else if (format.wFormatTag != WAVE_FORMAT_PCM) {
        return E_FAIL;
    }
    hr = AddFilterToGraph(graph, m_renderer.Put(), CLSID_DSoundRender, u"DSound Renderer");
    ComPtr<IPin> rendererIn;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_renderer.Get(), 0, rendererIn.Put());
    // A stop request skips the remaining steps, and the check after them turns it into E_FAIL even
    // though hr still holds a success.
    if (SUCCEEDED(hr) && !Stopping())
        hr = graph->Connect(out.Get(), rendererIn.Get());
    if (SUCCEEDED(hr) && !Stopping())
        hr = InsertSampleGrabber(m_renderer.Get());
    if (FAILED(hr) || Stopping())
        return FAILED(hr) ? hr : E_FAIL;
    hr = m_graph.GetMediaControl()->Run();
    if (SUCCEEDED(hr))
        m_chainBuilt = true;
    return hr;
}

// Needs a renderer that is already connected: the type agreed on that connection is read first,
// then the link is split and the grabber is set to that type and put in between.
HRESULT CDSLibHttpRadio2::InsertSampleGrabber(IBaseFilter* renderer)
{
    IGraphBuilder* graph = m_graph.GetGraphBuilder();
    ComPtr<IPin> rendererIn, upstream;
    HRESULT hr = GetInputPin(renderer, 0, rendererIn.Put());
    if (SUCCEEDED(hr))
        hr = rendererIn->ConnectedTo(upstream.Put());
    if (SUCCEEDED(hr))
        hr = StoreGrabberType(rendererIn.Get());
    if (FAILED(hr))
        return hr;
    RemoveFilter(m_grabber);
    // The graph's Disconnect breaks one pin only, so both ends of the link are disconnected.
    graph->Disconnect(upstream.Get());
    graph->Disconnect(rendererIn.Get());
    hr = AddFilterToGraph(graph, m_grabber.Put(), CLSID_SampleGrabber, u"Sample Grabber");
    ComPtr<ISampleGrabber> grabber;
    if (SUCCEEDED(hr))
        hr = m_grabber->QueryInterface(IID_ISampleGrabber, grabber.PutVoid());
    if (SUCCEEDED(hr)) {
        CAutoLock lock(m_grabberLock);
        hr = grabber->SetMediaType(&m_grabberType);
    }
    ComPtr<IPin> grabberIn, grabberOut;
    if (SUCCEEDED(hr))
        hr = GetInputPin(m_grabber.Get(), 0, grabberIn.Put());
    if (SUCCEEDED(hr))
        hr = graph->Connect(upstream.Get(), grabberIn.Get());
    if (SUCCEEDED(hr))
        hr = GetOutputPin(m_grabber.Get(), 0, grabberOut.Put());
    if (SUCCEEDED(hr))
        hr = graph->Connect(grabberOut.Get(), rendererIn.Get());
    if (FAILED(hr))
        return hr;
    if (!m_grabberCB)
        m_grabberCB.reset(new (std::nothrow) CDSLibHttpRadioGrabberCB(this));
    if (!m_grabberCB)
        return E_OUTOFMEMORY;
    // Method 0 selects SampleCB, which gets the media sample itself and not a copied buffer.
    hr = grabber->SetCallback(m_grabberCB.get(), 0);
    if (FAILED(hr))
        return hr;
    // Read again from the new link, as this is the type of the data the callback will see and the
    // one the buffer is sized by.
    hr = StoreGrabberType(rendererIn.Get());
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_grabberLock);
    return AllocWaveBuffer();
}

HRESULT CDSLibHttpRadio2::StoreGrabberType(IPin* rendererIn)
{
    AM_MEDIA_TYPE mt{};
    HRESULT hr = rendererIn->ConnectionMediaType(&mt);
    if (FAILED(hr))
        return hr;
    CAutoLock lock(m_grabberLock);
    m_grabberType = mt;
    FreeMediaType(mt);
    return S_OK;
}

// The caller holds m_grabberLock. The buffer takes 4096 sample frames: 16-bit stereo has a block
// align of 4, which gives 16384 bytes. Without a block align it is worked out as 2 channels * (16
// / 8) = 4.
HRESULT CDSLibHttpRadio2::AllocWaveBuffer()
{
    m_ring.reset();
    m_ringCapacity = m_ringFill = m_ringWrite = 0;
    m_ringWrapped = 0; // a new buffer fills before it slides
    if (!m_grabberType.pbFormat || m_grabberType.cbFormat < sizeof(WAVEFORMATEX))
        return E_POINTER;
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(m_grabberType.pbFormat);
    std::size_t align = wf->nBlockAlign ? wf->nBlockAlign : std::size_t(wf->nChannels) * (wf->wBitsPerSample / 8);
    std::size_t capacity = align * 4096;
    m_ring.reset(new (std::nothrow) BYTE[capacity]);
    if (!m_ring)
        return E_OUTOFMEMORY;
    m_ringCapacity = capacity;
    return S_OK;
}

// Fills the buffer from the front, then keeps it full by sliding. With 16384 bytes and blocks of
// 4608, three blocks give 13824; the fourth adds 2560 bytes, its other 2048 are dropped, and
// m_ringWrapped is set.
HRESULT CDSLibHttpRadio2::OnSample(IMediaSample* sample)
{
    CAutoLock lock(m_grabberLock);
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) {
        std::fputs("SampleCB: GetPointer FAILED\n", stderr);
        return hr;
    }
    LONG length = sample->GetActualDataLength();
    if (!m_ring)
        return 1;
    if (length <= 0)
        return S_OK; // nothing to copy
    std::size_t n = std::size_t(length), c = m_ringCapacity;
    BYTE* ring = m_ring.get();
    if (n > c) {
        std::memcpy(ring, data, c);
        m_ringFill = c;
    } else if (m_ringWrapped) {
        // The oldest n bytes fall out at the front and the new block goes to the end: for a block
        // of 4608, 11776 bytes move down. The start of the buffer is thus always the oldest data
        // in this state.
        std::memmove(ring, ring + n, c - n);
        std::memcpy(ring + c - n, data, n);
        m_ringFill = c;
    } else if (m_ringFill == 0 || m_ringFill >= c) {
        std::memcpy(ring, data, n);
        m_ringFill = n;
    } else if (m_ringFill + n < c) {
        std::memcpy(ring + m_ringFill, data, n);
        m_ringFill += n;
    } else {
        std::memcpy(ring + m_ringFill, data, c - m_ringFill);
        m_ringFill = c;
        m_ringWrapped = 1;
    }
    return S_OK;
}

HRESULT CDSLibHttpRadio2::TearDownRenderChain()
{
    std::lock_guard<CReleasableLock> lock(m_renderLock);
    if (!m_filter || !m_graph.GetGraphBuilder())
        return E_POINTER;
    // The worker has to be gone before the filters are removed, or it could go on building in the
    // graph being taken apart. On the worker's own thread this returns at once.
    StopWorker();
    ClearRequests();
    // Cleared for the next build once the worker has ended. On the worker itself the flag stays,
    // as another thread may just be asking it to stop.
    if (m_workerId.load() != std::this_thread::get_id())
        m_stopFlag = false;
    // Do not hold m_grabberLock here: stopping may wait for the streaming thread, which may in
    // turn be waiting for that lock in OnSample.
    if (m_graph.GetMediaControl())
        m_graph.GetMediaControl()->Stop();
    RemoveFilter(m_decoder);
    RemoveFilter(m_renderer);
    RemoveFilter(m_grabber);
    m_chainBuilt = false;
    return S_OK;
}

// Mute and wave data

HRESULT CDSLibHttpRadio2::Mute(bool mute)
{
    IBasicAudio* audio = m_graph.GetBasicAudio();
    if (!audio)
        return E_POINTER;
    if (mute) {
        LONG volume = 0;
        // -10000 is silence and is not saved, so muting twice keeps the real volume: at -600 the
        // second call reads -10000, and unmuting still restores -600.
        if (SUCCEEDED(audio->get_Volume(&volume)) && volume != -10000)
            m_savedVolume = volume;
        HRESULT hr = audio->put_Volume(-10000);
        m_muted = 1;
        return hr;
    }
    HRESULT hr = audio->put_Volume(m_savedVolume);
    m_muted = 0;
    return hr;
}

// Copies from the oldest end of the buffer, and only once it is full; until then it returns
// E_FAIL, with outFormat already filled in.
HRESULT CDSLibHttpRadio2::GetWaveData(void* destination, int sampleCount, int* outCount, WAVEFORMATEX* outFormat)
{
    CAutoLock lock(m_grabberLock);
    if (!m_filter || !destination || !outCount || !outFormat || !m_grabberType.pbFormat ||
        m_grabberType.cbFormat < sizeof(WAVEFORMATEX))
        return E_POINTER;
    std::memcpy(outFormat, m_grabberType.pbFormat, sizeof(WAVEFORMATEX));
    if (m_ringFill < m_ringCapacity || !m_ring)
        return E_FAIL;
    // Samples are counted as 16-bit values, not frames: 1024 give 2048 bytes, or 512 stereo
    // frames. A negative count copies nothing, and 10000 from a buffer of 16384 bytes is cut to
    // 8192, which outCount reports.
    std::size_t bytes = std::min(std::size_t(std::max(0, sampleCount)) * 2, m_ringFill);
    std::memcpy(destination, m_ring.get(), bytes);
    *outCount = int(bytes / 2);
    return S_OK;
}
