#include "app/audio/ConvertFileEntry.h"

#include "medialib/DSLibSourceMediaInfo.h"
#include "medialib/DSLibWaveFormatTags.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTime.h"

#include <cmath>
#include <cstring>
#include <fstream>

std::string ChannelsText(int channels)
{
    std::string text = std::to_string(channels);
    if (channels == 1 || channels == 2)
        text += " (" + LoadStringResource(channels == 1 ? 2019 : 2020) + ")";
    return text;
}

void ConvertFileEntry::DescribeStream(const AudioStreamInfo& stream)
{
    type = GetWaveFormatTagName(stream.formatTag, kWaveFormatTagRows);
    std::string duration;
    const auto units = static_cast<LONGLONG>(std::llround(stream.duration * CVRXTime::kUnitsPerSecond));
    CVRXTime::FormatDurationString(duration, CVRXTime(units), CVRXTime::DurSeconds | CVRXTime::DurHoursMinutes);
    length = duration;
    channels = ChannelsText(stream.channels);
    sampleRate = std::to_string(stream.samplesPerSec / 1000) + " kHz";
    bitRate = std::to_string(stream.avgBytesPerSec * 8 / 1000) + " kBits/s";
}

void ConvertFileEntry::ReadTagTail()
{
    tagTail.fill(0);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() < static_cast<std::streamoff>(tagTail.size()))
        return;
    in.seekg(-static_cast<std::streamoff>(tagTail.size()), std::ios::end);
    std::array<std::uint8_t, 128> read{};
    if (in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(read.size())))
        tagTail = read;
}

bool ConvertFileEntry::HasId3v1Tag() const
{
    return std::memcmp(tagTail.data(), "TAG", 3) == 0;
}

bool ConvertFileEntry::AppendTagTail(const std::string& destination) const
{
    std::ofstream out(destination, std::ios::binary | std::ios::in | std::ios::ate);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(tagTail.data()), static_cast<std::streamsize>(tagTail.size()));
    return static_cast<bool>(out.flush());
}
