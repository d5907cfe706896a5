/*
 * Names a COM-style object, ties it to its controlling object and counts references upward only.
 * AddRef and Release both go through Raise, so no reference call made here ends the object's life.
 */
#include "medialib/DSLibBaseObject.h"

#include "platform/com/UnknownObject.h"

#include <algorithm>
#include <cstring>

CDSLibBaseObject::CDSLibBaseObject(IUnknown* outer, const char* name) : m_outer(outer ? outer : &m_inner)
{
    const char* text = name ? name : "????";
    // Keeps at most 127 bytes, which leaves room for the terminator in the 128-byte buffer.
    std::size_t n = std::min(std::strlen(text), sizeof(m_name) - 1);
    std::memcpy(m_name, text, n);
    m_name[n] = '\0';
}

HRESULT CDSLibBaseObject::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return QueryInnerUnknown(m_inner, iid, out);
}

ULONG CDSLibBaseObject::Raise()
{
    ULONG count = m_refs.load();
    ULONG next;
    do {
        next = count + 1 == 0 ? 1 : count + 1;
    } while (!m_refs.compare_exchange_weak(count, next));
    return count + 1;
}

ULONG CDSLibBaseObject::NonDelegatingAddRef()
{
    ULONG count = Raise();
    return count == 0 ? 1 : count;
}

ULONG CDSLibBaseObject::NonDelegatingRelease()
{
    return Raise();
}
