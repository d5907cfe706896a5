/*
 * Turns an output format and a slider position into encoder settings, and words those settings for
 * display. RipSettingsOf first clamps the position to the format's slider range, because QualityOf
 * uses it directly as a table index. The set of MP3 encoders affects only the MP3 formats: whether
 * they are offered, how far the slider goes and which quality position 1 gives. The last functions
 * supply file extensions and clock texts.
 */
#include "app/rip/RipFormat.h"

#include "platform/filters/AudioWriterInterfaces.h"
#include "platform/win/StringTable.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

struct Quality {
    int channels;
    int sampleRate;
    // Zero for WAV, whose quality text shows only the sample rate.
    int bitRate;
};

// Constant formats by slider position (MP3, OGG, WMA).
constexpr std::array<Quality, 5> kMp3 = {{{1, 8000, 8}, {2, 32000, 96}, {2, 44100, 128}, {2, 44100, 192}, {2, 48000, 256}}};
constexpr Quality kMp3BasicRadio = {2, 22050, 56};
constexpr std::array<Quality, 5> kOgg = {{{1, 8000, 8}, {2, 32000, 64}, {2, 44100, 96}, {2, 44100, 160}, {2, 48000, 224}}};
constexpr std::array<Quality, 5> kWma = {{{1, 8000, 8}, {2, 32000, 32}, {2, 44100, 64}, {2, 44100, 96}, {2, 48000, 192}}};
constexpr Quality kWmaVariableRadio = {2, 44100, 32};
constexpr std::array<Quality, 2> kWav = {{{2, 44100, 0}, {2, 48000, 0}}};

constexpr UINT kQualityTexts[] = {2432, 2433, 2434, 2435, 2436};
constexpr UINT kVbrPrefix = 139;

bool IsVariable(int format)
{
    return format == kRipMp3Variable || format == kRipOggVariable || format == kRipWmaVariable;
}

Quality QualityOf(int format, int q, const RipMp3Encoders& encoders)
{
    switch (format) {
    case kRipMp3:
    case kRipMp3Variable:
        // With the basic encoder, position 1 gives 22050 Hz at 56 instead of 32000 Hz at 96. The
        // flag is tested alone, so a set that also holds a better encoder takes this entry unless
        // BestOnly has cleared it.
        return q == 1 && encoders.basicAcm ? kMp3BasicRadio : kMp3[static_cast<std::size_t>(q)];
    case kRipOgg:
    case kRipOggVariable:
        return kOgg[static_cast<std::size_t>(q)];
    case kRipWmaVariable:
        // Position 1 keeps the bit rate of 32 but at 44100 Hz instead of 32000; the other
        // positions share the constant table.
        if (q == 1)
            return kWmaVariableRadio;
        [[fallthrough]];
    case kRipWma:
        return kWma[static_cast<std::size_t>(q)];
    default:
        return kWav[static_cast<std::size_t>(std::min(q, 1))];
    }
}

GUID FormatGuid(int format)
{
    // The comparisons rely on the format constants being numbered in the order MP3, OGG, WMA, WAV.
    // A constant added out of that order would get another family's GUID.
    if (format <= kRipMp3Variable)
        return kOutputFormatMp3;
    if (format <= kRipOggVariable)
        return kOutputFormatOgg;
    return format <= kRipWmaVariable ? kOutputFormatWma : kOutputFormatWav;
}

template <typename... Args>
std::string Format(const std::string& pattern, Args... args)
{
    // Longer texts are cut at 255 characters. The pattern's placeholders must match the arguments
    // in type and order, also where it comes from the string table.
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), pattern.c_str(), args...);
    return buffer;
}

} // namespace

RipMp3Encoders RipMp3Encoders::BestOnly() const
{
    // The order of preference is lame, then professional, then basic: a set with all three keeps
    // only lame.
    RipMp3Encoders best = *this;
    if (best.lame)
        best.basicAcm = best.professionalAcm = false;
    if (best.professionalAcm)
        best.basicAcm = false;
    return best;
}

std::vector<std::pair<int, UINT>> RipFormatEntries(const RipMp3Encoders& encoders)
{
    std::vector<std::pair<int, UINT>> entries;
    // Constant MP3 needs any one encoder, variable MP3 needs lame, and the remaining formats are
    // listed regardless.
    if (encoders.Any())
        entries.emplace_back(kRipMp3, 2427);
    if (encoders.lame)
        entries.emplace_back(kRipMp3Variable, 2411);
    for (std::pair<int, UINT> e : {std::pair<int, UINT>{kRipOgg, 2412}, {kRipOggVariable, 2413}, {kRipWma, 2414},
                                   {kRipWmaVariable, 2415}, {kRipWav, 2416}})
        entries.push_back(e);
    return entries;
}

RipSliderRange RipSliderRangeOf(int format, const RipMp3Encoders& encoders)
{
    if ((format == kRipMp3 || format == kRipMp3Variable) && !encoders.lame && !encoders.professionalAcm &&
        encoders.basicAcm)
        return {0, 1};
    // Starting at 1 keeps the variable form off position 0, which RipSettingsOf treats as
    // constant.
    if (format == kRipWmaVariable)
        return {1, 4};
    if (format == kRipWav)
        return {0, 1};
    return {0, 4};
}

int RipDefaultQuality(int format)
{
    // The encoders are not considered here: with the basic one alone, the 3 for MP3 is outside the
    // range 0 to 1 until RipClampQuality makes it 1.
    return format == kRipWav ? 0 : 3;
}

int RipClampQuality(int format, int quality, const RipMp3Encoders& encoders)
{
    const RipSliderRange range = RipSliderRangeOf(format, encoders);
    return std::clamp(quality, range.low, range.high);
}

RipOutputSettings RipSettingsOf(int format, int position, const RipMp3Encoders& encoders)
{
    const int q = RipClampQuality(format, position, encoders);
    const Quality quality = QualityOf(format, q, encoders);
    RipOutputSettings settings;
    settings.channels = quality.channels;
    settings.sampleRate = quality.sampleRate;
    settings.bitRate = quality.bitRate;
    // Position 0 of a variable format is encoded at a constant rate. Above it the quality rises by
    // 200 a step, from 400 at position 1 to 1000 at position 4.
    settings.vbr = IsVariable(format) && q > 0;
    settings.vbrQuality = settings.vbr ? (q + 1) * 200 : 0;
    settings.format = FormatGuid(format);
    return settings;
}

std::string RipQualityText(int format, int position, const RipOutputSettings& settings)
{
    // Whole kHz only: 44100 shows as 44 and 22050 as 22.
    const int kHz = settings.sampleRate / 1000;
    if (format == kRipWav)
        return Format(LoadStringResource(position == 0 ? 2429 : 2431), kHz);
    const std::string prefix = settings.vbr ? LoadStringResource(kVbrPrefix) : std::string();
    // The position arrives here unclamped, so it is limited before it indexes the texts.
    const UINT text = kQualityTexts[std::clamp(position, 0, 4)];
    return Format(LoadStringResource(text), prefix.c_str(), settings.bitRate, kHz);
}

const char* RipExtensionOf(const GUID& format)
{
    if (format == kOutputFormatMp3)
        return ".mp3";
    if (format == kOutputFormatOgg)
        return ".ogg";
    return format == kOutputFormatWma ? ".wma" : ".wav";
}

std::string RipClockText(int64_t seconds)
{
    // Hours do not wrap at a day: 90061 seconds give "25:01:01".
    return Format(std::string("%02lld:%02d:%02d"), static_cast<long long>(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
}

std::string RipRemainingText(int64_t remaining, int percentDone)
{
    if (percentDone == 100)
        return "00:00:00";
    // Division truncates towards zero, so a negative remainder makes negative parts, which are
    // replaced one by one: -5 gives "00:00:01".
    const int64_t hours = remaining / 3600, minutes = remaining / 60 % 60, seconds = remaining % 60;
    return Format(std::string("%.2d:%.2d:%.2d"), int(hours < 0 ? 0 : hours), int(minutes < 0 ? 0 : minutes),
                  int(seconds < 0 ? 1 : seconds));
}
