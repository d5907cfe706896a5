// Memory handed between COM objects and their callers (names, media types).
#pragma once

#include <cstddef>

void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* p);
