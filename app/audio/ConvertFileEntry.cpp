/*
 * Turns the figures of an analysed audio stream into the display texts of one list row. The texts
 * are rounded for reading and are no source for later calculations.
 */
#include "app/audio/ConvertFileEntry.h"

#include "medialib/DSLibSourceMediaInfo.h"
#include "medialib/DSLibWaveFormatTags.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTime.h"

#include <cmath>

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
    // Integer division drops the fraction: 44100 gives "44 kHz" and 22050 gives "22 kHz".
    sampleRate = std::to_string(stream.samplesPerSec / 1000) + " kHz";
    // Bytes become bits first: 16000 bytes a second give "128 kBits/s".
    bitRate = std::to_string(stream.avgBytesPerSec * 8 / 1000) + " kBits/s";
}

