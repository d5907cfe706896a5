// The start and end (100-ns units) that the ripping form keeps on its
// title and chapter items.
#pragma once

#include <cstdint>

class CPropTimes {
public:
    void SetTimes(int64_t start, int64_t end)
    {
        m_start = start;
        m_end = end;
    }
    void GetTimes(int64_t& start, int64_t& end) const
    {
        start = m_start;
        end = m_end;
    }

private:
    int64_t m_start = 0;
    int64_t m_end = 0;
};
