/*
 * Opens a DVD-Video structure through libdvdread, turns its IFO tables into plain title records
 * and serves ranges of cells as bytes. Open reduces the path to the disc root, lists the titles
 * from the video manager, has ReadTitleSet fill them one title set at a time and finally samples
 * sectors for scrambling marks. A failed Open leaves the object closed and without titles. The
 * streams from Cells read through the reader held in m_dvd, so the disc has to stay open while
 * they are in use.
 */
#include "platform/filters/DvdDisc.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/win/WinErrors.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <strings.h>
#include <sys/stat.h>

namespace {

void Quiet(void*, dvd_logger_level_t, const char*, va_list) {}
const dvd_logger_cb kQuietLogger = {&Quiet};

// The length test comes first, so the pointer cannot start before the text; a text shorter than
// the suffix is no match.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    std::size_t n = std::strlen(suffix);
    return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The result is never empty: "a" gives "." and "/a" gives "/".
std::string Parent(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The folder or image libdvdread opens for the path.
std::string DiscRoot(std::string path)
{
    // Trailing slashes go first, or "VIDEO_TS/" would miss the suffix test below; a lone "/"
    // stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat info;
    // The two steps chain: /d/VIDEO_TS/VTS_01_0.IFO becomes /d/VIDEO_TS here and /d below. A
    // folder whose name ends in .ifo is left alone.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && EndsWithNoCase(path, ".ifo"))
        path = Parent(path);
    if (EndsWithNoCase(path, "/video_ts") || ::strcasecmp(path.c_str(), "video_ts") == 0)
        path = Parent(path);
    return path;
}

// Packed decimal, one digit in each half byte: 0x59 gives 5 * 10 + 9 = 59.
int Bcd(uint8_t value)
{
    return (value >> 4) * 10 + (value & 0x0F);
}

// The top two bits of frame_u hold the frame rate code, the low six the frame count in BCD. For
// 0:01:02 with frame_u 0x52 the code is 1 (25 frames a second) and the count 12, so the result is
// 62 + 12/25 = 62.48 seconds.
REFERENCE_TIME TimeOf(const dvd_time_t& t)
{
    int rate = ((t.frame_u & 0xC0) >> 6) == 1 ? 25 : 30;
    LONGLONG seconds = Bcd(t.hour) * 3600LL + Bcd(t.minute) * 60 + Bcd(t.second);
    return seconds * kUnitsPerSecond + Bcd(t.frame_u & 0x3F) * kUnitsPerSecond / rate;
}

// Two letters, high byte first: 0x656E gives "en". Zero means no language and gives an empty text.
std::string Language(uint16_t code)
{
    char text[3] = {char(code >> 8), char(code & 0xFF), 0};
    return code ? std::string(text) : std::string();
}

// First stream id of a format; ReadTitleSet adds a stream number of 0 to 7, which keeps AC-3 (0x80
// to 0x87) and DTS (0x88 to 0x8F) apart.
LONG AudioBase(int format)
{
    switch (format) {
    case kDiscAudioAc3: return 0x80;
    case kDiscAudioDts: return 0x88;
    case kDiscAudioPcm: return 0xA0;
    default: return 0xC0;
    }
}

// The cells of one program (chapter) of a program chain, angle blocks by
// their first angle only.
CDvdDisc::Chapter ChapterOf(const pgc_t* pgc, int program)
{
    // A bad chain or program number gives this empty chapter, which the caller still lists, so
    // later chapters keep their numbers.
    CDvdDisc::Chapter chapter{{}, 0};
    if (!pgc || program < 1 || program > pgc->nr_of_programs || !pgc->program_map || !pgc->cell_playback)
        return chapter;
    // The map gives the first cell of a program, counted from 1. With 9 cells and the map 1, 4, 8,
    // program 2 covers cells 4 to 7 and program 3 cells 8 and 9.
    int first = pgc->program_map[program - 1];
    int end = program < pgc->nr_of_programs ? pgc->program_map[program] : pgc->nr_of_cells + 1;
    for (int c = first; c < end && c <= pgc->nr_of_cells; ++c) {
        const cell_playback_t& cell = pgc->cell_playback[c - 1];
        if (cell.block_type == 1 && cell.block_mode > 1)
            continue; // another angle
        chapter.cells.push_back({cell.first_sector, cell.last_sector});
        chapter.duration += TimeOf(cell.playback_time);
    }
    return chapter;
}

// The title set's title VOBs read as the sectors of a list of cells.
class CCellBytes : public CByteSource {
public:
    CCellBytes(dvd_file_t* file, std::vector<CDvdDisc::Cell> cells) : m_file(file), m_cells(std::move(cells))
    {
        // Records the byte offset at which a cell starts. Bounds are inclusive: cells 10..12 and
        // 50..50 start at 0 and 6144, with 8192 bytes in all.
        for (const CDvdDisc::Cell& cell : m_cells) {
            m_starts.push_back(m_size);
            m_size += LONGLONG(cell.last - cell.first + 1) * CDvdDisc::kSectorBytes;
        }
    }
    ~CCellBytes() override { DVDCloseFile(m_file); }

    LONGLONG Size() override { return m_size; }
    // The range has to lie within 0 and Size(). The lock covers the file handle and the one-sector
    // buffer, which all callers share.
    HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (length > 0) {
            // The last start not beyond the position marks its cell. With starts 0 and 6144,
            // position 7000 falls in the second cell at offset 856.
            auto at = std::upper_bound(m_starts.begin(), m_starts.end(), position) - 1;
            const CDvdDisc::Cell& cell = m_cells[std::size_t(at - m_starts.begin())];
            LONGLONG offset = position - *at;
            uint32_t sector = cell.first + uint32_t(offset / CDvdDisc::kSectorBytes);
            LONG skip = LONG(offset % CDvdDisc::kSectorBytes);
            // Small reads in a row within one sector are served from the buffer with a single disc
            // read.
            if (sector != m_bufferSector) {
                if (DVDReadBlocks(m_file, int(sector), 1, m_buffer) != 1)
                    return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
                m_bufferSector = sector;
            }
            // One pass stays inside one sector; the next looks the cell up again and so crosses
            // cell borders.
            LONG n = std::min<LONG>(length, CDvdDisc::kSectorBytes - skip);
            std::memcpy(buffer, m_buffer + skip, std::size_t(n));
            buffer += n;
            position += n;
            length -= n;
        }
        return S_OK;
    }

private:
    dvd_file_t* m_file;
    std::vector<CDvdDisc::Cell> m_cells;
    std::vector<LONGLONG> m_starts;
    LONGLONG m_size = 0;
    std::mutex m_mutex;
    // Stands for no sector loaded, so the first read goes to the disc.
    uint32_t m_bufferSector = UINT32_MAX;
    BYTE m_buffer[CDvdDisc::kSectorBytes];
};

// Whether the PES packets of a pack carry a scrambling mark (the sector
// of an encrypted disc that was not decrypted).
bool PackScrambled(const BYTE* pack)
{
    if (std::memcmp(pack, "\0\0\1\xBA", 4) != 0)
        return false;
    // An MPEG-2 pack header takes 14 bytes plus the stuffing counted in the low three bits of its
    // last byte.
    std::size_t at = 14 + (pack[13] & 7);
    while (at + 7 <= CDvdDisc::kSectorBytes && std::memcmp(pack + at, "\0\0\1", 3) == 0) {
        BYTE id = pack[at + 3];
        // System headers, padding and private stream 2 have no PES flags, so their byte 6 is
        // skipped. Elsewhere the top bits 10 mark an MPEG-2 PES header, and 0x30 covers its
        // scrambling control.
        if (id != 0xBB && id != 0xBE && id != 0xBF && (pack[at + 6] & 0xC0) == 0x80 && (pack[at + 6] & 0x30))
            return true;
        // The length counts from after its own field: a first packet of length 2028 at offset 14
        // ends at 2048, which ends the loop.
        at += 6 + std::size_t(pack[at + 4] << 8 | pack[at + 5]);
    }
    return false;
}

} // namespace

CDvdDisc::~CDvdDisc()
{
    Close();
}

void CDvdDisc::Close()
{
    if (m_dvd)
        DVDClose(m_dvd);
    m_dvd = nullptr;
    m_titles.clear();
    m_scrambled = false;
}

HRESULT CDvdDisc::Open(const std::string& path)
{
    Close();
    std::string root = DiscRoot(path);
    struct stat info;
    // Checked before libdvdread is asked, so that a missing path is told apart from a path that
    // holds no DVD.
    if (::stat(root.c_str(), &info) != 0)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    m_dvd = DVDOpen2(nullptr, &kQuietLogger, root.c_str());
    ifo_handle_t* vmg = m_dvd ? ifoOpen(m_dvd, 0) : nullptr;
    if (!vmg || !vmg->tt_srpt) {
        if (vmg)
            ifoClose(vmg);
        Close();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    // Titles by title set, each as (title index, title number in the set).
    std::map<int, std::vector<std::pair<int, int>>> sets;
    // A title keeps its place in the disc's title table, whatever order the title sets are read
    // in.
    m_titles.resize(vmg->tt_srpt->nr_of_srpts);
    for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
        const title_info_t& title = vmg->tt_srpt->title[t];
        m_titles[std::size_t(t)].titleSet = title.title_set_nr;
        // Grouping lets the IFO of a set be opened once for all its titles. If titles 0 and 2 are
        // the first and second of set 1, its list is (0, 1), (2, 2).
        sets[title.title_set_nr].push_back({t, title.vts_ttn});
    }
    ifoClose(vmg);
    for (auto& [titleSet, titles] : sets) {
        HRESULT hr = ReadTitleSet(titleSet, titles);
        if (FAILED(hr)) {
            Close();
            return hr;
        }
    }
    // Runs last because it needs the cells that ReadTitleSet filled in.
    m_scrambled = CheckScrambled();
    return S_OK;
}

HRESULT CDvdDisc::ReadTitleSet(int titleSet, const std::vector<std::pair<int, int>>& titles)
{
    ifo_handle_t* vts = ifoOpen(m_dvd, titleSet);
    if (!vts || !vts->vtsi_mat || !vts->vts_ptt_srpt || !vts->vts_pgcit) {
        if (vts)
            ifoClose(vts);
        return VFW_E_INVALID_FILE_FORMAT;
    }
    const vtsi_mat_t* mat = vts->vtsi_mat;
    for (auto [index, ttn] : titles) {
        Title& title = m_titles[std::size_t(index)];
        title.duration = 0;
        // The title stays listed with no chapters and no duration, so the indexes of the others
        // hold.
        if (ttn < 1 || ttn > vts->vts_ptt_srpt->nr_of_srpts)
            continue;
        const ttu_t& parts = vts->vts_ptt_srpt->title[ttn - 1];
        const pgc_t* firstPgc = nullptr;
        for (int p = 0; p < parts.nr_of_ptts; ++p) {
            // A chapter names a program chain and a program in it. A chain number out of range
            // becomes null, which ChapterOf answers with an empty chapter.
            int pgcn = parts.ptt[p].pgcn;
            const pgc_t* pgc = pgcn >= 1 && pgcn <= vts->vts_pgcit->nr_of_pgci_srp
                                   ? vts->vts_pgcit->pgci_srp[pgcn - 1].pgc
                                   : nullptr;
            // The stream controls below are taken from the first usable chain of the title.
            if (!firstPgc)
                firstPgc = pgc;
            title.chapters.push_back(ChapterOf(pgc, parts.ptt[p].pgn));
            title.duration += title.chapters.back().duration;
        }
        for (int a = 0; firstPgc && a < std::min<int>(mat->nr_of_vts_audio_streams, 8); ++a) {
            // Bit 15 marks the stream as present, bits 8 to 10 hold its number: 0x8100 on AC-3
            // gives stream id 0x81.
            if (!(firstPgc->audio_control[a] & 0x8000))
                continue;
            const audio_attr_t& attr = mat->vts_audio_attr[a];
            int number = (firstPgc->audio_control[a] >> 8) & 7;
            static const LONG kBits[] = {16, 20, 24, 0};
            title.audio.push_back({AudioBase(attr.audio_format) + number, LONG(attr.audio_format),
                                   LONG(attr.channels) + 1, attr.sample_frequency ? 96000 : 48000,
                                   attr.audio_format == kDiscAudioPcm ? kBits[attr.quantization] : 16,
                                   Language(attr.lang_code)});
        }
        for (int s = 0; firstPgc && s < std::min<int>(mat->nr_of_vts_subp_streams, 32); ++s) {
            // Bit 31 marks presence, bits 24 to 28 the number: 0x81000000 gives stream id 0x21.
            if (!(firstPgc->subp_control[s] & 0x80000000))
                continue;
            LONG number = LONG((firstPgc->subp_control[s] >> 24) & 0x1F);
            title.subpictures.push_back({0x20 + number, Language(mat->vts_subp_attr[s].lang_code)});
        }
    }
    ifoClose(vts);
    return S_OK;
}

bool CDvdDisc::CheckScrambled()
{
    // The first title that has cells and whose VOBs open decides for the whole disc.
    for (const Title& title : m_titles) {
        if (title.chapters.empty() || title.chapters.front().cells.empty())
            continue;
        dvd_file_t* file = DVDOpenFile(m_dvd, title.titleSet, DVD_READ_TITLE_VOBS);
        if (!file)
            continue;
        // The first packs of a cell hold navigation data, never scrambled.
        constexpr int kPacks = 16;
        std::vector<BYTE> packs(std::size_t(kPacks) * kSectorBytes);
        int read = DVDReadBlocks(file, int(title.chapters.front().cells.front().first), kPacks, packs.data());
        DVDCloseFile(file);
        for (int i = 0; i < read; ++i)
            if (PackScrambled(packs.data() + std::size_t(i) * kSectorBytes))
                return true;
        return false;
    }
    return false;
}

std::shared_ptr<CByteSource> CDvdDisc::Cells(int titleSet, std::vector<Cell> cells)
{
    // CCellBytes finds its cell by stepping back from a search result, so it needs at least one.
    if (!m_dvd || cells.empty())
        return nullptr;
    dvd_file_t* file = DVDOpenFile(m_dvd, titleSet, DVD_READ_TITLE_VOBS);
    // The stream takes over the file handle and closes it in its destructor.
    return file ? std::make_shared<CCellBytes>(file, std::move(cells)) : nullptr;
}
