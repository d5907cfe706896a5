#include "platform/discdevice/IsoVolumeId.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The primary volume descriptor is sector 16; its volume identifier takes
// bytes 40 to 71, padded with blanks.
constexpr off_t kIdentifierStart = 16 * 2048 + 40;
constexpr size_t kIdentifierBytes = 32;

// U+00C0 to U+017F by their base letter; '*' marks the letters written as two.
constexpr const char kLatin1[] = "AAAAAA*CEEEEIIIIDNOOOOO_OUUUUY**AAAAAA*CEEEEIIIIDNOOOOO_OUUUUY*Y";
constexpr const char kLatinA[] =
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIII**JJKKKLLLLLLLLLLNNNNNNNNNOOOOOO**RRRRRRSSSSSSSSTTTTTTUUUUUUUUUU"
    "UUWWYYYZZZZZZS";

std::string BaseLetters(unsigned code) {
    switch (code) {
    case 0xC6: case 0xE6: return "AE";
    case 0xDE: case 0xFE: return "TH";
    case 0xDF: return "SS";
    case 0x132: case 0x133: return "IJ";
    case 0x152: case 0x153: return "OE";
    default: break;
    }
    if (code >= 0xC0 && code < 0x100) return std::string(1, kLatin1[code - 0xC0]);
    if (code >= 0x100 && code < 0x180) return std::string(1, kLatinA[code - 0x100]);
    return "_";
}

// The code point at text[i] (a byte that starts no valid sequence counts as
// one unknown character); i moves past it.
unsigned NextCodePoint(const std::string& text, size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    unsigned code = lead & (0x3F >> extra);
    for (size_t k = 0; k < extra; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return extra ? code : 0xFFFD;
}

// libburn reads the source on a thread of its own and frees it on another,
// with its own synchronisation in between; the lock makes that hand-over
// ours too.
//
// libburn asks for one 2 KB sector at a time, and each read of libisofs's
// source takes the lock of the ring buffer that libisofs's writer thread
// fills 2 KB at a time: with both threads at one block a lock, each wakes
// the other over and over (thousands of futex calls for 100 MB). So the
// source takes a megabyte of the image from libisofs at a time, never past
// the image's end (libisofs's source cannot say how much of a longer read it
// gave before its end), and hands libburn its sectors from it.
struct Patched {
    burn::burn_source* inner;
    char identifier[kIdentifierBytes];
    std::mutex lock;
    off_t position = 0;  // the bytes taken from the inner source
    std::unique_ptr<unsigned char[]> chunk;  // from the first read on
    int begin = 0, end = 0;  // the chunk's bytes not handed out yet
};

constexpr int kChunkBytes = 1 << 20;

Patched* Of(burn::burn_source* source) { return static_cast<Patched*>(source->data); }

// Bytes of the inner source, the identifier written in as they pass.
int InnerRead(Patched* p, unsigned char* buffer, int size) {
    const int n = p->inner->read_xt ? p->inner->read_xt(p->inner, buffer, size) : p->inner->read(p->inner, buffer, size);
    if (n <= 0) return n;
    const off_t from = std::max<off_t>(p->position, kIdentifierStart);
    const off_t to = std::min<off_t>(p->position + n, kIdentifierStart + off_t(kIdentifierBytes));
    if (from < to) std::memcpy(buffer + (from - p->position), p->identifier + (from - kIdentifierStart), size_t(to - from));
    p->position += n;
    return n;
}

// size bytes, as libisofs's source gives them, or fewer only when the
// inner source ends or fails (its 0 or -1 when nothing came before).
int Read(burn::burn_source* source, unsigned char* buffer, int size) {
    Patched* p = Of(source);
    std::lock_guard<std::mutex> hold(p->lock);
    int got = 0;
    while (got < size) {
        if (p->begin == p->end) {
            const off_t left = p->inner->get_size(p->inner) - p->position;
            if (left < off_t(size - got)) {
                // The end of the image, or a read past it: as the inner source reads it.
                const int n = InnerRead(p, buffer + got, size - got);
                return n > 0 ? got + n : got > 0 ? got : n;
            }
            if (!p->chunk) p->chunk.reset(new (std::nothrow) unsigned char[kChunkBytes]);
            if (!p->chunk) return got > 0 ? got : -1;
            const int n = InnerRead(p, p->chunk.get(), int(std::min<off_t>(left, kChunkBytes)));
            if (n <= 0) return got > 0 ? got : n;
            p->begin = 0;
            p->end = n;
        }
        const int n = std::min(size - got, p->end - p->begin);
        std::memcpy(buffer + got, p->chunk.get() + p->begin, size_t(n));
        p->begin += n;
        got += n;
    }
    return got;
}

off_t GetSize(burn::burn_source* source) { return Of(source)->inner->get_size(Of(source)->inner); }

int SetSize(burn::burn_source* source, off_t size) { return Of(source)->inner->set_size(Of(source)->inner, size); }

int Cancel(burn::burn_source* source) {
    burn::burn_source* inner = Of(source)->inner;
    return inner->cancel ? inner->cancel(inner) : 1;
}

void FreeData(burn::burn_source* source) {
    Patched* p = Of(source);
    p->lock.lock();
    p->lock.unlock();
    burn::burn_source_free(p->inner);
    delete p;
}

}  // namespace

std::string IsoVolumeId(const std::string& utf8) {
    std::string id;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned code = NextCodePoint(utf8, i);
        if (code < 0x80) {
            const char c = char(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
            id += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
        } else {
            id += BaseLetters(code);
        }
    }
    return id.substr(0, kIdentifierBytes);
}

burn::burn_source* WithPrimaryVolumeId(burn::burn_source* inner, const std::string& volumeId) {
    // libburn frees the source itself, with free().
    auto* source = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    if (!source) return inner;  // the image as libisofs makes it, its name unpatched
    auto* patched = new Patched{inner, {}, {}, 0, nullptr};
    std::memset(patched->identifier, ' ', kIdentifierBytes);
    const std::string id = IsoVolumeId(volumeId);
    std::memcpy(patched->identifier, id.data(), id.size());
    source->refcount = 1;
    source->get_size = GetSize;
    source->set_size = SetSize;
    source->free_data = FreeData;
    source->data = patched;
    source->version = 1;
    source->read_xt = Read;
    source->cancel = Cancel;
    return source;
}
