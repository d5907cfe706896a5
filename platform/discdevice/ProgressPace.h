// How often a job counted in bytes reports its progress. Decoders and
// writers hand over a few kilobytes at a time, thousands of times a
// second, and each report goes on to a window: the reports come in
// hundredths of the total, or each mebibyte when that is more.
#pragma once

#include <algorithm>
#include <cstdint>

class ProgressPace {
public:
    explicit ProgressPace(int64_t total) : m_step(std::max<int64_t>(total / 100, int64_t(1) << 20)) {}
    // Whether done has gone a step past the last report; it then counts as
    // reported.
    bool Due(int64_t done) {
        if (done - m_reported < m_step) return false;
        m_reported = done;
        return true;
    }

private:
    int64_t m_step;
    int64_t m_reported = 0;
};
