#include "platform/discdevice/IsoPieceStream.h"

#include "platform/discdevice/BurnLibrary.h"
#include "platform/win/ScopeGuard.h"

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
    std::string path;  // the file's, for the failure's text
    std::shared_ptr<IsoReadFailure> failure;
    std::unique_ptr<char[]> piece;  // while open
    size_t begin = 0, end = 0;  // the piece's bytes not handed out yet
    off_t position = 0;  // bytes read from the input since the open
    int pendingError = 0;  // the input's error, after the bytes before it
    bool atEnd = false;
    bool inputOpen = false;

    // The file cannot be read whole: the failure is recorded and the reads
    // from here on fail.
    void Fail(const std::string& reason, int error = ISO_FILE_READ_ERROR) {
        failure->Set(path + ": " + reason);
        pendingError = error;
    }
};

Pieces* Of(IsoStream* stream) { return static_cast<Pieces*>(stream->data); }

// A file that is gone, cannot be opened or has shrunk since it was added
// opens, and its first read fails: libisofs fills a file whose open fails
// with zeros and goes on, where a failed read ends the image. A file that
// grew is read at its recorded size, as libisofs's own stream reads it.
int Open(IsoStream* stream) {
    Pieces* p = Of(stream);
    p->piece.reset(new (std::nothrow) char[kIsoPieceBytes]);
    if (!p->piece) return ISO_OUT_OF_MEM;
    p->begin = p->end = 0;
    p->position = 0;
    p->pendingError = 0;
    p->atEnd = false;
    // 1, or 2 and 3 when the file is now larger or smaller than recorded.
    const int rc = iso_stream_open(p->input);
    p->inputOpen = rc >= 0;
    if (rc < 0) p->Fail(BurnLibrary::IsoErrorText(rc));
    if (rc == 3) p->Fail("it has shrunk since it was added to the disc");
    return 1;
}

int Close(IsoStream* stream) {
    Pieces* p = Of(stream);
    p->piece.reset();
    p->begin = p->end = 0;
    if (!p->inputOpen) return 1;
    p->inputOpen = false;
    return iso_stream_close(p->input);
}

off_t GetSize(IsoStream* stream) { return iso_stream_get_size(Of(stream)->input); }

// The next piece of the input into the piece buffer; false when there is
// none (the end of the recorded size, or a failure).
bool NextPiece(Pieces* p) {
    if (p->pendingError || p->atEnd) return false;
    const off_t size = iso_stream_get_size(p->input);
    const off_t blocksEnd = (size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    size_t want = kIsoPieceBytes;
    if (p->position < blocksEnd) want = size_t(std::min<off_t>(off_t(want), blocksEnd - p->position));
    const int n = iso_stream_read(p->input, p->piece.get(), want);
    if (n < 0) {
        p->Fail(BurnLibrary::IsoErrorText(n), n);
        return false;
    }
    if (n == 0 && p->position < size) {
        p->Fail("it ended at byte " + std::to_string(p->position) + " of the " + std::to_string(size) +
                " it had when it was added to the disc");
        return false;
    }
    p->atEnd = n == 0;
    p->begin = 0;
    p->end = size_t(n);
    p->position += n;
    return n > 0;
}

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
    while (got < count && (p->begin < p->end || NextPiece(p))) {
        const size_t n = std::min(count - got, p->end - p->begin);
        std::memcpy(out + got, p->piece.get() + p->begin, n);
        p->begin += n;
        got += n;
    }
    if (got == 0 && p->pendingError) return p->pendingError;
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

// Copies of the extended information of a node, each piece with a copy of
// its data; what is not handed to a node is released with the object.
class XinfoCopies {
public:
    XinfoCopies() = default;
    XinfoCopies(const XinfoCopies&) = delete;
    XinfoCopies& operator=(const XinfoCopies&) = delete;
    ~XinfoCopies() { Release(); }

    // False when a piece cannot be copied.
    bool Copy(IsoNode* node) {
        void* handle = nullptr;
        iso_node_xinfo_func proc = nullptr;
        void* data = nullptr;
        while (iso_node_get_next_xinfo(node, &handle, &proc, &data) == 1) {
            iso_node_xinfo_cloner cloner = nullptr;
            void* copy = nullptr;
            if (iso_node_xinfo_get_cloner(proc, &cloner, 0) != 1 || !cloner || cloner(data, &copy, 0) < 0) return false;
            m_copies.push_back({proc, copy});
        }
        return true;
    }
    // The node takes the copies (one it refuses is released).
    void HandTo(IsoNode* node) {
        for (auto x = m_copies.begin(); x != m_copies.end(); x = m_copies.erase(x))
            if (iso_node_add_xinfo(node, x->proc, x->data) != 1) x->proc(x->data, 1);
    }

private:
    void Release() {
        for (const Xinfo& x : m_copies) x.proc(x.data, 1);
        m_copies.clear();
    }
    struct Xinfo {
        iso_node_xinfo_func proc;
        void* data;
    };
    std::vector<Xinfo> m_copies;
};

struct StreamUnref {
    void operator()(IsoStream* stream) const { iso_stream_unref(stream); }
};

// A piece stream over the input, holding a reference of its own to it;
// null when out of memory.
std::unique_ptr<IsoStream, StreamUnref> NewPieceStream(IsoStream* input, const std::string& path,
                                                       std::shared_ptr<IsoReadFailure> failure) {
    auto* stream = static_cast<IsoStream*>(std::calloc(1, sizeof(IsoStream)));  // libisofs frees it with free()
    if (!stream) return nullptr;
    iso_stream_ref(input);
    stream->iface = &pieceStreamClass;
    stream->refcount = 1;
    stream->data = new Pieces{input, path, std::move(failure), nullptr};
    return std::unique_ptr<IsoStream, StreamUnref>(stream);
}

void CopyAttributes(IsoNode* from, IsoFile* file, IsoNode* to) {
    iso_node_set_permissions(to, iso_node_get_permissions(from));
    iso_node_set_uid(to, iso_node_get_uid(from));
    iso_node_set_gid(to, iso_node_get_gid(from));
    iso_node_set_atime(to, iso_node_get_atime(from));
    iso_node_set_mtime(to, iso_node_get_mtime(from));
    iso_node_set_ctime(to, iso_node_get_ctime(from));
    iso_node_set_hidden(to, iso_node_get_hidden(from));
    iso_node_set_sort_weight(to, iso_file_get_sort_weight(file));
}

}  // namespace

IsoNode* WithPieceReads(IsoImage* image, IsoNode* node, const std::string& path,
                        std::shared_ptr<IsoReadFailure> failure) {
    if (!node || iso_node_get_type(node) != LIBISO_FILE) return node;
    IsoDir* parent = iso_node_get_parent(node);
    IsoFile* file = reinterpret_cast<IsoFile*>(node);
    IsoStream* input = iso_file_get_stream(file);
    if (!parent || !input) return node;
    XinfoCopies xinfo;
    if (!xinfo.Copy(node)) return node;
    auto stream = NewPieceStream(input, path, std::move(failure));
    if (!stream) return node;

    // The folder's reference to the node becomes ours while it is out.
    const std::string name = iso_node_get_name(node);
    if (iso_node_take(node) < 0) return node;
    ScopeGuard putBack([&] { iso_dir_add_node(parent, node, ISO_REPLACE_NEVER); });
    IsoFile* created = nullptr;
    if (iso_image_add_new_file(image, parent, name.c_str(), stream.get(), &created) < 0 || !created) return node;
    stream.release();  // the new node's
    putBack.Dismiss();
    IsoNode* made = reinterpret_cast<IsoNode*>(created);
    CopyAttributes(node, file, made);
    xinfo.HandTo(made);
    iso_node_unref(node);
    return made;
}
