/*
 * Edits interleaved samples by swapping spans of a sequence, with each change kept as a step that
 * can be swapped back. Edits that change the content end in Replace, except Extend, which
 * lengthens the newest step in place. Effects go through Rewrite, which builds the whole result
 * beside the old samples before Replace puts it in. Positions are frames in the selection but
 * samples in the steps and sequences, so they are multiplied by the channel count on the way.
 */
#include "platform/audiocontrols/AudioDocument.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// One limit for all documents of the process; 0 stands for no limit.
std::atomic<std::size_t> g_budget{0};

// Rounds halves away from zero and holds the result in range: 40000 becomes 32767.
int16_t Clamp16(double value)
{
    const double rounded = std::round(value);
    return int16_t(std::clamp(rounded, double(std::numeric_limits<int16_t>::min()),
                              double(std::numeric_limits<int16_t>::max())));
}

// The samples an effect reads and writes at a time: whole frames, about a block.
std::size_t ChunkSamples(std::size_t channels)
{
    // Rounded down to whole frames, so that a chunk never splits one; at least one frame, however
    // many channels there are.
    return std::max(SampleBlockFile::kBlockSamples / channels, std::size_t(1)) * channels;
}

} // namespace

void AudioDocument::SetSampleBudget(std::size_t samples)
{
    g_budget = samples;
}

std::size_t AudioDocument::SampleBudget()
{
    const std::size_t set = g_budget;
    return set ? set : std::numeric_limits<std::size_t>::max();
}

// Const callers may be the first to need the file, hence the mutable pointer.
SampleBlockFile& AudioDocument::Blocks() const
{
    if (!m_blocks)
        m_blocks = SampleBlockFile::Make(SampleBlockFile::DefaultFolder());
    return *m_blocks;
}

std::size_t AudioDocument::Held() const
{
    return m_blocks ? m_blocks->Stored() : 0;
}

bool AudioDocument::Fits(std::size_t samples) const
{
    // The budget may have been lowered below what is held, and the min keeps the unsigned
    // difference from wrapping: budget 1000 with 1200 held leaves 0, with 400 held 600.
    return samples <= SampleBudget() - std::min(Held(), SampleBudget()) && samples <= Blocks().Room();
}

void AudioDocument::MakeRoom(std::size_t samples, std::size_t keep)
{
    if (!Fits(samples))
        m_redo.clear();
    // Fits is asked again after each drop, so no more undo steps go than needed.
    while (!Fits(samples) && m_undo.size() > keep)
        m_undo.pop_front();
    if (!Fits(samples))
        throw OutOfMemory();
}

void AudioDocument::Reset(int rate, int channels, SampleSequence samples)
{
    const int wholeChannels = std::max(channels, 1);
    // Whole frames only; taken before anything changes, as it may fail.
    SampleSequence frames = samples.Slice(0, samples.Size() - samples.Size() % std::size_t(wholeChannels));
    m_rate = std::max(rate, 1);
    m_channels = wholeChannels;
    m_samples = std::move(frames);
    m_selection = {};
    m_undo.clear();
    m_redo.clear();
}

void AudioDocument::Reset(int rate, int channels, const std::vector<int16_t>& samples)
{
    SampleSequence content;
    Load(content, samples.data(), samples.size());
    Reset(rate, channels, std::move(content));
}

void AudioDocument::Load(SampleSequence& content, const int16_t* samples, std::size_t count)
{
    // Unlike MakeRoom, this gives up no history to make the samples fit.
    if (!Fits(count))
        throw OutOfMemory();
    content.Append(Blocks(), samples, count);
}

std::vector<int16_t> AudioDocument::Read(std::size_t from, std::size_t frames) const
{
    const auto ch = std::size_t(m_channels);
    return m_samples.Read(from * ch, frames * ch);
}

SampleSequence AudioDocument::Part(std::size_t from, std::size_t frames) const
{
    const auto ch = std::size_t(m_channels);
    return m_samples.Slice(from * ch, frames * ch);
}

void AudioDocument::Select(std::size_t from, std::size_t to)
{
    const std::size_t frames = Frames();
    from = std::min(from, frames);
    to = std::min(to, frames);
    // In a document of 100 frames, Select(120, 30) gives 30 to 100.
    m_selection = {std::min(from, to), std::max(from, to)};
}

bool AudioDocument::Copy()
{
    if (!m_selection.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    m_clipboard = m_samples.Slice(m_selection.start * ch, m_selection.Frames() * ch);
    m_clipboardChannels = m_channels;
    return true;
}

// The clipboard changes once the document did, so that a cut that fails
// leaves the clipboard as it was too.
bool AudioDocument::Cut()
{
    if (!m_selection.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    // Taken before Replace removes these samples from the sequence.
    SampleSequence cut = m_samples.Slice(m_selection.start * ch, m_selection.Frames() * ch);
    Replace(m_selection.start * ch, m_selection.Frames() * ch, {}, {m_selection.start, m_selection.start});
    m_clipboard = std::move(cut);
    m_clipboardChannels = m_channels;
    return true;
}

bool AudioDocument::Paste()
{
    if (m_clipboard.Empty() || m_clipboardChannels != m_channels)
        return false;
    const auto ch = std::size_t(m_channels);
    // A clipboard of 10 frames pasted over frames 5 to 8 leaves 5 to 15 selected. With only a
    // cursor nothing is replaced.
    const Range pasted{m_selection.start, m_selection.start + m_clipboard.Size() / ch};
    Replace(m_selection.start * ch, m_selection.Frames() * ch, m_clipboard, pasted);
    return true;
}

bool AudioDocument::Insert(const int16_t* samples, std::size_t count)
{
    const auto ch = std::size_t(m_channels);
    // An incomplete last frame is dropped, or the channels of all that follows would shift.
    count -= count % ch;
    if (!count)
        return false;
    const std::size_t at = m_selection.end;
    MakeRoom(count);
    SampleSequence inserted;
    inserted.Append(Blocks(), samples, count);
    Replace(at * ch, 0, std::move(inserted), {at, at + count / ch});
    return true;
}

bool AudioDocument::Extend(const int16_t* samples, std::size_t count)
{
    const auto ch = std::size_t(m_channels);
    count -= count % ch;
    if (!count || m_undo.empty() || !m_redo.empty())
        return false;
    Step& last = m_undo.back();
    // An empty other means that the step replaced nothing, so it was a pure insertion; its end
    // must also be the selection's end. In stereo, 4 samples inserted at sample 10 end at 14,
    // which is frame 7.
    if (!last.other.Empty() || last.at + last.length != m_selection.end * ch)
        return false;
    // The newest step is kept, as last refers to it and is about to grow.
    MakeRoom(count, 1);
    // Comes before the step and the selection grow, so that a failure leaves both matching the
    // document.
    m_samples.Insert(m_selection.end * ch, Blocks(), samples, count);
    last.length += count;
    m_selection.end += count / ch;
    return true;
}

// The step takes its place in the history before it is applied, so that
// nothing can fail once the document has changed.
void AudioDocument::Replace(std::size_t at, std::size_t length, SampleSequence with, Range selectAfter)
{
    // Apply swaps selectAfter with the current selection, so the step then holds the one to
    // restore.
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
    SampleSequence old = m_samples.Slice(step.at, step.length);
    m_samples.Replace(step.at, step.length, step.other);
    // Must be read before other takes the old samples.
    step.length = step.other.Size();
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
    // The slot is made first, as it may fail to allocate; after Apply the step only has to be
    // moved into it.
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

template <class Fill>
bool AudioDocument::Rewrite(Fill fill)
{
    const Range range = EffectRange();
    if (!range.Frames())
        return false;
    const auto ch = std::size_t(m_channels);
    const std::size_t total = range.Frames() * ch;
    // The new blocks; the old ones stay for the undo step.
    MakeRoom(total);
    SampleSequence changed;
    std::vector<int16_t> chunk(std::min(ChunkSamples(ch), total));
    for (std::size_t done = 0; done < total;) {
        const std::size_t count = std::min(chunk.size(), total - done);
        fill(done, count, chunk.data());
        changed.Append(Blocks(), chunk.data(), count);
        done += count;
    }
    Replace(range.start * ch, total, std::move(changed), m_selection);
    return true;
}

template <class Transform>
bool AudioDocument::ForEachSample(Transform transform)
{
    const auto ch = std::size_t(m_channels);
    const std::size_t first = EffectRange().start * ch, frames = EffectRange().Frames();
    return Rewrite([&](std::size_t done, std::size_t count, int16_t* to) {
        m_samples.Read(first + done, count, to);
        // All channels of a frame get the same frame number, counted from the start of the range:
        // in stereo, done 4 and i 3 give frame 3.
        for (std::size_t i = 0; i < count; ++i)
            to[i] = transform(to[i], (done + i) / ch, frames);
    });
}

bool AudioDocument::Silence()
{
    return ForEachSample([](int16_t, std::size_t, std::size_t) { return int16_t(0); });
}

// Each chunk of the result is the mirrored chunk of the range, its frames
// turned round with the channels of each kept together.
bool AudioDocument::Revert()
{
    const auto ch = std::size_t(m_channels);
    const std::size_t end = EffectRange().end * ch;
    return Rewrite([&](std::size_t done, std::size_t count, int16_t* to) {
        // Ten frames in chunks of four are read as 6 to 9, 2 to 5, then 0 to 1. In a chunk with an
        // odd number of frames the middle one stays in place.
        m_samples.Read(end - done - count, count, to);
        const std::size_t frames = count / ch;
        for (std::size_t f = 0; f < frames / 2; ++f)
            std::swap_ranges(to + f * ch, to + (f + 1) * ch, to + (frames - 1 - f) * ch);
    });
}

bool AudioDocument::Invert()
{
    // -32768 has no positive counterpart in 16 bits and becomes 32767.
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
        // From 0 to 100 percent over 5 frames the gains are 0, 0.25, 0.5, 0.75 and 1. A single
        // frame takes the first gain, which also avoids dividing by zero.
        const double along = frames > 1 ? double(frame) / double(frames - 1) : 0.0;
        return Clamp16(x * (from + step * along));
    });
}

// Goes over the range twice: once to find the peak, then to apply the gain as one undo step.
bool AudioDocument::Normalise(float percent)
{
    const Range range = EffectRange();
    const auto ch = std::size_t(m_channels);
    const std::size_t total = range.Frames() * ch;
    std::vector<int16_t> chunk(std::min(ChunkSamples(ch), total));
    int peak = 0;
    for (std::size_t done = 0; done < total; done += chunk.size()) {
        const std::size_t count = std::min(chunk.size(), total - done);
        m_samples.Read(range.start * ch + done, count, chunk.data());
        // Widened to int, where the magnitude of -32768 fits.
        for (std::size_t i = 0; i < count; ++i)
            peak = std::max(peak, std::abs(int(chunk[i])));
    }
    // A silent or empty range has no peak to divide by and is left alone, without an undo step.
    if (!peak)
        return false;
    // A peak of 8000 at 100 percent gives a gain of about 4.096, which brings it to 32767.
    const double gain = double(percent) / 100.0 * 32767.0 / peak;
    return ForEachSample([gain](int16_t x, std::size_t, std::size_t) { return Clamp16(x * gain); });
}
