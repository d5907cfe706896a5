// Binary archives in the classic persistent-object layout: numbers
// little-endian in their own size, texts with a length prefix, element
// counts, and objects with their class name, so that loading creates the
// object of the right class again.
//
// An archive works over an open file descriptor that stays the caller's,
// through a buffer (4,096 bytes unless told). Storing writes the buffer when
// it is full and on Close; an archive destroyed without Close drops what it
// still holds. To replace a file safely, store into a CAtomicFile's
// descriptor, Close the archive, then Commit the file.
//
// Every failure throws CArchiveException: a file that breaks off, a broken
// tag, an unknown class or another schema, a read or write error. Loading
// reads whole values into temporaries first, so a failed load leaves the
// caller's variables and arrays as they were. An archive that threw is not
// used further.
//
// Texts are the program's UTF-8 bytes, written as the narrow form (length in
// bytes): below 255 one byte; below 65534 the byte 0xFF and a 16-bit length;
// longer 0xFF, 0xFFFF and a 32-bit length. A text stored in the wide form
// (0xFF, 0xFFFE, then the length in UTF-16 units) is read and turned into
// UTF-8.
#pragma once

#include "platform/win/RuntimeClass.h"
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    CArchiveException(int cause, const std::string& text, int osError = 0)
        : std::runtime_error("archive: " + text), m_cause(cause), m_osError(osError) {}

    int m_cause;
    int m_osError; // errno of a failed read or write, else 0
};

// Numbers an archive stores in their own size (LONG, DWORD, WORD, BYTE, int,
// double, LONGLONG, ...).
template <typename T>
concept ArchiveNumber = (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, wchar_t> &&
                         !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                         !std::is_same_v<T, char32_t>) ||
                        std::is_same_v<T, float> || std::is_same_v<T, double>;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };
    static constexpr UINT kDefaultBufferSize = 4096;

    CArchive(int fd, UINT mode, UINT bufferSize = kDefaultBufferSize);
    ~CArchive() = default;
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    // Storing: writes what the buffer holds. Either way the archive is done.
    void Close();

    // Up to count bytes; fewer only at the end of the file.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    template <ArchiveNumber T> CArchive& operator<<(T value)
    {
        BYTE bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(bytes, bytes + sizeof(T));
        Write(bytes, sizeof(T));
        return *this;
    }
    template <ArchiveNumber T> CArchive& operator>>(T& value)
    {
        BYTE bytes[sizeof(T)];
        ReadExact(bytes, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return *this;
    }
    CArchive& operator<<(const std::string& text);
    CArchive& operator>>(std::string& text);
    CArchive& operator<<(const CObject* object) { WriteObject(object); return *this; }
    CArchive& operator>>(CObject*& object) { object = ReadObject(nullptr); return *this; }

    // A count as a WORD, or 0xFFFF and a DWORD from 0xFFFF on.
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    // Null, a reference to an object stored before in this archive, or the
    // class (new, or a reference to one stored before) and the contents.
    void WriteObject(const CObject* object);
    // The object as stored: null, the same object again for a reference, or
    // a new object the caller owns. With a requested class, an object of
    // another class is refused (badClass).
    CObject* ReadObject(const CRuntimeClass* requested);

private:
    struct LoadEntry {
        const CRuntimeClass* runtimeClass; // set for a class entry
        CObject* object;                   // set for an object entry
    };

    void CheckMode(UINT wanted) const;
    void ReadExact(void* buffer, size_t count);
    void FillBuffer();
    void WriteBuffer();
    size_t ReadTextLength(bool& wide);
    std::string ReadBytes(size_t count);
    void WriteReference(DWORD index, bool isClass);
    void WriteClass(const CRuntimeClass* runtimeClass);
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested, DWORD& objectTag);
    const CRuntimeClass* LoadNewClass();
    CObject* ObjectByIndex(DWORD index, const CRuntimeClass* requested) const;
    DWORD NextMapIndex();
    size_t AddLoaded(const LoadEntry& entry);

    int m_fd;
    UINT m_mode;
    bool m_closed = false;
    std::vector<BYTE> m_buffer;
    size_t m_pos = 0; // next byte to read, or bytes held for writing
    size_t m_end = 0; // bytes held for reading
    // Stored classes and objects, and the entries loaded, share one index
    // space; index 0 is the null object.
    std::unordered_map<const void*, DWORD> m_stored;
    std::vector<LoadEntry> m_loaded{LoadEntry{nullptr, nullptr}};
    DWORD m_mapCount = 1;
};
