// The CD audio source ("VxCDASource.ax"): loads an audio CD (a drive or a
// cue/toc image, from any path on the disc) and serves the selected track,
// or the whole disc, on its one output pin as a RIFF WAVE file for pull
// reading, read through libcdio-paranoia. One title (0); its chapters are
// the tracks. A selection takes effect at Apply or when the pin connects.
#pragma once

#include "platform/filters/DiscSourceInterfaces.h"

#include "platform/com/Unknown.h"

HRESULT CreateVxCdAudioSource(REFIID iid, void** out);
