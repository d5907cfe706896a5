// A burn's audio files are decoded by FFmpeg, which opens them by name: a
// FIFO named like an audio file is refused at once with its reason, never
// waited on.
#include "platform/discdevice/AudioDecoder.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

TEST(AudioDecoder, AFifoIsRefusedAtOnce) {
    Fifo fifo("pista.mp3");
    std::string error;
    uint64_t bytes = 0;
    EXPECT_EQ(fifo.Within([&] { return AudioDecoder::EstimateSize(fifo.Path(), bytes, error); }), false);
    EXPECT_EQ(error, "not a regular file");
    EXPECT_EQ(fifo.Within([&] {
                  return AudioDecoder::Decode(fifo.Path(), [](const uint8_t*, size_t) { return true; }, error);
              }),
              false);
    EXPECT_EQ(fifo.Within([&] { return AudioDecoder::ReadTags(fifo.Path()).title.empty(); }), true);
}
