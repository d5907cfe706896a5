/*
 * Checks the order of calls the sample allocator enforces, how GetBuffer blocks, and the bytes and
 * comparisons of media types. The allocator goes from sized to committed to decommitted, and its
 * sizes can change again once every sample is back. Two tests build theirs with MakeAllocator; the
 * blocking test uses a pool of one buffer and a second thread to end each wait.
 */
#include "platform/com/ComPtr.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/MemAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

ComPtr<IMemAllocator> MakeAllocator(LONG buffers, LONG bytes)
{
    ComPtr<IMemAllocator> allocator;
    CMemAllocator::Create(nullptr, IID_IMemAllocator, allocator.PutVoid());
    // With zero buffers the sizes stay unset, which the test of Commit's first error needs.
    if (buffers) {
        ALLOCATOR_PROPERTIES wanted{buffers, bytes, 16, 0}, actual;
        allocator->SetProperties(&wanted, &actual);
    }
    return allocator;
}

} // namespace

TEST(MemAllocator, StateErrors)
{
    auto allocator = MakeAllocator(0, 0);
    EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
    ALLOCATOR_PROPERTIES wanted{2, 100, 16, 0}, actual;
    ASSERT_EQ(S_OK, allocator->SetProperties(&wanted, &actual));
    EXPECT_EQ(112, actual.cbBuffer); // rounded up to the alignment
    IMediaSample* sample = nullptr;
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, allocator->Commit());
    EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator->SetProperties(&wanted, &actual));
    ASSERT_EQ(S_OK, allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    BYTE* data;
    sample->GetPointer(&data);
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(data) % 16);
    // One byte more than the 112 the buffer holds.
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, sample->SetActualDataLength(113));
    REFERENCE_TIME s, e;
    EXPECT_TRUE(FAILED(sample->GetTime(&s, &e)));
    allocator->Decommit();
    // Decommitting does not take back a sample that is still held, and its memory depends on the
    // old sizes.
    EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, allocator->SetProperties(&wanted, &actual));
    sample->Release();
    EXPECT_EQ(S_OK, allocator->SetProperties(&wanted, &actual));
}

TEST(MemAllocator, GetBufferWaitsForAReturnOrADecommit)
{
    // A single buffer, so the second GetBuffer has to wait for the first sample.
    auto allocator = MakeAllocator(1, 64);
    allocator->Commit();
    IMediaSample* first = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&first, nullptr, nullptr, 0));
    // Gives the sample a length that must be gone when it is handed out again.
    first->SetActualDataLength(10);
    std::thread releaser([first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first->Release();
    });
    IMediaSample* second = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&second, nullptr, nullptr, 0));
    releaser.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(0, second->GetActualDataLength()); // a fresh buffer
    std::thread decommitter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        allocator->Decommit();
    });
    // Starts as a non-null value to show that a failed GetBuffer writes null.
    IMediaSample* third = reinterpret_cast<IMediaSample*>(1);
    EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&third, nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, third);
    decommitter.join();
    second->Release();
}

TEST(MediaType, PcmFormatBlockIsByteExact)
{
    CMediaType mt = MakePcmMediaType(2, 48000, 16);
    ASSERT_EQ(18u, mt.cbFormat);
    // Little-endian fields: 48000 is 0xBB80, and the byte rate 48000 * 4 = 192000 is 0x2EE00. Then
    // come a block of 4 bytes, 16 bits and no extra bytes, 18 bytes in all.
    const BYTE expected[18] = {0x01, 0x00, 0x02, 0x00, 0x80, 0xBB, 0x00, 0x00, 0x00,
                               0xEE, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(expected, mt.pbFormat, 18));
    CMediaType copy(mt);
    // The copy owns a format block of its own, while equality compares the contents.
    EXPECT_NE(copy.pbFormat, mt.pbFormat);
    EXPECT_TRUE(copy == mt);
    AM_MEDIA_TYPE partial{};
    // The subtype is still all zeros, which counts as a wildcard; a subtype that is set has to
    // match.
    partial.majortype = MEDIATYPE_Audio;
    EXPECT_TRUE(mt.MatchesPartial(&partial));
    partial.subtype = MEDIASUBTYPE_YUY2;
    EXPECT_FALSE(mt.MatchesPartial(&partial));
}
