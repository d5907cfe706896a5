// Registers the runtime's own classes (filter graph, capture graph builder,
// system clock, memory allocator, null renderer, async file reader) with
// the class registry.
#pragma once

namespace dshow {
// Safe to call any number of times, from any thread.
void RegisterStockClasses();
} // namespace dshow
