// Hands a growing file's pages to the disk while it is still being
// written, so that the sync that makes it durable at its end waits for the
// last few megabytes rather than for the whole file: every step of bytes
// written, the writing out of what is dirty so far starts
// (sync_file_range), without waiting for it. Durability stays the writer's
// own sync; a file system that cannot start a write-out just leaves it
// to that sync.
#pragma once

#include <cstdint>

class WriteBehind {
public:
    static constexpr std::int64_t kStep = 4 << 20;

    explicit WriteBehind(std::int64_t step = kStep) : m_step(step), m_next(step) {}

    // The descriptor's file now holds this many bytes written through it.
    void Wrote(int fd, std::int64_t length);

private:
    std::int64_t m_step;
    std::int64_t m_next;
    std::int64_t m_handed = 0; // the bytes handed to the disk so far
};
