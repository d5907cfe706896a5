// Growable arrays of texts and of 32-bit values that an archive stores as
// the element count followed by the elements. Indices out of range throw
// std::out_of_range.
#pragma once

#include "platform/win/Archive.h"
#include "platform/win/RuntimeClass.h"
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <string>
#include <vector>

template <typename T> class CArchiveArray : public CObject {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    // The index of the new element.
    INT_PTR Add(const T& element)
    {
        m_data.push_back(element);
        return GetSize() - 1;
    }
    const T& GetAt(INT_PTR index) const { return m_data.at(static_cast<size_t>(index)); }
    void SetAt(INT_PTR index, const T& element) { m_data.at(static_cast<size_t>(index)) = element; }
    T& operator[](INT_PTR index) { return m_data.at(static_cast<size_t>(index)); }
    const T& operator[](INT_PTR index) const { return GetAt(index); }
    void RemoveAll() { m_data.clear(); }
    void Copy(const CArchiveArray& source) { m_data = source.m_data; }

    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

    // Loading replaces the elements only once all of them were read.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteCount(m_data.size());
            for (const T& element : m_data)
                ar << element;
            return;
        }
        DWORD_PTR count = ar.ReadCount();
        std::vector<T> loaded;
        loaded.reserve(std::min<DWORD_PTR>(count, kReserveLimit));
        for (DWORD_PTR i = 0; i < count; ++i) {
            T element{};
            ar >> element;
            loaded.push_back(std::move(element));
        }
        m_data.swap(loaded);
    }

protected:
    CArchiveArray() = default;

private:
    // A count read from a damaged file must not reserve what is not there.
    static constexpr DWORD_PTR kReserveLimit = 4096;
    std::vector<T> m_data;
};

class CStringArray : public CArchiveArray<std::string> {
    DECLARE_DYNAMIC(CStringArray)
};

class CDWordArray : public CArchiveArray<DWORD> {
    DECLARE_DYNAMIC(CDWordArray)
};
