// Registers the runtime's own classes (filter graph, capture graph builder,
// system clock, memory allocator, null renderer, async file reader, wave
// parser, MPEG-1 splitter, audio decoders) with
// the class registry.
#pragma once

namespace dshow {
// Safe to call any number of times, from any thread.
void RegisterStockClasses();
} // namespace dshow
