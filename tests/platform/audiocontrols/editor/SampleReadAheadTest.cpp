// The read-ahead of a save: the samples in their order, and its thread
// joined when it ends, read to the end or not.
#include "platform/audiocontrols/AudioDocument.h"
#include "platform/audiocontrols/SampleReadAhead.h"

#include "support/StartedThreads.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(SampleReadAheadTest, ReadsInOrderAndJoinsItsThreadWhenItEnds)
{
    // More blocks than are read ahead, so the thread waits for room.
    const std::size_t count = SampleBlockFile::kBlockSamples * 6 + 123;
    std::vector<int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), int16_t(0));
    AudioDocument document;
    document.Reset(8000, 1, samples);
    for (const std::size_t taken : {std::size_t(0), SampleBlockFile::kBlockSamples + 7, count}) {
        SCOPED_TRACE(taken);
        const StartedThreads threads;
        std::vector<int16_t> read(count + 1);
        {
            SampleReadAhead ahead(document.Part(0, document.Frames()));
            std::size_t done = 0;
            while (done < taken) {
                const std::size_t n = ahead.Read(read.data() + done, std::min<std::size_t>(taken - done, 5000));
                ASSERT_GT(n, 0u);
                done += n;
            }
            if (taken == count) {
                EXPECT_EQ(ahead.Read(read.data() + done, 1), 0u) << "read past the end";
            }
        }
        EXPECT_TRUE(threads.AllJoined()) << "the reading thread outlived its reader";
        read.resize(taken);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), samples.begin()));
    }
}

} // namespace
