/*
 * Keeps the track filter in memory, stores it in a small versioned binary file and passes it on to
 * a radio. The constructor clears leftover temporary files and reads; the destructor saves. Encode
 * and Decode mirror each other field by field, so a change to one needs the same change in the
 * other. A file that exists but cannot be read sets m_keepFile, which stops the destructor from
 * overwriting it until Replace brings in a new filter.
 */
#include "app/radio/RadioFilterList.h"

#include "app/radio/RadioStrings.h"
#include "app/radio/StationRadio.h"
#include "app/radio/StationText.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXFileTool.h"
#include "vrx/VRXTrace.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr DWORD kVersion = 1;
// An entry takes at least excludes, tag and a one-byte text length.
constexpr size_t kSmallestEntry = 9;

void PutDword(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void PutWord(std::vector<BYTE>& out, WORD value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

void PutText(std::vector<BYTE>& out, const std::string& text)
{
    // The length takes one byte up to 254, two more after an 0xFF up to 65533, and four more after
    // 0xFFFF beyond that. A text of 300 bytes starts with FF 2C 01. The value 0xFFFE is never
    // written as a two-byte length, since the reader refuses it.
    if (text.size() < 0xFF) {
        out.push_back(static_cast<BYTE>(text.size()));
    } else if (text.size() < 0xFFFE) {
        out.push_back(0xFF);
        PutWord(out, static_cast<WORD>(text.size()));
    } else {
        out.push_back(0xFF);
        PutWord(out, 0xFFFF);
        PutDword(out, static_cast<DWORD>(text.size()));
    }
    out.insert(out.end(), text.begin(), text.end());
}

// Reads little-endian values; every read checks the bytes left.
class ByteReader {
public:
    explicit ByteReader(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
    size_t Left() const { return m_bytes.size() - m_pos; }
    bool Get(DWORD& value, size_t width)
    {
        // m_pos moves only after this check, so it stays within the bytes and Left cannot wrap
        // below zero. width is 4 at most, the size of a DWORD.
        if (Left() < width)
            return false;
        value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<DWORD>(m_bytes[m_pos++]) << (8 * i);
        return true;
    }
    bool Text(std::string& text)
    {
        DWORD length = 0;
        if (!Get(length, 1))
            return false;
        if (length == 0xFF && !Get(length, 2))
            return false;
        // 0xFFFE marks a wide text, which this file never holds.
        if (length == 0xFFFE || (length == 0xFFFF && !Get(length, 4)) || Left() < length)
            return false;
        text.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                    m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + length));
        m_pos += length;
        return true;
    }

private:
    const std::vector<BYTE>& m_bytes;
    size_t m_pos = 0;
};

} // namespace

RadioFilterList::RadioFilterList() : RadioFilterList(GetDataFilePath("Filter.wrf", TRUE)) {}

RadioFilterList::RadioFilterList(const std::string& path) : m_path(path)
{
    // One instance of the program: a temporary file beside the filter file
    // was left by a save that was cut short.
    CAtomicFile::RemoveLeftovers(m_path);
    Read();
}

RadioFilterList::~RadioFilterList()
{
    if (!m_keepFile)
        Save();
    m_entries.clear();
}

void RadioFilterList::Read()
{
    // A file that does not exist is no error: m_keepFile is not set here, so the destructor can
    // create one.
    if (!PathExists(m_path))
        return;
    // Anything but a regular file (a FIFO) is refused at once, never waited on.
    const int fd = OpenRegularFile(m_path, O_RDONLY);
    std::string text;
    const bool read = fd >= 0 && ReadAll(fd, text);
    if (fd >= 0)
        ::close(fd);
    if (read && Decode(std::vector<BYTE>(text.begin(), text.end()), m_entries, m_enabled))
        return;
    theTrace.Trace(0xFFFFFFFF, "RadioFilterList: '%s' cannot be read; it is kept until a filter is saved\n",
                   m_path.c_str());
    m_entries.clear();
    m_enabled = false;
    m_keepFile = true;
}

void RadioFilterList::Replace(std::vector<RadioFilterEntry> entries, bool enabled)
{
    m_entries = std::move(entries);
    m_enabled = enabled;
    // The new entries are to take the place of whatever the file holds, so saving is allowed
    // again.
    m_keepFile = false;
}

std::vector<BYTE> RadioFilterList::Encode(const std::vector<RadioFilterEntry>& entries, bool enabled)
{
    std::vector<BYTE> out;
    PutDword(out, kVersion);
    PutDword(out, enabled ? 1 : 0);
    PutDword(out, static_cast<DWORD>(entries.size()));
    for (const RadioFilterEntry& entry : entries) {
        PutDword(out, static_cast<DWORD>(entry.excludes));
        PutDword(out, static_cast<DWORD>(entry.tag));
        PutText(out, entry.text);
    }
    return out;
}

bool RadioFilterList::Decode(const std::vector<BYTE>& bytes, std::vector<RadioFilterEntry>& entries, bool& enabled)
{
    ByteReader reader(bytes);
    DWORD version = 0, flag = 0, count = 0;
    // The count is checked against the bytes left before anything is allocated: with 20 bytes
    // left, 20 / 9 allows two entries, so a damaged count cannot ask for a huge vector.
    if (!reader.Get(version, 4) || version != kVersion || !reader.Get(flag, 4) || !reader.Get(count, 4) ||
        count > reader.Left() / kSmallestEntry)
        return false;
    std::vector<RadioFilterEntry> read(count);
    for (RadioFilterEntry& entry : read) {
        DWORD excludes = 0, tag = 0;
        if (!reader.Get(excludes, 4) || !reader.Get(tag, 4) || !reader.Text(entry.text))
            return false;
        entry.text = CleanStationText(entry.text);
        entry.excludes = static_cast<LONG>(excludes);
        entry.tag = static_cast<LONG>(tag);
    }
    // The caller's values change only after every entry was read; a failure halfway leaves them
    // alone.
    entries = std::move(read);
    enabled = flag != 0;
    return true;
}

HRESULT RadioFilterList::Save() const
{
    std::vector<BYTE> bytes = Encode(m_entries, m_enabled);
    if (FileHolds(m_path, bytes.data(), bytes.size()))
        return S_OK;
    CAtomicFile file;
    HRESULT hr = file.Open(m_path);
    // Each step runs only if the one before succeeded, so a failed write is not committed and the
    // first error is the one returned.
    if (SUCCEEDED(hr) && !file.Write(bytes.data(), bytes.size()))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = file.Commit();
    if (FAILED(hr))
        theTrace.Trace(0xFFFFFFFF, "RadioFilterList: '%s' cannot be written (0x%x)\n", m_path.c_str(),
                       static_cast<unsigned>(hr));
    return hr;
}

std::string RadioFilterList::TagName(LONG tag)
{
    // Tag 1 has its own name; any other value is named like 0. Apply makes the same split.
    return LoadModuleString(tag == 1 ? 2090 : 2233);
}

std::string RadioFilterList::RelationName(LONG excludes)
{
    return LoadModuleString(excludes ? 2272 : 2271);
}

std::string RadioFilterList::GetDescription() const
{
    if (m_entries.empty() || !m_enabled)
        return LoadModuleString(IDS_SCHEDULE_OFF);
    std::string text;
    for (const RadioFilterEntry& entry : m_entries) {
        if (!text.empty())
            text += " ; ";
        text += TagName(entry.tag) + " " + RelationName(entry.excludes) + " '" + entry.text + "'";
    }
    return text;
}

void RadioFilterList::Apply(IStationRadio* radio) const
{
    if (!radio)
        return;
    // A switched-off filter still reaches the radio, as one entry with an empty text; the stored
    // entries are not sent.
    if (!m_enabled) {
        radio->AddTrackFilterEntry(0, "", 1);
        return;
    }
    // The tag goes over as a character, '2' for tag 1 and '1' otherwise, and excludes is reduced
    // to 0 or 1. When the filter is on but has no entries, nothing is sent.
    for (const RadioFilterEntry& entry : m_entries)
        radio->AddTrackFilterEntry(entry.tag == 1 ? '2' : '1', entry.text.c_str(), entry.excludes ? 1 : 0);
}
