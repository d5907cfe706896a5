#include "platform/discdevice/IsoPieceStream.h"

#include <cstdint>
#include <sys/types.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// libisofs.h leaves struct iso_stream out of C++ (its member "class" is a
// keyword there); this is the same layout, as the header asks of C++.
struct iso_stream {
    IsoStreamIface* iface;
    int refcount;
    void* data;
};

namespace {

constexpr off_t kBlockBytes = 2048;

struct Pieces {
    IsoStream* input;  // libisofs's stream of the file (one reference held)
    std::unique_ptr<char[]> piece;  // while open
    size_t begin = 0, end = 0;  // the piece's bytes not handed out yet
    off_t position = 0;  // bytes read from the input since the open
    int pendingError = 0;  // the input's error, after the bytes before it
    bool atEnd = false;
};

Pieces* Of(IsoStream* stream) { return static_cast<Pieces*>(stream->data); }

int Open(IsoStream* stream) {
    Pieces* p = Of(stream);
    // 1, or 2 and 3 when the file is now larger or smaller than recorded:
    // libisofs then truncates or pads it, as with its own stream.
    const int rc = iso_stream_open(p->input);
    if (rc < 0) return rc;
    p->piece.reset(new (std::nothrow) char[kIsoPieceBytes]);
    if (!p->piece) {
        iso_stream_close(p->input);
        return ISO_OUT_OF_MEM;
    }
    p->begin = p->end = 0;
    p->position = 0;
    p->pendingError = 0;
    p->atEnd = false;
    return rc;
}

int Close(IsoStream* stream) {
    Pieces* p = Of(stream);
    p->piece.reset();
    p->begin = p->end = 0;
    return iso_stream_close(p->input);
}

off_t GetSize(IsoStream* stream) { return iso_stream_get_size(Of(stream)->input); }

// Fills count bytes, or fewer when the file ends or fails (its error then
// comes with the next call), as a stream must. A piece reaches at most to
// the end of the recorded size's last block, which is as far as libisofs
// reads: a file that grew is read no further than libisofs's stream would
// read it.
int Read(IsoStream* stream, void* buffer, size_t count) {
    Pieces* p = Of(stream);
    if (!p->piece) return ISO_FILE_NOT_OPENED;
    char* out = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < count) {
        if (p->begin == p->end) {
            if (p->pendingError || p->atEnd) break;
            const off_t size = iso_stream_get_size(p->input);
            const off_t blocksEnd = (size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
            size_t want = kIsoPieceBytes;
            if (p->position < blocksEnd) want = size_t(std::min<off_t>(off_t(want), blocksEnd - p->position));
            const int n = iso_stream_read(p->input, p->piece.get(), want);
            if (n < 0) {
                p->pendingError = n;
                break;
            }
            if (n == 0) {
                p->atEnd = true;
                break;
            }
            p->begin = 0;
            p->end = size_t(n);
            p->position += n;
        }
        const size_t n = std::min(count - got, p->end - p->begin);
        std::memcpy(out + got, p->piece.get() + p->begin, n);
        p->begin += n;
        got += n;
    }
    if (got == 0 && p->pendingError) {
        const int error = p->pendingError;
        p->pendingError = 0;
        return error;
    }
    return int(got);
}

int IsRepeatable(IsoStream* stream) { return iso_stream_is_repeatable(Of(stream)->input); }

// The file's identity, so that libisofs writes the content of hard links once.
void GetId(IsoStream* stream, unsigned int* fs, dev_t* dev, ino_t* ino) {
    iso_stream_get_id(Of(stream)->input, fs, dev, ino);
}

void Free(IsoStream* stream) {
    Pieces* p = Of(stream);
    iso_stream_unref(p->input);
    delete p;
}

int UpdateSize(IsoStream* stream) { return iso_stream_update_size(Of(stream)->input); }

// libisofs names a file in its messages by the end of a stream's chain.
IsoStream* GetInputStream(IsoStream* stream, int) { return Of(stream)->input; }

IsoStreamIface pieceStreamClass = {
    2, {'u', 's', 'e', 'r'}, Open, Close, GetSize, Read, IsRepeatable, GetId, Free, UpdateSize, GetInputStream,
    nullptr, nullptr,
};

// The extended information of a node, each piece with a copy of its data;
// false when a piece cannot be copied.
struct Xinfo {
    iso_node_xinfo_func proc;
    void* data;
};

bool CopyXinfo(IsoNode* node, std::vector<Xinfo>& copies) {
    void* handle = nullptr;
    iso_node_xinfo_func proc = nullptr;
    void* data = nullptr;
    while (iso_node_get_next_xinfo(node, &handle, &proc, &data) == 1) {
        iso_node_xinfo_cloner cloner = nullptr;
        void* copy = nullptr;
        if (iso_node_xinfo_get_cloner(proc, &cloner, 0) != 1 || !cloner || cloner(data, &copy, 0) < 0) {
            for (const Xinfo& x : copies) x.proc(x.data, 1);
            copies.clear();
            return false;
        }
        copies.push_back({proc, copy});
    }
    return true;
}

}  // namespace

IsoNode* WithPieceReads(IsoImage* image, IsoNode* node) {
    if (!node || iso_node_get_type(node) != LIBISO_FILE) return node;
    IsoDir* parent = iso_node_get_parent(node);
    IsoFile* file = reinterpret_cast<IsoFile*>(node);
    IsoStream* input = iso_file_get_stream(file);
    if (!parent || !input) return node;
    std::vector<Xinfo> xinfo;
    if (!CopyXinfo(node, xinfo)) return node;

    auto* stream = static_cast<IsoStream*>(std::calloc(1, sizeof(IsoStream)));  // libisofs frees it with free()
    if (!stream) {
        for (const Xinfo& x : xinfo) x.proc(x.data, 1);
        return node;
    }
    iso_stream_ref(input);
    stream->iface = &pieceStreamClass;
    stream->refcount = 1;
    stream->data = new Pieces{input, nullptr};

    // The folder's reference to the node becomes ours while it is out.
    const std::string name = iso_node_get_name(node);
    if (iso_node_take(node) < 0) {
        iso_stream_unref(stream);
        for (const Xinfo& x : xinfo) x.proc(x.data, 1);
        return node;
    }
    IsoFile* created = nullptr;
    if (iso_image_add_new_file(image, parent, name.c_str(), stream, &created) < 0 || !created) {
        iso_stream_unref(stream);
        for (const Xinfo& x : xinfo) x.proc(x.data, 1);
        iso_dir_add_node(parent, node, ISO_REPLACE_NEVER);
        return node;
    }
    IsoNode* made = reinterpret_cast<IsoNode*>(created);
    iso_node_set_permissions(made, iso_node_get_permissions(node));
    iso_node_set_uid(made, iso_node_get_uid(node));
    iso_node_set_gid(made, iso_node_get_gid(node));
    iso_node_set_atime(made, iso_node_get_atime(node));
    iso_node_set_mtime(made, iso_node_get_mtime(node));
    iso_node_set_ctime(made, iso_node_get_ctime(node));
    iso_node_set_hidden(made, iso_node_get_hidden(node));
    iso_node_set_sort_weight(made, iso_file_get_sort_weight(file));
    for (const Xinfo& x : xinfo)
        if (iso_node_add_xinfo(made, x.proc, x.data) != 1) x.proc(x.data, 1);
    iso_node_unref(node);
    return made;
}
