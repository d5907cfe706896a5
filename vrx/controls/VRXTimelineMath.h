// Arithmetic of the timeline: time sums that saturate at "not set", the
// scales between times and pixels, the snap grid and the highlight colour.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"
#include "vrx/VRXTime.h"

// A sum or difference with an operand not set, or one that leaves the
// 64-bit range, is "not set".
CVRXTime AddTime(CVRXTime a, CVRXTime b);
CVRXTime SubTime(CVRXTime a, CVRXTime b);
// Pixel of a time on a band showing start to end; a scale of no length
// gives the band's x.
int ScaleTimeToX(CVRXTime time, CVRXTime start, CVRXTime end, int x, int width);
// Time of a pixel; a band of no width gives the scale's start.
CVRXTime ScaleXToTime(int pixel, CVRXTime start, CVRXTime end, int x, int width);
// The nearest multiple of the step (a tie goes down); a step that is not
// positive leaves the time as it is.
CVRXTime AlignTimeToStep(CVRXTime time, CVRXTime step);
// Whether the point lies inside the rectangle (its right and bottom edges
// outside).
bool RectContains(const Gdiplus::Rect& r, POINT p);
// The colour lightened (luminance up to 200 of 240) or darkened (above).
Gdiplus::ARGB HighlightColour(Gdiplus::ARGB colour);
