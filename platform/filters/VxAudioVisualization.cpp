/*
 * Draws a moving picture from PCM sound while passing the sound on unchanged. The input pin
 * forwards its stream calls to the filter, which feeds each sample to m_picture, queues the
 * resulting frames on the video pin and delivers the sample itself on the audio pin. The video
 * pin's worker thread draws and delivers the queued frames, so the two outputs run independently.
 * The input has to be connected before either output, and disconnecting it disconnects them. A
 * flush empties the queue and raises a generation count, by which the worker recognises a frame it
 * took earlier as stale.
 */
#include "platform/filters/VxAudioVisualization.h"

#include "platform/dshow/BasePin.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/SeekingPassThru.h"
#include "platform/filters/ModuleServer.h"
#include "platform/filters/SoundPicture.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

using namespace visualization;

namespace {

// Frames waiting for the video output; the oldest is dropped beyond this
// (about 2.5 s of sound), so the sound never waits for the picture.
constexpr std::size_t kQueuedFrames = 64;
constexpr LONG kFrameBytes = kWidth * kHeight * 4;

bool IsPcmType(const CMediaType& mt)
{
    if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || mt.formattype != FORMAT_WaveFormatEx ||
        mt.cbFormat < 16 || !mt.pbFormat)
        return false;
    // Copies just the 16 bytes up to wBitsPerSample, so a format block without cbSize is accepted
    // as well. The rest of wave stays unset and must not be read.
    WAVEFORMATEX wave;
    std::memcpy(&wave, mt.pbFormat, 16);
    return (wave.wBitsPerSample == 8 || wave.wBitsPerSample == 16) && wave.nChannels >= 1 && wave.nChannels <= 8 &&
           wave.nSamplesPerSec >= 1;
}

// The single description of the picture: the video pin both offers this type and compares against
// it as a whole, so a change to any field changes what can connect.
CMediaType PictureType()
{
    VIDEOINFOHEADER info{};
    info.rcSource = {0, 0, kWidth, kHeight};
    info.rcTarget = info.rcSource;
    info.AvgTimePerFrame = kFrameTime;
    info.dwBitRate = DWORD(kFrameBytes * 8 * 25);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A positive height tells the receiver that the rows run bottom up.
    info.bmiHeader.biHeight = kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = 0; // BI_RGB
    info.bmiHeader.biSizeImage = kFrameBytes;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Video);
    mt.SetSubtype(MEDIASUBTYPE_RGB32);
    mt.SetFormatType(FORMAT_VideoInfo);
    mt.SetFormat(&info, sizeof(info));
    mt.SetSampleSize(kFrameBytes);
    return mt;
}

class CVxAudioVisualization;

// Runs the base class's handling first where it uses it, then hands the call to the filter, which
// knows the outputs.
class CVisInputPin : public CBaseInputPin {
public:
    explicit CVisInputPin(CVxAudioVisualization* filter);
    HRESULT CheckMediaType(const CMediaType* mt) override { return IsPcmType(*mt) ? S_OK : S_FALSE; }
    HRESULT SetMediaType(const CMediaType* mt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT BreakConnect() override;

private:
    CVxAudioVisualization* m_vis;
};

// An output of the filter: it connects once the input is, and answers
// seeking through the pin's own pass-through.
class CVisOutputPin : public CBaseOutputPin {
public:
    CVisOutputPin(CBaseFilter* filter, const WideString& name, CBasePin* input)
        : CBaseOutputPin(filter, name), m_input(input)
    {
    }
    HRESULT CheckConnect(IPin* pin) override
    {
        return m_input->IsConnected() ? CBaseOutputPin::CheckConnect(pin) : VFW_E_NOT_CONNECTED;
    }

protected:
    virtual IMediaSeeking* Seeking() = 0;
    HRESULT PinQueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IMediaSeeking)
            return GetInterface(Seeking(), out);
        return CBaseOutputPin::PinQueryInterface(iid, out);
    }

    // Borrowed: the filter owns the input pin and declares it before the outputs.
    CBasePin* m_input;
};

// The PCM passed on: the input's samples delivered as they came.
class CVisAudioPin : public CVisOutputPin {
public:
    CVisAudioPin(CBaseFilter* filter, CBasePin* input)
        : CVisOutputPin(filter, u"Audio", input), m_seeking(filter->GetOwner(), input)
    {
    }
    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        // The samples go out unconverted, so only the input's exact type describes them.
        return m_input->IsConnected() && *mt == m_input->CurrentMediaType() ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (!m_input->IsConnected())
            return VFW_E_NOT_CONNECTED;
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_input->CurrentMediaType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override
    {
        // The upstream samples pass through; this allocator only has to exist.
        ALLOCATOR_PROPERTIES wanted{1, 1, 1, 0}, actual;
        return allocator->SetProperties(&wanted, &actual);
    }

protected:
    IMediaSeeking* Seeking() override { return &m_seeking; }

private:
    CSeekingPassThru m_seeking;
};

// Seeking of the picture: passed upstream like the sound's, except that a
// position change is left to the sound's renderer when the sound output is
// connected, so that the source seeks once.
class CPictureSeeking : public CSeekingPassThru {
public:
    CPictureSeeking(IUnknown* owner, CBasePin* input, CBasePin* audio)
        : CSeekingPassThru(owner, input), m_audio(audio)
    {
    }
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override
    {
        // Reports success without seeking; the request that reaches the sound output moves the
        // source for both.
        if (m_audio->IsConnected())
            return S_OK;
        return CSeekingPassThru::SetPositions(current, currentFlags, stop, stopFlags);
    }

private:
    CBasePin* m_audio;
};

// The picture: frames drawn and delivered by a thread of the pin's own, so
// that a renderer waiting for a frame's time never holds up the sound.
class CVisVideoPin : public CVisOutputPin {
public:
    CVisVideoPin(CBaseFilter* filter, CBasePin* input, CBasePin* audio)
        : CVisOutputPin(filter, u"Video", input), m_seeking(filter->GetOwner(), input, audio)
    {
    }
    // The worker uses this pin's members, and destroying a std::thread that is still joinable
    // would end the process.
    ~CVisVideoPin() override { StopWorker(); }

    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == PictureType() ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = PictureType();
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        // Raises the downstream request where it is too small and keeps it where it is larger. The
        // size actually granted is checked again in DeliverFrame.
        request->cBuffers = std::max<LONG>(request->cBuffers, 3);
        request->cbBuffer = std::max(request->cbBuffer, kFrameBytes);
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }
    HRESULT Active() override
    {
        // The base goes first because the worker asks for delivery buffers as soon as it has a
        // frame.
        HRESULT hr = CBaseOutputPin::Active();
        if (SUCCEEDED(hr))
            StartWorker();
        return hr;
    }
    HRESULT Inactive() override
    {
        HRESULT hr = CBaseOutputPin::Inactive(); // wakes a worker waiting for a buffer
        // Has to follow the base call: joining first could wait for ever on a worker blocked in
        // GetDeliveryBuffer.
        StopWorker();
        return hr;
    }

    // Called on the sound's streaming thread, so it never waits for room. With 64 frames waiting
    // and 3 new ones, the 3 oldest go.
    void Queue(std::vector<SoundFrame>& frames)
    {
        if (frames.empty() || !IsConnected())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (SoundFrame& frame : frames) {
                if (m_frames.size() == kQueuedFrames)
                    m_frames.pop_front();
                m_frames.push_back(frame);
            }
        }
        m_wake.notify_all();
    }
    // Only sets a flag, which the worker looks at once the queue is empty; the end thus follows
    // the last frame.
    void QueueEnd()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_endPending = true;
        }
        m_wake.notify_all();
    }
    // Drops the waiting frames and a pending end. The frame the worker may be holding is out of
    // reach here, so the new generation marks it as old.
    void Flush()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.clear();
        m_endPending = false;
        ++m_generation;
    }

protected:
    IMediaSeeking* Seeking() override { return &m_seeking; }

private:
    void StartWorker()
    {
        // Assigning to a std::thread that is still running would end the process, so any earlier
        // worker is joined first.
        StopWorker();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = false;
            // Nothing left over from an earlier run may reach the new one.
            m_frames.clear();
            m_endPending = false;
        }
        m_worker = std::thread([this] { Work(); });
    }
    // May be called repeatedly, but not from the worker, which cannot join itself. The lock is
    // released before the join because the worker needs it to see m_stopping and leave.
    void StopWorker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            // The condition is tested before sleeping, so frames queued before the worker got here
            // are not missed.
            m_wake.wait(lock, [this] { return m_stopping || !m_frames.empty() || m_endPending; });
            if (m_stopping)
                return;
            // Read under the same lock that guards taking the frame, so any later flush shows as a
            // difference.
            unsigned generation = m_generation;
            // An empty queue here means that an end is pending, as the wait has no other way to
            // finish without stopping.
            if (m_frames.empty()) {
                m_endPending = false;
                lock.unlock();
                DeliverEndOfStream();
            } else {
                SoundFrame frame = m_frames.front();
                m_frames.pop_front();
                // Delivery may block for as long as the renderer holds the frame; with the lock
                // held, Queue and Flush would block with it.
                lock.unlock();
                DeliverFrame(frame, generation);
            }
            lock.lock();
        }
    }
    void DeliverFrame(const SoundFrame& frame, unsigned generation)
    {
        IMediaSample* sample = nullptr;
        // Waits for a free buffer. A failure, such as when the pin goes inactive, just drops the
        // frame.
        if (FAILED(GetDeliveryBuffer(&sample)) || !sample)
            return;
        BYTE* data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)) && sample->GetSize() >= kFrameBytes) {
            CSoundPicture::Draw(frame, reinterpret_cast<std::uint32_t*>(data));
            sample->SetActualDataLength(kFrameBytes);
            REFERENCE_TIME start = frame.start, end = frame.start + kFrameTime;
            sample->SetTime(&start, &end);
            sample->SetSyncPoint(TRUE);
            // Checked after drawing rather than before, since a flush or stop may have come while
            // waiting for the buffer. The lock is released again before Deliver, which may block.
            bool current;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                current = generation == m_generation && !m_stopping; // a flush drops frames from before it
            }
            if (current)
                Deliver(sample);
        }
        // Gives up the worker's reference whether or not the frame was delivered; otherwise the
        // allocator would run out of buffers.
        sample->Release();
    }

    CPictureSeeking m_seeking;
    // Guards m_frames, m_endPending, m_stopping and m_generation.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<SoundFrame> m_frames;
    bool m_endPending = false;
    bool m_stopping = false;
    unsigned m_generation = 0;
    std::thread m_worker;
};

class CVxAudioVisualization : public CBaseFilter {
public:
    CVxAudioVisualization()
        : CBaseFilter(CLSID_VxVisualization), m_input(this), m_audio(this, &m_input), m_video(this, &m_input, &m_audio)
    {
    }
    // Stops streaming while the pins still exist; they are destroyed right after this body.
    ~CVxAudioVisualization() override { Stop(); }

    // Input, then the picture, then the sound.
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override
    {
        switch (index) {
        case 0:
            return &m_input;
        case 1:
            return &m_video;
        case 2:
            return &m_audio;
        default:
            return nullptr;
        }
    }

    // Relies on a type that IsPcmType has accepted, as it reads 16 format bytes without checking.
    // The next timed sample then sets the frame times afresh.
    void SetFormat(const CMediaType& mt)
    {
        WAVEFORMATEX wave;
        std::memcpy(&wave, mt.pbFormat, 16);
        std::lock_guard<std::mutex> lock(m_pictureMutex);
        m_picture.SetFormat(wave.nChannels, int(wave.nSamplesPerSec), wave.wBitsPerSample);
        m_timed = false;
    }
    HRESULT Receive(IMediaSample* sample)
    {
        std::vector<SoundFrame> frames;
        {
            std::lock_guard<std::mutex> lock(m_pictureMutex);
            REFERENCE_TIME start, end;
            // Only the first timed sample after a start, flush, new segment or format change sets
            // the picture's clock. Its time is rounded down to a multiple of kFrameTime: if that
            // were 400000, a start of 1000000 would give 800000.
            if (!m_timed && SUCCEEDED(sample->GetTime(&start, &end))) {
                m_picture.Restart(start - start % kFrameTime);
                m_timed = true;
            }
            BYTE* data = nullptr;
            if (SUCCEEDED(sample->GetPointer(&data)))
                m_picture.Add(data, sample->GetActualDataLength(), &frames);
        }
        // Frames are queued before the sound goes out, because delivering the sample may block.
        // Only the sound's result goes back upstream, so trouble with the picture does not stop
        // the source.
        m_video.Queue(frames);
        return m_audio.IsConnected() ? m_audio.Deliver(sample) : S_OK;
    }
    // The sound's end is passed on at once; the picture's waits until the worker has emptied its
    // queue.
    HRESULT EndOfStream()
    {
        m_video.QueueEnd();
        return m_audio.IsConnected() ? m_audio.DeliverEndOfStream() : S_OK;
    }
    void BeginFlush()
    {
        Restart();
        // Precedes the downstream flush, so a worker that the flush releases finds its remaining
        // frames gone.
        m_video.Flush();
        for (CBaseOutputPin* pin : Outputs())
            pin->DeliverBeginFlush();
    }
    void EndFlush()
    {
        // Flushed a second time because a Receive already under way during BeginFlush may have
        // queued old frames since.
        m_video.Flush();
        for (CBaseOutputPin* pin : Outputs())
            pin->DeliverEndFlush();
    }
    void NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
    {
        Restart();
        for (CBaseOutputPin* pin : Outputs())
            pin->DeliverNewSegment(start, stop, rate);
    }
    void DisconnectOutputs()
    {
        // Each side of a connection has to be told separately. The peer comes first, as the pin
        // forgets it in its own Disconnect.
        for (CBaseOutputPin* pin : {static_cast<CBaseOutputPin*>(&m_video), static_cast<CBaseOutputPin*>(&m_audio)}) {
            if (IPin* peer = pin->GetConnected())
                peer->Disconnect();
            pin->Disconnect();
        }
    }

private:
    // The next sample's time starts the frames again.
    void Restart()
    {
        std::lock_guard<std::mutex> lock(m_pictureMutex);
        m_timed = false;
    }
    // Only connected pins, so that flushes and segments are not sent to an output without a
    // receiver.
    std::vector<CBaseOutputPin*> Outputs()
    {
        std::vector<CBaseOutputPin*> pins;
        for (CBaseOutputPin* pin : {static_cast<CBaseOutputPin*>(&m_video), static_cast<CBaseOutputPin*>(&m_audio)})
            if (pin->IsConnected())
                pins.push_back(pin);
        return pins;
    }

    // The order matters: the outputs take the address of m_input, and m_video also that of
    // m_audio. Destruction runs the other way, so the pin with the worker goes first.
    CVisInputPin m_input;
    CVisAudioPin m_audio;
    CVisVideoPin m_video;
    // Guards m_picture and m_timed; it is released before anything is queued or delivered.
    std::mutex m_pictureMutex;
    CSoundPicture m_picture;
    bool m_timed = false;
};

CVisInputPin::CVisInputPin(CVxAudioVisualization* filter) : CBaseInputPin(filter, u"Input"), m_vis(filter) {}

HRESULT CVisInputPin::SetMediaType(const CMediaType* mt)
{
    HRESULT hr = CBaseInputPin::SetMediaType(mt);
    if (SUCCEEDED(hr))
        m_vis->SetFormat(*mt);
    return hr;
}

HRESULT CVisInputPin::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Any result other than S_OK from the base means the sample is not to be processed, so it
    // reaches neither the picture nor the sound output.
    return hr == S_OK ? m_vis->Receive(sample) : hr;
}

HRESULT CVisInputPin::EndOfStream()
{
    return m_vis->EndOfStream();
}

HRESULT CVisInputPin::BeginFlush()
{
    // The input pin enters its flushing state before the filter empties the queue and passes the
    // flush on.
    CBaseInputPin::BeginFlush();
    m_vis->BeginFlush();
    return S_OK;
}

HRESULT CVisInputPin::EndFlush()
{
    CBaseInputPin::EndFlush();
    m_vis->EndFlush();
    return S_OK;
}

HRESULT CVisInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CBaseInputPin::NewSegment(start, stop, rate);
    m_vis->NewSegment(start, stop, rate);
    return S_OK;
}

HRESULT CVisInputPin::BreakConnect()
{
    // The outputs carry the input's format: they go with it.
    m_vis->DisconnectOutputs();
    return CBaseInputPin::BreakConnect();
}

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxVisualization)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxAudioVisualization>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
