/*
 * Runs the file source filter both inside a graph and on its own. In the graph test RenderFile
 * connects the source to a pull sink, whose thread gets a sample, requests its bytes, waits for it
 * and appends them, then reports completion to the graph. The other tests call the reader directly
 * for its sizes, short reads, refusals and flush state. The sink's thread lives between Active and
 * Inactive of its pin, and whatever stops it must first wake it from its waits.
 */
#include "GraphFixture.h"

#include "platform/com/TaskMemory.h"
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/MemAllocator.h"
#include "support/Fifo.h"
#include "support/TempDir.h"

#include <fstream>
#include <thread>

namespace {

constexpr CLSID CLSID_PullSink = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x20}};

// Pulls the whole stream through queued requests on a thread of its own.
class CPullSink : public CBaseFilter {
public:
    CPullSink() : CBaseFilter(CLSID_PullSink), m_pin(this) {}
    // A std::thread that is still joinable when destroyed ends the process, so the thread is
    // stopped before the members go.
    ~CPullSink() override { StopPulling(); }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }
    std::vector<BYTE> Data()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out) { return CreateInstanceOf(new CPullSink(), iid, out); }

private:
    class Input : public CBasePin {
    public:
        explicit Input(CPullSink* sink) : CBasePin(sink, u"In", PINDIR_INPUT), m_sink(sink) {}
        HRESULT CheckMediaType(const CMediaType* mt) override { return mt->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE; }
        HRESULT CompleteConnect(IPin* peer) override
        {
            // A peer without IAsyncReader fails the query, and with it the connection, since this
            // pin can only pull.
            return peer->QueryInterface(IID_IAsyncReader, m_sink->m_reader.PutVoid());
        }
        HRESULT BreakConnect() override
        {
            m_sink->m_reader.Reset();
            return S_OK;
        }
        HRESULT Active() override { return m_sink->StartPulling(); }
        HRESULT Inactive() override
        {
            m_sink->StopPulling();
            return S_OK;
        }
        HRESULT EndOfStream() override { return S_OK; }
        HRESULT BeginFlush() override { return S_OK; }
        HRESULT EndFlush() override { return S_OK; }

    private:
        CPullSink* m_sink;
    };

    HRESULT StartPulling()
    {
        // Two buffers of 4096 bytes with no special alignment; Pull steps by the same 4096.
        ALLOCATOR_PROPERTIES props{2, 4096, 1, 0};
        HRESULT hr = m_reader->RequestAllocator(nullptr, &props, m_allocator.Put());
        if (SUCCEEDED(hr))
            hr = m_allocator->Commit();
        if (FAILED(hr))
            return hr;
        // Cleared before the thread starts; a value left from an earlier stop would end the loop
        // at once.
        m_stop = false;
        m_thread = std::thread([this] { Pull(); });
        return S_OK;
    }

    // The order matters: the flag ends the loop, the flush wakes a WaitForNext, and the decommit
    // wakes a GetBuffer. The join would otherwise wait on a blocked thread. The flush ends after
    // the join so that the reader takes requests on the next start. It can be called twice or
    // before any start, because each step checks for what it needs.
    void StopPulling()
    {
        m_stop = true;
        if (m_reader)
            m_reader->BeginFlush();
        if (m_allocator)
            m_allocator->Decommit();
        if (m_thread.joinable())
            m_thread.join();
        if (m_reader)
            m_reader->EndFlush();
    }

    void Pull()
    {
        LONGLONG total = 0, available = 0;
        m_reader->Length(&total, &available);
        for (LONGLONG position = 0; position < total && !m_stop; position += 4096) {
            IMediaSample* sample = nullptr;
            if (FAILED(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0)))
                return;
            // Requests carry byte positions in the sample times, one byte counting as one second.
            // The second block, bytes 4096 to 8192, is therefore sent as 4096 and 8192 times the
            // units per second.
            REFERENCE_TIME start = position * kUnitsPerSecond, end = (position + 4096) * kUnitsPerSecond;
            sample->SetTime(&start, &end);
            DWORD_PTR user = 0;
            IMediaSample* done = nullptr;
            // The 7 is a marker that has to come back from WaitForNext with the same sample. One
            // request is outstanding at a time, so the blocks arrive in file order.
            HRESULT hr = m_reader->Request(sample, 7);
            if (SUCCEEDED(hr))
                hr = m_reader->WaitForNext(INFINITE, &done, &user);
            if (SUCCEEDED(hr) && done == sample && user == 7) {
                BYTE* data;
                sample->GetPointer(&data);
                std::lock_guard<std::mutex> lock(m_mutex);
                // The actual length is used because the last block is usually shorter than the
                // buffer.
                m_data.insert(m_data.end(), data, data + sample->GetActualDataLength());
            }
            sample->Release();
            // Stays null if the request was refused or the wait brought nothing back.
            if (done)
                done->Release(); // the reference Request took
            // Leaves without a completion event, so a failed read shows up as a timeout in the
            // waiting test.
            if (FAILED(hr))
                return;
        }
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }

    Input m_pin;
    ComPtr<IAsyncReader> m_reader;
    ComPtr<IMemAllocator> m_allocator;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Guards m_data, which the pulling thread fills while a test may call Data.
    std::mutex m_mutex;
    std::vector<BYTE> m_data;
};

// Writes the two RIFF markers that identify the file and leaves the rest of the 44-byte header
// zero, so it can be recognised as WAVE but not played. The bytes after it follow a pattern, and
// the whole content is returned for comparison.
std::vector<BYTE> WriteWave(const std::string& path, std::size_t dataBytes)
{
    std::vector<BYTE> file(44 + dataBytes);
    std::memcpy(file.data(), "RIFF", 4);
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    for (std::size_t i = 44; i < file.size(); ++i)
        file[i] = static_cast<BYTE>(i * 7);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return file;
}

} // namespace

TEST_F(GraphFixture, RenderFilePullsTheFileThroughTheAsyncReader)
{
    com::RegisterClass(CLSID_PullSink, &CPullSink::Create);
    // Lets the graph find the sink by itself when RenderFile looks for a filter to connect.
    dshow::SetConnectCandidates({{CLSID_PullSink, "Pull"}});
    TempDir dir;
    // With the header this makes 12432 bytes: three full blocks and a last one of 144, which
    // covers the short read at the end.
    std::vector<BYTE> file = WriteWave(dir.file("tone.wav"), 3 * 4096 + 100);
    WideString path = ToWideText(dir.file("tone.wav"));
    ASSERT_EQ(S_OK, graph->RenderFile(path.c_str(), nullptr));

    ComPtr<IBaseFilter> source, sink;
    // RenderFile names the source filter after the path it was given.
    ASSERT_EQ(S_OK, graph->FindFilterByName(path.c_str(), source.Put()));
    ASSERT_EQ(S_OK, graph->FindFilterByName(u"Pull", sink.Put()));
    CMediaType type;
    ASSERT_EQ(S_OK, Pin(source.Get(), PINDIR_OUTPUT)->ConnectionMediaType(&type));
    EXPECT_EQ(MEDIATYPE_Stream, type.majortype);
    EXPECT_EQ(MEDIASUBTYPE_WAVE, type.subtype);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    LONG code;
    ASSERT_EQ(S_OK, events->WaitForCompletion(10000, &code));
    EXPECT_EQ(file, static_cast<CPullSink*>(sink.Get())->Data());
}

TEST_F(GraphFixture, AsyncReaderReadsAndRefuses)
{
    TempDir dir;
    std::vector<BYTE> file = WriteWave(dir.file("a.wav"), 60);
    ComPtr<CAsyncReader> reader(new CAsyncReader());
    WideString missing = ToWideText(dir.file("missing.wav"));
    // Win32 error 2 is file not found. The failed load leaves no pin, and the same reader can
    // still load another file afterwards.
    EXPECT_EQ(HRESULT_FROM_WIN32(2), reader->Load(missing.c_str(), nullptr));
    EXPECT_EQ(0, reader->GetPinCount());
    WideString path = ToWideText(dir.file("a.wav"));
    ASSERT_EQ(S_OK, reader->Load(path.c_str(), nullptr));
    // A reader keeps the file it has; a second load is refused even for the same path.
    EXPECT_EQ(E_UNEXPECTED, reader->Load(path.c_str(), nullptr));
    WCHAR* name = nullptr;
    ASSERT_EQ(S_OK, reader->GetCurFile(&name, nullptr));
    EXPECT_EQ(path, WideString(name));
    // The name was allocated for the caller, who has to free it.
    CoTaskMemFree(name);

    ComPtr<IAsyncReader> async;
    ASSERT_EQ(S_OK, Pin(reader.Get(), PINDIR_OUTPUT)->QueryInterface(IID_IAsyncReader, async.PutVoid()));
    LONGLONG total = 0, available = 0;
    async->Length(&total, &available);
    // The 44 header bytes plus 60 of data.
    EXPECT_EQ(104, total);
    BYTE buffer[16];
    EXPECT_EQ(S_OK, async->SyncRead(0, 4, buffer));
    EXPECT_EQ(0, std::memcmp(buffer, "RIFF", 4));
    // Just 4 of the 16 bytes exist from offset 100, so the read succeeds as a short one.
    EXPECT_EQ(S_FALSE, async->SyncRead(100, 16, buffer)); // past the end
    EXPECT_EQ(E_INVALIDARG, async->SyncRead(-1, 4, buffer));
    // From here until EndFlush the reader refuses both new requests and waits, which is how a
    // blocked puller is released.
    async->BeginFlush();
    ComPtr<IMemAllocator> allocator;
    CMemAllocator::Create(nullptr, IID_IMemAllocator, allocator.PutVoid());
    ALLOCATOR_PROPERTIES props{1, 16, 1, 0}, actual;
    allocator->SetProperties(&props, &actual);
    allocator->Commit();
    IMediaSample* sample = nullptr;
    allocator->GetBuffer(&sample, nullptr, nullptr, 0);
    EXPECT_EQ(VFW_E_WRONG_STATE, async->Request(sample, 0));
    IMediaSample* none = nullptr;
    DWORD_PTR user = 0;
    EXPECT_EQ(VFW_E_WRONG_STATE, async->WaitForNext(0, &none, &user));
    async->EndFlush();
    sample->Release();
}

// A FIFO named like a media file is refused at once, never waited on.
TEST_F(GraphFixture, AsyncReaderRefusesAFifoAtOnce)
{
    Fifo fifo("a.wav");
    ComPtr<CAsyncReader> reader(new CAsyncReader());
    WideString path = ToWideText(fifo.Path());
    EXPECT_EQ(fifo.Within([&] { return reader->Load(path.c_str(), nullptr); }), VFW_E_INVALID_FILE_FORMAT);
    // The refused FIFO leaves the reader as a missing file does, with no output pin.
    EXPECT_EQ(0, reader->GetPinCount());
}
