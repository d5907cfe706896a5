// Holds one reference of an interface pointer for the length of its life.
#pragma once

#include "platform/com/Unknown.h"

#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Adds a reference of its own.
    ComPtr(T* p) : m_p(p) { if (m_p) m_p->AddRef(); }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference the caller owns.
    static ComPtr Adopt(T* p)
    {
        ComPtr c;
        c.m_p = p;
        return c;
    }
    void Reset() { SafeRelease(m_p); }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Out parameter: releases what is held first.
    T** Put()
    {
        Reset();
        return &m_p;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Gives the reference away.
    T* Detach() { return std::exchange(m_p, nullptr); }

    template <class U>
    HRESULT As(REFIID iid, ComPtr<U>& out) const
    {
        return m_p ? m_p->QueryInterface(iid, out.PutVoid()) : E_POINTER;
    }

private:
    T* m_p = nullptr;
};
