// The wave parser's header reading over real files, through a reader that
// counts its reads.
#include "platform/dshow/WaveParser.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Serves a file's bytes; after kReadLimit reads it refuses, so a walk
// without end stops and shows in the count.
class CountingFileReader : public IAsyncReader {
public:
    static constexpr int kReadLimit = 100000;

    explicit CountingFileReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~CountingFileReader() { ::close(m_fd); }
    int Reads() const { return m_reads; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RequestAllocator(IMemAllocator*, ALLOCATOR_PROPERTIES*, IMemAllocator**) override { return E_NOTIMPL; }
    HRESULT Request(IMediaSample*, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT WaitForNext(DWORD, IMediaSample**, DWORD_PTR*) override { return E_NOTIMPL; }
    HRESULT SyncReadAligned(IMediaSample*) override { return E_NOTIMPL; }
    HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override
    {
        if (++m_reads > kReadLimit)
            return E_FAIL;
        return ::pread(m_fd, buffer, size_t(length), position) == length ? S_OK : S_FALSE;
    }
    HRESULT Length(LONGLONG* total, LONGLONG* available) override
    {
        *total = *available = LONGLONG(::lseek(m_fd, 0, SEEK_END));
        return S_OK;
    }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }

private:
    int m_fd;
    int m_reads = 0;
};

std::string Le32(std::uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// RIFF WAVE with a 16-bit stereo 44.1 kHz format chunk, then the chunks given.
std::string WaveHeader(std::uint32_t riffSize, const std::string& chunks)
{
    std::string fmt = std::string("\x01\x00\x02\x00", 4) + Le32(44100) + Le32(44100 * 4) + std::string("\x04\x00\x10\x00", 4);
    return "RIFF" + Le32(riffSize) + "WAVE" + "fmt " + Le32(16) + fmt + chunks;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// A recorder that never filled in its sizes leaves 0xFFFFFFFF in them; past
// 4 GB the bytes after the claimed data end are audio (here the zeros of a
// sparse file), not chunks to walk.
TEST(WaveParserHeader, ABigFileWithUnfilledSizesIsReadInAFewReads)
{
    TempDir dir;
    const std::string path = dir.file("big.wav");
    WriteFile(path, WaveHeader(0xFFFFFFFF, "data" + Le32(0xFFFFFFFF)));
    const LONGLONG size = 5LL << 30;
    std::filesystem::resize_file(path, std::uintmax_t(size));
    CountingFileReader reader(path);
    WaveLayout layout;
    ASSERT_EQ(dshow::ParseWaveHeader(&reader, MEDIASUBTYPE_WAVE, &layout), S_OK);
    EXPECT_LT(reader.Reads(), 100);
    EXPECT_EQ(layout.dataStart, 44);
    EXPECT_EQ(layout.dataLength, size - 44);
}

TEST(WaveParserHeader, InfoTextsAfterTheDataAreStillFound)
{
    TempDir dir;
    const std::string path = dir.file("tagged.wav");
    const std::string info = std::string("INFO") + "INAM" + Le32(6) + std::string("Canto\0", 6);
    const std::string audio(400, '\x11');
    WriteFile(path, WaveHeader(0, "data" + Le32(400) + audio + "LIST" + Le32(std::uint32_t(info.size())) + info));
    CountingFileReader reader(path);
    WaveLayout layout;
    ASSERT_EQ(dshow::ParseWaveHeader(&reader, MEDIASUBTYPE_WAVE, &layout), S_OK);
    EXPECT_EQ(layout.dataLength, 400);
    EXPECT_EQ(ToNarrowText(layout.texts[std::size_t(ContentText::Title)]), "Canto");
}
