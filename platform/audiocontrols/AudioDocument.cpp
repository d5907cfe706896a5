#include "platform/audiocontrols/AudioDocument.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include <unistd.h>

namespace {

std::atomic<std::size_t> g_budget{0};

std::size_t DefaultBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return std::size_t(1) << 30;
    return std::size_t(pages) / 2 * std::size_t(size) / sizeof(int16_t);
}

int16_t Clamp16(double value)
{
    const double rounded = std::round(value);
    return int16_t(std::clamp(rounded, double(std::numeric_limits<int16_t>::min()),
                              double(std::numeric_limits<int16_t>::max())));
}

} // namespace

void AudioDocument::SetSampleBudget(std::size_t samples)
{
    g_budget = samples;
}

std::size_t AudioDocument::SampleBudget()
{
    const std::size_t set = g_budget;
    return set ? set : DefaultBudget();
}

std::size_t AudioDocument::Held() const
{
    std::size_t held = m_samples.size() + m_clipboard.size();
    for (const std::deque<Step>* steps : {&m_undo, &m_redo})
        for (const Step& step : *steps)
            held += step.other.size();
    return held;
}

void AudioDocument::MakeRoom(std::size_t samples, std::size_t keep)
{
    const std::size_t budget = SampleBudget();
    if (Held() + samples > budget)
        m_redo.clear();
    while (Held() + samples > budget && m_undo.size() > keep)
        m_undo.pop_front();
    if (Held() + samples > budget)
        throw OutOfMemory();
}

void AudioDocument::Reset(int rate, int channels, std::vector<int16_t> samples)
{
    m_rate = std::max(rate, 1);
    m_channels = std::max(channels, 1);
    m_samples = std::move(samples);
    m_samples.resize(m_samples.size() - m_samples.size() % std::size_t(m_channels));
    m_selection = {};
    m_undo.clear();
    m_redo.clear();
}

void AudioDocument::Select(std::size_t from, std::size_t to)
{
    const std::size_t frames = Frames();
    from = std::min(from, frames);
    to = std::min(to, frames);
    m_selection = {std::min(from, to), std::max(from, to)};
}

bool AudioDocument::Copy()
{
    if (!m_selection.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    MakeRoom(m_selection.Frames() * ch);
    std::vector<int16_t> copied(m_samples.begin() + long(m_selection.start * ch),
                                m_samples.begin() + long(m_selection.end * ch));
    m_clipboard.swap(copied);
    m_clipboardChannels = m_channels;
    return true;
}

// Room for the clipboard's copy and the undo step's is made first, so that
// a cut that fails leaves the clipboard as it was too.
bool AudioDocument::Cut()
{
    const auto ch = std::size_t(m_channels);
    MakeRoom(2 * m_selection.Frames() * ch);
    if (!Copy())
        return false;
    Replace(m_selection.start * ch, m_selection.Frames() * ch, {}, {m_selection.start, m_selection.start});
    return true;
}

bool AudioDocument::Paste()
{
    if (m_clipboard.empty() || m_clipboardChannels != m_channels)
        return false;
    const auto ch = std::size_t(m_channels);
    MakeRoom(m_clipboard.size() + m_selection.Frames() * ch);
    const Range pasted{m_selection.start, m_selection.start + m_clipboard.size() / ch};
    Replace(m_selection.start * ch, m_selection.Frames() * ch, m_clipboard, pasted);
    return true;
}

bool AudioDocument::Insert(const int16_t* samples, std::size_t count)
{
    const auto ch = std::size_t(m_channels);
    count -= count % ch;
    if (!count)
        return false;
    const std::size_t at = m_selection.end;
    MakeRoom(count);
    Replace(at * ch, 0, std::vector<int16_t>(samples, samples + count), {at, at + count / ch});
    return true;
}

bool AudioDocument::Extend(const int16_t* samples, std::size_t count)
{
    const auto ch = std::size_t(m_channels);
    count -= count % ch;
    if (!count || m_undo.empty() || !m_redo.empty())
        return false;
    Step& last = m_undo.back();
    if (!last.other.empty() || last.at + last.length != m_selection.end * ch)
        return false;
    MakeRoom(count, 1);
    m_samples.insert(m_samples.begin() + long(m_selection.end * ch), samples, samples + count);
    last.length += count;
    m_selection.end += count / ch;
    return true;
}

// The step takes its place in the history before it is applied, so that
// nothing can fail once the document has changed.
void AudioDocument::Replace(std::size_t at, std::size_t length, std::vector<int16_t> with, Range selectAfter)
{
    m_undo.push_back(Step{at, length, std::move(with), selectAfter});
    try {
        Apply(m_undo.back());
    } catch (...) {
        m_undo.pop_back();
        throw;
    }
    if (m_undo.size() > kUndoSteps)
        m_undo.pop_front();
    m_redo.clear();
}

// Everything that allocates comes first: a failure leaves the document and
// the step as they were.
void AudioDocument::Apply(Step& step)
{
    const auto first = m_samples.begin() + long(step.at);
    std::vector<int16_t> old(first, first + long(step.length));
    m_samples.reserve(m_samples.size() - step.length + step.other.size());
    m_samples.erase(m_samples.begin() + long(step.at), m_samples.begin() + long(step.at + step.length));
    m_samples.insert(m_samples.begin() + long(step.at), step.other.begin(), step.other.end());
    step.length = step.other.size();
    step.other = std::move(old);
    std::swap(m_selection, step.selection);
}

bool AudioDocument::Undo()
{
    return Move(m_undo, m_redo);
}

bool AudioDocument::Redo()
{
    return Move(m_redo, m_undo);
}

bool AudioDocument::Move(std::deque<Step>& from, std::deque<Step>& to)
{
    if (from.empty())
        return false;
    to.emplace_back();
    try {
        Apply(from.back());
    } catch (...) {
        to.pop_back();
        throw;
    }
    to.back() = std::move(from.back());
    from.pop_back();
    return true;
}

AudioDocument::Range AudioDocument::EffectRange() const
{
    return m_selection.Frames() ? m_selection : Range{0, Frames()};
}

template <class Transform>
bool AudioDocument::ForEachSample(Transform transform)
{
    const Range range = EffectRange();
    if (!range.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    // The changed copy and, once applied, the old samples the step keeps.
    MakeRoom(2 * range.Frames() * ch);
    std::vector<int16_t> changed(m_samples.begin() + long(range.start * ch), m_samples.begin() + long(range.end * ch));
    for (std::size_t i = 0; i < changed.size(); ++i)
        changed[i] = transform(changed[i], i / ch, range.Frames());
    const std::size_t length = changed.size();
    Replace(range.start * ch, length, std::move(changed), m_selection);
    return true;
}

bool AudioDocument::Silence()
{
    return ForEachSample([](int16_t, std::size_t, std::size_t) { return int16_t(0); });
}

bool AudioDocument::Revert()
{
    const Range range = EffectRange();
    if (!range.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    MakeRoom(2 * range.Frames() * ch);
    std::vector<int16_t> reversed(range.Frames() * ch);
    for (std::size_t f = 0; f < range.Frames(); ++f)
        std::copy_n(m_samples.begin() + long((range.end - 1 - f) * ch), ch, reversed.begin() + long(f * ch));
    const std::size_t length = reversed.size();
    Replace(range.start * ch, length, std::move(reversed), m_selection);
    return true;
}

bool AudioDocument::Invert()
{
    return ForEachSample([](int16_t x, std::size_t, std::size_t) { return Clamp16(-double(x)); });
}

bool AudioDocument::Amplify(float percent)
{
    const double gain = double(percent) / 100.0;
    return ForEachSample([gain](int16_t x, std::size_t, std::size_t) { return Clamp16(x * gain); });
}

bool AudioDocument::Fade(float fromPercent, float toPercent)
{
    const double from = double(fromPercent) / 100.0;
    const double step = (double(toPercent) - double(fromPercent)) / 100.0;
    return ForEachSample([from, step](int16_t x, std::size_t frame, std::size_t frames) {
        const double along = frames > 1 ? double(frame) / double(frames - 1) : 0.0;
        return Clamp16(x * (from + step * along));
    });
}

bool AudioDocument::Normalise(float percent)
{
    const Range range = EffectRange();
    const auto ch = std::size_t(m_channels);
    int peak = 0;
    for (std::size_t i = range.start * ch; i < range.end * ch; ++i)
        peak = std::max(peak, std::abs(int(m_samples[i])));
    if (!peak)
        return false;
    const double gain = double(percent) / 100.0 * 32767.0 / peak;
    return ForEachSample([gain](int16_t x, std::size_t, std::size_t) { return Clamp16(x * gain); });
}
