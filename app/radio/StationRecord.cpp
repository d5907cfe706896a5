/*
 * Converts a station's values from and to the numbered entries of a station file, where each value
 * is text, and deletes the player with its station.
 */
#include "app/radio/StationRecord.h"

#include "app/radio/PlsFile.h"
#include "app/radio/StationPlayer.h"
#include "vrx/VRXTextLines.h"

namespace {

LONG NumberOrZero(const std::string& text)
{
    LONG value = 0;
    return ParseInt32(text, value) ? value : 0;
}

// A mask is written unsigned; a signed form is read as well.
DWORD MaskOrZero(const std::string& text)
{
    // Ten characters are enough for 4294967295 and keep the sum far from overflow. The unsigned
    // path is needed for bit 31: "2147483648" does not fit a LONG.
    if (!text.empty() && text[0] != '-' && text.size() <= 10) {
        unsigned long long value = 0;
        size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (i > 0 && value <= 0xFFFFFFFFull)
            return static_cast<DWORD>(value);
    }
    // Takes the signed form: "-2147483648" becomes 0x80000000, the same mask as "2147483648".
    return static_cast<DWORD>(NumberOrZero(text));
}

} // namespace

// Every field is overwritten, so the defaults of StationValues do not survive: an overlap text
// that is no number gives 0, not 10.
StationValues StationValuesFromEntry(const CPlsFile& file, int i)
{
    auto field = [&](CPlsFile::Field k) { return file.GetEntryField(i, k); };
    StationValues v;
    v.url = field(CPlsFile::File);
    v.title = field(CPlsFile::Title);
    v.type = field(CPlsFile::Type);
    v.bitrate = field(CPlsFile::Bitrate);
    v.genre = field(CPlsFile::Genre);
    v.titleFormat = field(CPlsFile::TitleFormat);
    v.blackList = field(CPlsFile::BlackList);
    v.offset = NumberOrZero(field(CPlsFile::Offset));
    v.overlap = NumberOrZero(field(CPlsFile::Overlap));
    v.favorites = MaskOrZero(field(CPlsFile::Favorites));
    v.rating = NumberOrZero(field(CPlsFile::Rating));
    v.splitSize = NumberOrZero(field(CPlsFile::SplitSize));
    v.splitMode = NumberOrZero(field(CPlsFile::SplitMode));
    return v;
}

void StationValuesToEntry(const StationValues& v, CPlsFile& file, int i)
{
    // The favourites are a DWORD and so come out unsigned, the form MaskOrZero reads first.
    const std::pair<CPlsFile::Field, std::string> fields[] = {
        {CPlsFile::File, v.url},
        {CPlsFile::Title, v.title},
        {CPlsFile::Type, v.type},
        {CPlsFile::Genre, v.genre},
        {CPlsFile::TitleFormat, v.titleFormat},
        {CPlsFile::SplitSize, std::to_string(v.splitSize)},
        {CPlsFile::SplitMode, std::to_string(v.splitMode)},
        {CPlsFile::Bitrate, v.bitrate},
        {CPlsFile::Offset, std::to_string(v.offset)},
        {CPlsFile::Overlap, std::to_string(v.overlap)},
        {CPlsFile::Rating, std::to_string(v.rating)},
        {CPlsFile::Favorites, std::to_string(v.favorites)},
        {CPlsFile::BlackList, v.blackList},
    };
    for (const auto& [k, text] : fields)
        file.SetEntryField(i, k, text);
}

StationRecord::~StationRecord()
{
    // The player's destructor writes to this station's player and status text, so it must run
    // here, while the members still exist. A null player is fine.
    delete player;
}
