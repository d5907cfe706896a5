// The owning wrapper of one GDI handle (CBitmap, CRgn): the object deletes
// the handle it holds with the handle kind's DeleteObject.
#pragma once

#include "platform/win/WinTypes.h"

// The handle kind's DeleteObject, found by the handle's type when used.
template <class Handle>
BOOL DeleteGdiHandle(Handle handle)
{
    return DeleteObject(handle);
}

template <class Handle>
class CGdiObjectOf {
public:
    CGdiObjectOf() = default;
    ~CGdiObjectOf() { DeleteObject(); }
    CGdiObjectOf(const CGdiObjectOf&) = delete;
    CGdiObjectOf& operator=(const CGdiObjectOf&) = delete;

    // Takes ownership of the handle (false when this one already holds one).
    BOOL Attach(Handle handle)
    {
        if (m_hObject || !handle)
            return FALSE;
        m_hObject = handle;
        return TRUE;
    }
    Handle Detach()
    {
        Handle handle = m_hObject;
        m_hObject = nullptr;
        return handle;
    }
    BOOL DeleteObject() { return DeleteGdiHandle(Detach()); }
    Handle GetSafeHandle() const { return m_hObject; }
    operator Handle() const { return m_hObject; }

protected:
    Handle m_hObject = nullptr;
};
