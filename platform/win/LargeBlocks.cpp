#include "platform/win/LargeBlocks.h"

#include <malloc.h>

void ReturnLargeBlocksWhenFreed()
{
    // Setting the bound also stops the library from moving it.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
