// A module with only the first of the copy engine's functions.
extern "C" __attribute__((visibility("default"))) void SetResource(void*) {}
