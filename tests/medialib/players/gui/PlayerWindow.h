// What the window tests of the players share: an owner window, COM and the
// program's modules, a recording of the null sink's monitor and the share
// of one frequency in it.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/ui/Window.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkRecording.h"
#include "support/TempDir.h"
#include "support/VideoFixtures.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

constexpr int kPlayerWidth = 352;
constexpr int kPlayerHeight = 288;

inline LRESULT PlayerOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        ASSERT_FALSE(VideoFile("").empty()) << "the video fixtures could not be made";
        UseProgramModules();
        RegisterWindowClass("PlayerTestOwner", &PlayerOwnerProc);
        owner = CreateWindowEx(0, "PlayerTestOwner", "Player test", WS_POPUP | WS_VISIBLE, 40, 40, kPlayerWidth,
                               kPlayerHeight, nullptr, 0, nullptr);
        ASSERT_NE(nullptr, owner);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        CoUninitialize();
    }

    HWND owner = nullptr;
};

// Goertzel power of the frequency relative to the power of the window.
inline double ShareOf(const std::vector<std::int16_t>& mono, double frequency, double rate)
{
    double coeff = 2 * std::cos(2 * M_PI * frequency / rate), s1 = 0, s2 = 0, energy = 0;
    for (std::int16_t v : mono) {
        double s = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += double(v) * v;
    }
    double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return energy > 0 ? 2 * power / (energy * mono.size()) : 0;
}

// The largest share of the frequency over the 100-ms windows that hold sound.
inline double BestShareOf(const std::vector<std::int16_t>& samples, double frequency)
{
    double best = 0;
    for (std::size_t at = 0; at + 4410 <= samples.size(); at += 4410) {
        std::vector<std::int16_t> window(samples.begin() + long(at), samples.begin() + long(at + 4410));
        double energy = 0;
        for (std::int16_t v : window)
            energy += double(v) * v;
        if (energy / 4410 > 1e4)
            best = std::max(best, ShareOf(window, frequency, 44100));
    }
    return best;
}
