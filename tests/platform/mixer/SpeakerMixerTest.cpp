/*
 * Drives the mixer against a PulseAudio server of the test's own: pactl changes the sink, and the
 * mixer's reads, its writes and the messages it posts to a window are checked against that. A
 * fixture starts the server for the tests that need one and skips them where it does not start.
 */
#include "platform/mixer/SpeakerMixer.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"

#include "support/PrivateSoundServer.h"

#include <gtest/gtest.h>

#include <pulse/volume.h>

namespace {

struct SpeakerMixerTest : ::testing::Test {
    void SetUp() override
    {
        if (!server.Started())
            GTEST_SKIP() << "no PulseAudio here";
        ui::SetUiThread();
    }
    PrivateSoundServer server;
};

// A window procedure has no object to keep state in, so the count and the last message's
// parameters live here.
int g_changes = 0;
LPARAM g_controlId = -1;
WPARAM g_handle = 0;

LRESULT countChanges(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MM_MIXM_CONTROL_CHANGE) {
        ++g_changes;
        g_handle = wParam;
        g_controlId = lParam;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

TEST(SpeakerMixer, WithoutASoundServerThereIsNoMixerDevice)
{
    PrivateSoundServer keepsTheEnvironment;
    ::setenv("PULSE_SERVER", "unix:/nonexistent/melodara-no-server", 1);
    EXPECT_EQ(SpeakerMixer::Open(nullptr), nullptr);
}

TEST_F(SpeakerMixerTest, ReadsTheLoudestChannelOfTheDefaultSink)
{
    auto mixer = SpeakerMixer::Open(nullptr);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->Minimum(), 0u);
    EXPECT_EQ(mixer->Maximum(), PA_VOLUME_NORM);
    server.Pactl("set-sink-volume ci_sink 30% 50%");
    DWORD value = 0;
    ASSERT_TRUE(mixer->GetVolume(value));
    // The louder of 30% and 50% counts, not their average of 40%.
    EXPECT_EQ(value, PA_VOLUME_NORM / 2);
}

TEST_F(SpeakerMixerTest, WritingScalesEveryChannelAndKeepsTheBalance)
{
    auto mixer = SpeakerMixer::Open(nullptr);
    ASSERT_NE(mixer, nullptr);
    server.Pactl("set-sink-volume ci_sink 40% 20%");
    // The loudest channel goes from 40% to 80%, so both double and 20% becomes 40%.
    ASSERT_TRUE(mixer->SetVolume(PA_VOLUME_NORM * 8 / 10));
    EXPECT_EQ(server.SinkPercents(), "80% 40%");
    server.Pactl("set-sink-volume ci_sink 0%");
    ASSERT_TRUE(mixer->SetVolume(PA_VOLUME_NORM / 4)); // from silence: every channel alike
    EXPECT_EQ(server.SinkPercents(), "25% 25%");
}

TEST_F(SpeakerMixerTest, AChangeMadeElsewhereIsPostedToTheWindow)
{
    RegisterWindowClass("MixerTestTarget", &countChanges);
    HWND target = CreateWindowEx(0, "MixerTestTarget", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
    ASSERT_NE(target, nullptr);
    auto mixer = SpeakerMixer::Open(target);
    ASSERT_NE(mixer, nullptr);
    g_changes = 0;
    server.Pactl("set-sink-volume ci_sink 35%");
    // The news comes asynchronously: up to 100 waits of 50 ms, about 5 s, ended by the first
    // message.
    for (int i = 0; i < 100 && g_changes == 0; ++i)
        if (ui::WaitForPending(50))
            while (ui::DispatchOne()) {
            }
    EXPECT_GE(g_changes, 1);
    EXPECT_EQ(g_handle, mixer->Handle());
    EXPECT_EQ(static_cast<DWORD>(g_controlId), mixer->ControlId());
    mixer.reset(); // closing stops the news
    DestroyWindow(target);
}
