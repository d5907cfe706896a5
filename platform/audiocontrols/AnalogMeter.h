// An analog level meter: a face with a scale from -30 dB to 0 dB (the last
// 3 dB red), a needle that rises at once and falls back slowly, and its
// caption. The meter keeps inside the rectangle it is given.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

class wxGraphicsContext;

struct MeterLook {
    COLORREF face = 0xF4F4F4;
    COLORREF scale = 0x202020;
    COLORREF needle = 0x1830C0;
};

class CAnalogMeter {
public:
    // peak: the frame's largest sample as 0..1 of full scale.
    void Update(double peak, DWORD nowMs);
    // 0 at the scale's start (-30 dB or less), 1 at full scale.
    double Position() const { return m_position; }
    bool AtRest() const { return m_position == 0; }
    void Draw(wxGraphicsContext& gc, double x, double y, double width, double height, const std::string& caption,
              const MeterLook& look) const;
    // The needle's tip for a rectangle, for checks that it stays inside.
    static void NeedleTip(double x, double y, double width, double height, double position, double* tipX, double* tipY);

private:
    double m_position = 0;
    DWORD m_lastMs = 0;
};
