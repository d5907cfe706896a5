#include "platform/win/WriteBehind.h"

#include <fcntl.h>

void WriteBehind::Wrote(int fd, std::int64_t length)
{
    if (length < m_next)
        return;
    // Pages already on their way to the disk are left alone: only what was
    // written since the last step is handed over.
    ::sync_file_range(fd, m_handed, length - m_handed, SYNC_FILE_RANGE_WRITE);
    m_handed = length;
    m_next = length + m_step;
}
