// A DVD-Video disc opened through libdvdread (a folder, an ISO image or a
// device node): its titles with their chapters, cells, durations, audio and
// sub-picture streams, and whether its title data is scrambled (no
// decryption here). CDvdDisc::Cells reads a span of cells as one byte stream.
#pragma once

#include "platform/dshow/ByteSource.h"
#include "platform/filters/DiscSourceInterfaces.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct dvd_reader_s;
struct dvd_file_s;

class CDvdDisc {
public:
    static constexpr LONG kSectorBytes = 2048;

    struct Cell {
        uint32_t first; // sectors of the title set's title VOBs, inclusive
        uint32_t last;
    };
    struct Chapter {
        std::vector<Cell> cells;
        REFERENCE_TIME duration;
    };
    struct AudioStream {
        LONG streamId; // 0x80.. AC-3, 0x88.. DTS, 0xA0.. LPCM, 0xC0.. MPEG audio
        LONG format;   // a DiscAudioFormat
        LONG channels;
        LONG sampleRate;
        LONG bits;
        std::string language;
    };
    struct SubpictureStream {
        LONG streamId; // 0x20..
        std::string language;
    };
    struct Title {
        int titleSet;
        std::vector<Chapter> chapters;
        REFERENCE_TIME duration;
        std::vector<AudioStream> audio;
        std::vector<SubpictureStream> subpictures;
    };

    CDvdDisc() = default;
    CDvdDisc(const CDvdDisc&) = delete;
    CDvdDisc& operator=(const CDvdDisc&) = delete;
    ~CDvdDisc();

    // The root, its VIDEO_TS folder or any IFO in it (names without regard
    // to case), an ISO image or a device node. VFW_E_INVALID_FILE_FORMAT
    // when no video manager is there.
    HRESULT Open(const std::string& path);
    const std::vector<Title>& Titles() const { return m_titles; }
    bool Scrambled() const { return m_scrambled; }

    // The cells of one title set as one byte stream; null when its title
    // VOBs cannot be opened.
    std::shared_ptr<CByteSource> Cells(int titleSet, std::vector<Cell> cells);

private:
    void Close();
    HRESULT ReadTitleSet(int titleSet, const std::vector<std::pair<int, int>>& titles);
    bool CheckScrambled();

    dvd_reader_s* m_dvd = nullptr;
    std::vector<Title> m_titles;
    bool m_scrambled = false;
};
