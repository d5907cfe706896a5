// The editor's document: 16-bit PCM interleaved by channel, a selection of
// frames, a clipboard and an undo history. Commands work on the selection;
// the effects work on the whole document when nothing is selected. No
// window here (docs/audio-editor.md).
//
// The samples live in blocks of a sample file on disk; the document, its
// clipboard and its undo steps are sequences of pieces of those blocks.
// Cut, copy, paste and undo move pieces only; an effect writes new blocks
// for its range alone, and its undo step keeps the old pieces. The blocks
// in use hold at most a budget of samples and what the disk takes: an edit
// first drops the redo and the oldest undo steps to make room, and one
// that still does not fit, or that the system cannot give the memory or
// the disk for, throws (a std::bad_alloc) and leaves everything as it was.
#pragma once

#include "platform/audiocontrols/SampleSequence.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <vector>

class AudioDocument {
public:
    struct Range {
        std::size_t start = 0; // frames
        std::size_t end = 0;   // one past the last; start == end is a cursor
        std::size_t Frames() const { return end - start; }
        bool operator==(const Range&) const = default;
    };

    static constexpr std::size_t kUndoSteps = 16;

    // An edit that found no memory; the document is as it was.
    struct OutOfMemory : std::bad_alloc {
        const char* what() const noexcept override { return "the audio document has no memory for the edit"; }
    };
    // The samples a document's blocks may hold with its clipboard and
    // history beside what the disk takes: no limit but the disk's, unless
    // set (0 goes back to that).
    static void SetSampleBudget(std::size_t samples);
    static std::size_t SampleBudget();

    AudioDocument() = default;
    AudioDocument(int rate, int channels) { Reset(rate, channels, SampleSequence()); }

    // A new content (read through Load); the history is forgotten, the
    // clipboard kept.
    void Reset(int rate, int channels, SampleSequence samples);
    // The same for samples at hand, written into blocks first: throws
    // OutOfMemory, the document unchanged, when they do not fit.
    void Reset(int rate, int channels, const std::vector<int16_t>& samples);
    // Adds samples read for a new content (see Reset) to its sequence,
    // within the budget and the disk's room; throws OutOfMemory when they
    // do not fit. The document does not change.
    void Load(SampleSequence& content, const int16_t* samples, std::size_t count);

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    std::size_t Frames() const { return m_samples.Size() / std::size_t(m_channels); }
    // The frames [from, from + frames) (cut to the document).
    std::vector<int16_t> Read(std::size_t from, std::size_t frames) const;
    // The same frames as blocks, for reading while the document goes on.
    SampleSequence Part(std::size_t from, std::size_t frames) const;
    // The block file, made at first use; throws SampleBlockFile::Failure.
    SampleBlockFile& Blocks() const;

    // Bounds are put in order and cut to the document.
    void Select(std::size_t from, std::size_t to);
    Range Selection() const { return m_selection; }

    // Each returns whether the document (or for Copy the clipboard) changed.
    bool Copy();
    bool Cut();
    // Replaces the selection with the clipboard (of the same channels), then
    // selects what was pasted.
    bool Paste();
    // Inserts at the end of the selection (a recording); one undo step is
    // one call.
    bool Insert(const int16_t* samples, std::size_t count);
    // Adds to what the last step inserted (a recording going on): false
    // when the last step was no insertion ending at the selection's end.
    bool Extend(const int16_t* samples, std::size_t count);
    bool Undo();
    // The second undo level: takes back the last undo.
    bool Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }

    bool Silence();
    // The frames of the range in reverse order.
    bool Revert();
    bool Invert();
    bool Amplify(float percent);
    // The gain goes in a straight line from the first frame to the last.
    bool Fade(float fromPercent, float toPercent);
    // The largest magnitude over all channels becomes percent of 32767.
    bool Normalise(float percent);

private:
    // A span of the document and what stood there before (or after, once
    // undone): applying it swaps the two.
    struct Step {
        std::size_t at = 0;     // samples
        std::size_t length = 0; // samples now in the document
        SampleSequence other;
        Range selection;
    };

    Range EffectRange() const;
    // The samples of the blocks in use.
    std::size_t Held() const;
    bool Fits(std::size_t samples) const;
    // Drops redo steps, then the oldest undo steps (but the newest keep),
    // until the samples more fit the budget and the disk; throws
    // OutOfMemory when they do not.
    void MakeRoom(std::size_t samples, std::size_t keep = 0);
    // Replaces the range's samples, keeping the old ones for undo.
    void Replace(std::size_t at, std::size_t length, SampleSequence with, Range selectAfter);
    void Apply(Step& step);
    // Undo or redo: applies the newest step of one history and moves it to the other.
    bool Move(std::deque<Step>& from, std::deque<Step>& to);
    // The effect range rewritten a block at a time: fill(done, count, to)
    // gives the count samples of the range that follow the done first ones.
    template <class Fill>
    bool Rewrite(Fill fill);
    template <class Transform>
    bool ForEachSample(Transform transform);

    int m_rate = 44100;
    int m_channels = 2;
    mutable std::shared_ptr<SampleBlockFile> m_blocks;
    SampleSequence m_samples;
    Range m_selection;
    SampleSequence m_clipboard;
    int m_clipboardChannels = 0;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
};
