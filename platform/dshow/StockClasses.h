// Registers the runtime's own classes (filter graph, capture graph builder,
// system clock, memory allocator, null renderer, sample grabber, audio
// renderer, async file reader, wave
// parser, MPEG-1 and MPEG-2 splitters, audio decoders, media detector, ASF
// reader, DMO wrapper, device enumerator) with
// the class registry. Those on FFmpeg are made by their module, loaded at
// the first of them (FFmpegClasses.h).
#pragma once

#include "platform/dshow/FilterGraph.h"

#include <vector>

namespace dshow {
// The stock filters intelligent connection tries, in order: parsers and
// splitters before decoders, the ACM wrapper last. The first registration
// installs them as the process's candidates.
std::vector<ConnectCandidate> StockConnectCandidates();
// Safe to call any number of times, from any thread.
void RegisterStockClasses();
} // namespace dshow
