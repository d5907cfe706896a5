// Play, StopPlayback, Disconnect and destruction racing the worker and the
// stream thread; run under ThreadSanitizer too. An Ogg stream keeps FFmpeg
// (not built with the sanitizer) out of the graph.
#include "tests/medialib/radio/RadioFixture.h"

#include <thread>

class HttpRadioRace : public RadioTest {};

TEST_F(HttpRadioRace, OperationsRacingTheWorkerNeitherDeadlockNorRace)
{
    RadioServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(LiveTone(server, "/live.ogg", 60));
    for (int round = 0; round < 12; ++round) {
        auto radio = MakeRadio(server.Url("/live.ogg"));
        radio->Play();
        // Each round stops a little later: while connecting, while building
        // the chain, while playing.
        if (round % 3 > 0)
            log.WaitFor(radioevent::Connected, round / 3 + 1, 2000 * (round % 3));
        std::thread other([&] { radio->StopPlayback(); });
        radio->Play();
        other.join();
        if (round % 2)
            radio->Disconnect();
        radio.reset(); // destruction with or without a connection
    }
    EXPECT_GT(log.Count(radioevent::Connected), 0);
}
