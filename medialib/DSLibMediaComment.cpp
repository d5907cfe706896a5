/*
 * Keeps name and value pairs in insertion order under a lock per list. Copying goes through
 * Entries, which takes a snapshot under the source's lock.
 */
#include "medialib/DSLibMediaComment.h"

#include "platform/filters/DiscSourceInterfaces.h"

#include <algorithm>

CDSLibMediaComment::CDSLibMediaComment(const CDSLibMediaComment& other) : m_entries(other.Entries()) {}

CDSLibMediaComment& CDSLibMediaComment::operator=(const CDSLibMediaComment& other)
{
    if (this != &other) {
        // The snapshot is complete before this list's lock is taken, so the two locks are never
        // held together and opposite assignments on two threads cannot deadlock.
        std::vector<MediaCommentEntry> entries = other.Entries();
        CAutoLock lock(m_lock);
        m_entries = std::move(entries);
    }
    return *this;
}

std::vector<MediaCommentEntry> CDSLibMediaComment::Entries() const
{
    CAutoLock lock(m_lock);
    return m_entries;
}

HRESULT CDSLibMediaComment::SetComment(const char* name, const char* value)
{
    if (!name || !value)
        return E_POINTER;
    // Search and append share one lock hold, so concurrent calls cannot add the same name twice. A
    // replaced entry keeps its position and number.
    CAutoLock lock(m_lock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [name](const auto& e) { return e.name == name; });
    if (it != m_entries.end())
        it->value = value;
    else
        m_entries.push_back({name, value, -1});
    return S_OK;
}

HRESULT CDSLibMediaComment::GetCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *count = int(m_entries.size());
    return S_OK;
}

HRESULT CDSLibMediaComment::GetComment(int index, char* name, std::size_t nameSize, char* value, std::size_t valueSize)
{
    if (!name || !value)
        return E_POINTER;
    // Name and value are copied under one hold, so they belong to the same entry.
    CAutoLock lock(m_lock);
    if (index < 0 || std::size_t(index) >= m_entries.size())
        return E_FAIL;
    discsource::CopyText(m_entries[std::size_t(index)].name, name, nameSize);
    discsource::CopyText(m_entries[std::size_t(index)].value, value, valueSize);
    return S_OK;
}

HRESULT CDSLibMediaComment::Clear()
{
    CAutoLock lock(m_lock);
    m_entries.clear();
    return S_OK;
}
