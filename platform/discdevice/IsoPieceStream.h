// The content of a file node of a disc tree read in large pieces. libisofs
// asks a file's stream for one 2 KB block at a time, and its stream of a
// local file makes a read() of each; the stream here reads the file that
// libisofs's own stream opens in pieces of up to 256 KB and hands out the
// blocks from the piece, which saves the system calls of the blocks between
// (pieces of 128 KB to 1 MB measured alike; docs/benchmarks.md, iso_build).
#pragma once

#include "platform/discdevice/IsoReadFailure.h"

#include <cstddef>
#include <memory>
#include <string>

struct Iso_Image;
struct Iso_Node;

// The largest read of a file's content.
constexpr std::size_t kIsoPieceBytes = 256 << 10;

// The node of a regular file that iso_tree_add_new_node made, given a stream
// over its own that reads in pieces: the node is replaced in its folder by
// one of the same name and attributes (permissions, owner, times, hidden,
// sort weight, extended information) whose stream is the piece stream.
// What is read stays what libisofs's stream reads: the file is opened,
// checked against the size recorded when the node was made (a file that
// grew is cut at that size, as libisofs cuts it) and read through that
// stream; the piece stream takes the same identity (its file system, device
// and inode), so hard links are still written once. A file that cannot be
// read whole at the recorded size (shrunk, gone, a read error) fails its
// read, which ends libisofs's image, and is recorded in failure under path.
// Returns the node in the folder: the new one, or the given one unchanged
// when it is no regular file or the replacement could not be made.
Iso_Node* WithPieceReads(Iso_Image* image, Iso_Node* node, const std::string& path,
                         std::shared_ptr<IsoReadFailure> failure);
