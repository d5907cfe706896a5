// How the C library's heap keeps large blocks. By default it hands out
// blocks of 128 KiB and more as mappings of their own, but once such a
// block is freed it raises that bound to the block's size (up to 32 MiB), so
// from then on the images of every paint and the buffers of every job come
// from the heap, and those freed among blocks still in use stay resident
// for good: megabytes after a few forms have been shown.
#pragma once

// Keeps every block of 256 KiB or more a mapping of its own, given back to
// the system when it is freed; to be called first thing in main().
void ReturnLargeBlocksWhenFreed();
