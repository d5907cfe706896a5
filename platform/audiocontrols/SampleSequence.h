// A run of samples as pieces of blocks in the sample file: the editor's
// document, its clipboard, what an undo step keeps and what a playing
// plays. Copying a sequence copies references to blocks; cutting, pasting
// and undoing rearrange pieces, never samples.
#pragma once

#include "platform/audiocontrols/SampleBlockFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SampleSequence {
public:
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    // The samples [at, at + count) (cut to the sequence).
    SampleSequence Slice(std::size_t at, std::size_t count) const;
    // The samples [at, at + count) become those of with. All or nothing:
    // a failure leaves the sequence as it was.
    void Replace(std::size_t at, std::size_t count, const SampleSequence& with);
    // Writes the samples into the file and puts them at the place: into the
    // room of the block a piece ends at when there is some (a recording
    // going on), else into new blocks. All or nothing; throws
    // SampleBlockFile::Failure or std::bad_alloc.
    void Insert(std::size_t at, SampleBlockFile& file, const int16_t* samples, std::size_t count);
    void Append(SampleBlockFile& file, const int16_t* samples, std::size_t count)
    {
        Insert(m_size, file, samples, count);
    }
    // Reads [at, at + count), which must lie in the sequence.
    void Read(std::size_t at, std::size_t count, int16_t* to) const;
    std::vector<int16_t> Read(std::size_t at, std::size_t count) const;

private:
    struct Piece {
        std::shared_ptr<SampleBlock> block;
        std::size_t offset = 0; // in the block
        std::size_t length = 0;
    };

    // The index of the piece that holds the sample, or the piece count.
    std::size_t PieceAt(std::size_t at) const;
    // The pieces of [at, at + count), cut to it, appended to the list.
    void CopyPieces(std::size_t at, std::size_t count, std::vector<Piece>& to) const;
    void Take(std::vector<Piece> pieces);

    std::vector<Piece> m_pieces;
    std::vector<std::size_t> m_starts; // each piece's first sample
    std::size_t m_size = 0;
};
