// A FIFO named like an audio file is refused at once by every reader of
// the audio-file component, never waited on.
#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFileReader.h"
#include "platform/audiofile/Id3v1Tail.h"
#include "platform/audiofile/WavFileDecoder.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

TEST(NonRegularFile, TheAudioFileReadersRefuseAFifoAtOnce)
{
    Fifo fifo("cancion.mp3");
    EXPECT_EQ(fifo.Within([&] { return Id3v1Tail::Read(fifo.Path()).IsTag(); }), false);
    EXPECT_EQ(fifo.Within([&] { return audiofile::WavFileDecoder::Open(fifo.Path()) != nullptr; }), false);
    EXPECT_EQ(fifo.Within([&] { return audiofile::AudioFileReader().Open(fifo.Path()); }), kAudioFileCannotOpen);
}
