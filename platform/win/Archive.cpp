#include "platform/win/Archive.h"

#include "platform/win/FileIo.h"
#include "platform/win/WideText.h"

#include <cerrno>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
constexpr size_t kMaxClassName = 64;
constexpr size_t kTextChunk = 65536;

[[noreturn]] void ThrowIoError(const char* what)
{
    int error = errno;
    throw CArchiveException(CArchiveException::genericException,
                            std::string(what) + ": " + std::system_category().message(error), error);
}

std::string Quoted(const char* name)
{
    return std::string("'") + name + "'";
}

CArchiveException TooManyObjects()
{
    return CArchiveException(CArchiveException::badIndex, "too many objects in one archive");
}

CArchiveException WrongClass(const CRuntimeClass* found, const CRuntimeClass* requested)
{
    return CArchiveException(CArchiveException::badClass, "an object of class " + Quoted(found->m_lpszClassName) +
                                                              " where " + Quoted(requested->m_lpszClassName) +
                                                              " is expected");
}

} // namespace

CArchive::CArchive(int fd, UINT mode, UINT bufferSize)
    : m_fd(fd), m_mode(mode == load ? load : store), m_buffer(std::max<UINT>(bufferSize, 1))
{
}

void CArchive::CheckMode(UINT wanted) const
{
    if (m_closed)
        throw CArchiveException(CArchiveException::genericException, "used after Close");
    if (wanted == store && IsLoading())
        throw CArchiveException(CArchiveException::readOnly, "cannot write into an archive opened for loading");
    if (wanted == load && IsStoring())
        throw CArchiveException(CArchiveException::writeOnly, "cannot read from an archive opened for storing");
}

void CArchive::Close()
{
    if (m_closed)
        return;
    if (IsStoring())
        WriteBuffer();
    m_closed = true;
}

// --- bytes ------------------------------------------------------------------

void CArchive::FillBuffer()
{
    ssize_t n;
    do
        n = ::read(m_fd, m_buffer.data(), m_buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0)
        ThrowIoError("read error");
    m_pos = 0;
    m_end = static_cast<size_t>(n);
}

void CArchive::WriteBuffer()
{
    if (m_pos > 0 && !WriteAll(m_fd, m_buffer.data(), m_pos))
        ThrowIoError("write error");
    m_pos = 0;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckMode(load);
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_pos == m_end) {
            FillBuffer();
            if (m_end == 0)
                break;
        }
        size_t part = std::min<size_t>(count - done, m_end - m_pos);
        std::memcpy(out + done, m_buffer.data() + m_pos, part);
        m_pos += part;
        done += static_cast<UINT>(part);
    }
    return done;
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    if (Read(buffer, static_cast<UINT>(count)) != count)
        throw CArchiveException(CArchiveException::endOfFile, "the file ends early");
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckMode(store);
    const BYTE* in = static_cast<const BYTE*>(buffer);
    while (count > 0) {
        if (m_pos == m_buffer.size())
            WriteBuffer();
        size_t part = std::min<size_t>(count, m_buffer.size() - m_pos);
        std::memcpy(m_buffer.data() + m_pos, in, part);
        m_pos += part;
        in += part;
        count -= static_cast<UINT>(part);
    }
}

// --- texts and counts -------------------------------------------------------

CArchive& CArchive::operator<<(const std::string& text)
{
    size_t length = text.size();
    if (length < 0xFF) {
        *this << BYTE(length);
    } else if (length < 0xFFFE) {
        *this << BYTE(0xFF) << WORD(length);
    } else if (length < 0xFFFFFFFF) {
        *this << BYTE(0xFF) << WORD(0xFFFF) << DWORD(length);
    } else {
        throw CArchiveException(CArchiveException::genericException, "text too long for an archive");
    }
    Write(text.data(), static_cast<UINT>(length));
    return *this;
}

size_t CArchive::ReadTextLength(bool& wide)
{
    BYTE shortLength;
    *this >> shortLength;
    if (shortLength < 0xFF)
        return shortLength;
    WORD length;
    *this >> length;
    if (length == 0xFFFE) {
        wide = true;
        *this >> shortLength;
        if (shortLength < 0xFF)
            return shortLength;
        *this >> length;
    }
    if (length < 0xFFFF)
        return length;
    DWORD longLength;
    *this >> longLength;
    return longLength;
}

// Grows with the data actually read, so a damaged length cannot make it
// allocate what the file does not hold.
std::string CArchive::ReadBytes(size_t count)
{
    std::string bytes;
    while (bytes.size() < count) {
        size_t old = bytes.size();
        size_t part = std::min(count - old, kTextChunk);
        bytes.resize(old + part);
        ReadExact(bytes.data() + old, part);
    }
    return bytes;
}

CArchive& CArchive::operator>>(std::string& text)
{
    bool wide = false;
    size_t length = ReadTextLength(wide);
    if (!wide) {
        text = ReadBytes(length);
        return *this;
    }
    std::string bytes = ReadBytes(length * 2);
    WideString units(length, u'\0');
    for (size_t i = 0; i < length; ++i)
        units[i] = static_cast<WCHAR>(BYTE(bytes[2 * i]) | BYTE(bytes[2 * i + 1]) << 8);
    text = ToNarrowText(units);
    return *this;
}

void CArchive::WriteCount(DWORD_PTR count)
{
    if (count < 0xFFFF) {
        *this << WORD(count);
    } else if (count <= 0xFFFFFFFF) {
        *this << WORD(0xFFFF) << DWORD(count);
    } else {
        throw CArchiveException(CArchiveException::genericException, "count too large for an archive");
    }
}

DWORD_PTR CArchive::ReadCount()
{
    WORD count;
    *this >> count;
    if (count != 0xFFFF)
        return count;
    DWORD longCount;
    *this >> longCount;
    return longCount;
}

// --- objects ----------------------------------------------------------------

DWORD CArchive::NextMapIndex()
{
    if (m_mapCount >= kMaxMapCount)
        throw TooManyObjects();
    return m_mapCount++;
}

size_t CArchive::AddLoaded(const LoadEntry& entry)
{
    if (m_loaded.size() >= kMaxMapCount)
        throw TooManyObjects();
    m_loaded.push_back(entry);
    return m_loaded.size() - 1;
}

void CArchive::WriteReference(DWORD index, bool isClass)
{
    if (index < kBigObjectTag)
        *this << WORD(index | (isClass ? kClassTag : 0));
    else
        *this << kBigObjectTag << DWORD(index | (isClass ? kBigClassTag : 0));
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass)
{
    auto known = m_stored.find(runtimeClass);
    if (known != m_stored.end()) {
        WriteReference(known->second, true);
        return;
    }
    size_t length = std::strlen(runtimeClass->m_lpszClassName);
    if (length >= kMaxClassName)
        throw CArchiveException(CArchiveException::badClass,
                                "class name too long: " + Quoted(runtimeClass->m_lpszClassName));
    *this << kNewClassTag << runtimeClass->m_wSchema << WORD(length);
    Write(runtimeClass->m_lpszClassName, static_cast<UINT>(length));
    m_stored[runtimeClass] = NextMapIndex();
}

void CArchive::WriteObject(const CObject* object)
{
    CheckMode(store);
    if (!object) {
        *this << kNullTag;
        return;
    }
    auto known = m_stored.find(object);
    if (known != m_stored.end()) {
        WriteReference(known->second, false);
        return;
    }
    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    if (!runtimeClass->IsSerial())
        throw CArchiveException(CArchiveException::badClass,
                                "class " + Quoted(runtimeClass->m_lpszClassName) + " cannot be stored");
    WriteClass(runtimeClass);
    m_stored[object] = NextMapIndex();
    // Serialize is one function for both directions; storing only reads.
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::LoadNewClass()
{
    WORD schema, length;
    *this >> schema >> length;
    if (length >= kMaxClassName)
        throw CArchiveException(CArchiveException::badClass,
                                "class name of " + std::to_string(length) + " characters");
    std::string name = ReadBytes(length);
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
    if (!runtimeClass || !runtimeClass->IsSerial())
        throw CArchiveException(CArchiveException::badClass, "unknown class " + Quoted(name.c_str()));
    if (schema != runtimeClass->m_wSchema)
        throw CArchiveException(CArchiveException::badSchema,
                                "class " + Quoted(name.c_str()) + " has schema " + std::to_string(schema) +
                                    " in the file, " + std::to_string(runtimeClass->m_wSchema) + " expected");
    AddLoaded({runtimeClass, nullptr});
    return runtimeClass;
}

// The class of a new object, or null for a reference (null object included),
// whose index goes to objectTag.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, DWORD& objectTag)
{
    WORD wordTag;
    *this >> wordTag;
    DWORD tag;
    if (wordTag == kBigObjectTag)
        *this >> tag;
    else
        tag = DWORD(wordTag & kClassTag) << 16 | (wordTag & ~kClassTag);
    const CRuntimeClass* runtimeClass;
    if (wordTag == kNewClassTag) {
        runtimeClass = LoadNewClass();
    } else if (!(tag & kBigClassTag)) {
        objectTag = tag;
        return nullptr;
    } else {
        DWORD index = tag & ~kBigClassTag;
        if (index == 0 || index >= m_loaded.size() || !m_loaded[index].runtimeClass)
            throw CArchiveException(CArchiveException::badIndex,
                                    "reference to class " + std::to_string(index) + " that is not in the file");
        runtimeClass = m_loaded[index].runtimeClass;
    }
    if (requested && !runtimeClass->IsDerivedFrom(requested))
        throw WrongClass(runtimeClass, requested);
    return runtimeClass;
}

CObject* CArchive::ObjectByIndex(DWORD index, const CRuntimeClass* requested) const
{
    if (index == kNullTag)
        return nullptr;
    if (index >= m_loaded.size() || !m_loaded[index].object)
        throw CArchiveException(CArchiveException::badIndex,
                                "reference to object " + std::to_string(index) + " that is not in the file");
    CObject* object = m_loaded[index].object;
    if (requested && !object->IsKindOf(requested))
        throw WrongClass(object->GetRuntimeClass(), requested);
    return object;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    CheckMode(load);
    DWORD objectTag = 0;
    const CRuntimeClass* runtimeClass = ReadClass(requested, objectTag);
    if (!runtimeClass)
        return ObjectByIndex(objectTag, requested);
    std::unique_ptr<CObject> created(runtimeClass->CreateObject());
    size_t index = AddLoaded({nullptr, created.get()});
    CObject* object = created.release();
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loaded[index].object = nullptr;
        delete object;
        throw;
    }
    return object;
}
