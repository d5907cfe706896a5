// The samples a decoder made but the caller has not read yet. What a read
// hands out stays where it is until the next read, which drops it and
// moves only the rest to the front; the buffer keeps its capacity from
// block to block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audiofile {

class SampleQueue {
public:
    // Drops what the last read handed out.
    void Begin()
    {
        m_samples.erase(m_samples.begin(), m_samples.begin() + long(m_handedOut));
        m_handedOut = 0;
    }
    std::size_t Size() const { return m_samples.size(); }
    // Room for that many samples at the end; Made keeps those filled of it.
    int16_t* Grow(std::size_t samples)
    {
        m_grownAt = m_samples.size();
        m_samples.resize(m_grownAt + samples);
        return m_samples.data() + m_grownAt;
    }
    void Made(std::size_t samples) { m_samples.resize(m_grownAt + samples); }
    // Up to count samples from the front, held until the next read.
    std::span<const int16_t> HandOut(std::size_t count)
    {
        m_handedOut = std::min(count, m_samples.size());
        return {m_samples.data(), m_handedOut};
    }

private:
    std::vector<int16_t> m_samples;
    std::size_t m_handedOut = 0;
    std::size_t m_grownAt = 0;
};

} // namespace audiofile
