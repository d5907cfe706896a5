/*
 * Keeps a run of samples as an ordered list of pieces, with a parallel list of their start
 * positions for binary search. Edits build a new piece list, mostly through CopyPieces, and pass
 * it to Take, which merges neighbours and swaps the result in, so an exception before that leaves
 * the list as it was. Insert is the one method that writes samples; the others move references or
 * read.
 */
#include "platform/audiocontrols/SampleSequence.h"

#include <algorithm>
#include <utility>

std::size_t SampleSequence::PieceAt(std::size_t at) const
{
    if (at >= m_size)
        return m_pieces.size();
    // With starts 0, 100 and 250 and at = 100, upper_bound finds index 2, so the answer is piece
    // 1. The first start is 0, so the subtraction cannot wrap.
    return std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
}

void SampleSequence::CopyPieces(std::size_t at, std::size_t count, std::vector<Piece>& to) const
{
    for (std::size_t i = PieceAt(at); i < m_pieces.size() && count; ++i) {
        const Piece& piece = m_pieces[i];
        // Nonzero for the first piece at most: after it, at stands exactly on the next start.
        const std::size_t skip = at - m_starts[i];
        const std::size_t take = std::min(piece.length - skip, count);
        to.push_back(Piece{piece.block, piece.offset + skip, take});
        at += take;
        count -= take;
    }
}

// Pieces that follow each other in one block become one.
void SampleSequence::Take(std::vector<Piece> pieces)
{
    std::vector<Piece> joined;
    std::vector<std::size_t> starts;
    joined.reserve(pieces.size());
    starts.reserve(pieces.size());
    std::size_t size = 0;
    for (Piece& piece : pieces) {
        if (!piece.length)
            continue;
        const std::size_t length = piece.length;
        Piece* last = joined.empty() ? nullptr : &joined.back();
        // A piece at offset 0 of length 100 and one at offset 100 of the same block become one of
        // length 150.
        if (last && last->block == piece.block && last->offset + last->length == piece.offset) {
            last->length += length;
        } else {
            starts.push_back(size);
            joined.push_back(std::move(piece));
        }
        size += length;
    }
    // Swapping cannot throw, so the three members change together once all allocation is done.
    m_pieces.swap(joined);
    m_starts.swap(starts);
    m_size = size;
}

SampleSequence SampleSequence::Slice(std::size_t at, std::size_t count) const
{
    std::vector<Piece> pieces;
    // The inner min keeps the unsigned subtraction from wrapping when at lies past the end.
    CopyPieces(at, std::min(count, m_size - std::min(at, m_size)), pieces);
    SampleSequence slice;
    slice.Take(std::move(pieces));
    return slice;
}

void SampleSequence::Replace(std::size_t at, std::size_t count, const SampleSequence& with)
{
    at = std::min(at, m_size);
    count = std::min(count, m_size - at);
    std::vector<Piece> pieces;
    pieces.reserve(m_pieces.size() + with.m_pieces.size() + 2);
    CopyPieces(0, at, pieces);
    // with may be this very sequence, as its pieces are copied before Take changes any member.
    pieces.insert(pieces.end(), with.m_pieces.begin(), with.m_pieces.end());
    CopyPieces(at + count, m_size - at - count, pieces);
    Take(std::move(pieces));
}

void SampleSequence::Insert(std::size_t at, SampleBlockFile& file, const int16_t* samples, std::size_t count)
{
    at = std::min(at, m_size);
    // The piece that ends at the place, when its block has room after it.
    const Piece* tail = nullptr;
    if (const std::size_t i = at ? PieceAt(at - 1) : m_pieces.size(); i < m_pieces.size()) {
        const Piece& piece = m_pieces[i];
        // The piece must also reach the block's last stored sample, since Append adds behind that
        // one and not behind the piece.
        if (m_starts[i] + piece.length == at && piece.offset + piece.length == piece.block->Stored())
            tail = &piece;
    }
    // With room for 30 and 100 samples to insert, 30 go into the old block and 70 into a new one.
    const std::size_t inPlace = tail ? std::min(tail->block->Room(), count) : 0;
    std::vector<Piece> pieces;
    pieces.reserve(m_pieces.size() + 2 + count / SampleBlockFile::kBlockSamples);
    CopyPieces(0, at, pieces);
    if (inPlace)
        pieces.back().length += inPlace;
    for (std::size_t done = inPlace; done < count;) {
        const std::size_t length = std::min(SampleBlockFile::kBlockSamples, count - done);
        pieces.push_back(Piece{file.Write(samples + done, length), 0, length});
        done += length;
    }
    CopyPieces(at, m_size - at, pieces);
    // Last, as it cannot be taken back: the samples added to the block.
    if (inPlace)
        tail->block->Append(samples, inPlace);
    Take(std::move(pieces));
}

void SampleSequence::Read(std::size_t at, std::size_t count, int16_t* to) const
{
    for (std::size_t i = PieceAt(at); i < m_pieces.size() && count; ++i) {
        const Piece& piece = m_pieces[i];
        const std::size_t skip = at - m_starts[i];
        const std::size_t take = std::min(piece.length - skip, count);
        piece.block->Read(piece.offset + skip, take, to);
        to += take;
        at += take;
        count -= take;
    }
}

std::vector<int16_t> SampleSequence::Read(std::size_t at, std::size_t count) const
{
    // Cutting to the end makes a read there return an empty vector.
    at = std::min(at, m_size);
    std::vector<int16_t> samples(std::min(count, m_size - at));
    Read(at, samples.size(), samples.data());
    return samples;
}
