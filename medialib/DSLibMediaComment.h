// The ordered list of tag names and values that a conversion writes into
// its output file. Every operation takes the list's own lock; a copy gets a
// lock of its own.
#pragma once

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

struct MediaCommentEntry {
    std::string name;
    std::string value;
    LONG number = -1; // carried, not interpreted
};

class CDSLibMediaComment {
public:
    CDSLibMediaComment() = default;
    CDSLibMediaComment(const CDSLibMediaComment& other);
    CDSLibMediaComment& operator=(const CDSLibMediaComment& other);
    ~CDSLibMediaComment() = default;

    // Replaces the value of the entry of exactly this name (case-sensitive),
    // else appends one. E_POINTER for a null text.
    HRESULT SetComment(const char* name, const char* value);
    HRESULT GetCount(int* count);
    // Copies name and value, each cut to its buffer (at a UTF-8 character
    // boundary) and terminated. E_POINTER, E_FAIL past the end.
    HRESULT GetComment(int index, char* name, std::size_t nameSize, char* value, std::size_t valueSize);
    HRESULT Clear();

private:
    std::vector<MediaCommentEntry> Entries() const;

    mutable CCriticalSection m_lock;
    std::vector<MediaCommentEntry> m_entries;
};
