// A FIFO named like a burn's audio file or like a cue sheet to copy is
// refused at once with its reason, never waited on: FFmpeg and libcdio open
// them by name.
#include "platform/discdevice/AudioDecoder.h"
#include "platform/discdevice/CueBinImage.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AudioDecoder, AFifoIsRefusedAtOnce) {
    Fifo fifo("pista.mp3");
    std::string error;
    uint64_t bytes = 0;
    EXPECT_EQ(fifo.Within([&] { return AudioDecoder::EstimateSize(fifo.Path(), bytes, error); }), false);
    EXPECT_EQ(error, "not a regular file");
    EXPECT_EQ(fifo.Within([&] {
                  return AudioDecoder::Decode(fifo.Path(), {}, [](const uint8_t*, size_t) { return true; }, error);
              }),
              false);
    EXPECT_EQ(fifo.Within([&] { return AudioDecoder::ReadTags(fifo.Path()).title.empty(); }), true);
}

TEST(CueBinImage, AFifoIsRefusedAtOnce) {
    Fifo fifo("disco.cue");
    std::vector<CueTrack> tracks;
    std::string error;
    EXPECT_EQ(fifo.Within([&] { return CueBinImage::ReadToc(fifo.Path(), tracks, error); }), false);
    const DravixEvents events;
    const std::atomic<bool> aborted{false};
    char text[512] = {};
    uint32_t system = 0;
    DravixResult r(text, sizeof text, &system);
    TempDir dir;
    EXPECT_EQ(fifo.Within([&] {
                  return CueBinImage::Copy(fifo.Path(), dir.file("copia.bin"), dir.file("copia.cue"), events,
                                           aborted, r) == EN_SUCCESS;
              }),
              false);
    EXPECT_FALSE(std::filesystem::exists(dir.file("copia.bin")));
}
