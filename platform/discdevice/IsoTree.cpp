/*
 * Mirrors local files and folders into a libisofs image, and keeps beside it a flat item list that
 * callers walk by number. Init must succeed first, since it makes the image and the root item that
 * AddItem hangs the rest on. BuildImage then names the image and lays it out as a stream, which
 * ReadImageData takes from front to back; CreateWriteSource gives that stream up and makes one for
 * a writer instead. Both kinds of stream come from CreateSource and share m_readFailure, which
 * WriteOutcome consults to turn an apparently good result into a failure.
 */
#include "platform/discdevice/IsoTree.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include "platform/discdevice/BurnLibrary.h"
#include "platform/discdevice/IsoPieceStream.h"
#include "platform/discdevice/IsoVolumeId.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <dirent.h>
#include <sys/stat.h>

namespace {

using BurnLibrary::IsoErrorText;

// Trailing slashes go first, so "/data/music/" gives "music" and not an empty name.
std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Cuts at 259 bytes to leave room for the closing zero in the 260 byte buffer.
void CopyText(char out[260], const std::string& text) {
    size_t n = std::min<size_t>(text.size(), 259);
    text.copy(out, n);
    out[n] = 0;
}

}  // namespace

IsoTree::IsoTree(const DravixEvents& events, bool joliet, bool rockRidge)
    : m_events(events), m_joliet(joliet), m_rockRidge(rockRidge) {}

IsoTree::~IsoTree() {
    // The stream reads from the image, so it is ended before the image reference is given up.
    FreeSource();
    if (m_image) iso_image_unref(m_image);
}

int IsoTree::Init(DravixResult& r) {
    if (!BurnLibrary::Init()) return r.Fail(EN_FAILURE, "libisofs could not be initialised");
    int rc = iso_image_new(m_volume.c_str(), &m_image);
    if (rc < 0) return r.Fail(EN_MEMORY_ALLOCATION_FAILED, IsoErrorText(rc));
    // Links are stored as links, which agrees with the lstat in AddPath.
    iso_tree_set_follow_symlinks(m_image, 0);
    // The root must be the first item: ids are index + 1, and the walks stop at item 1. Its parent
    // 0 is no valid id.
    m_items.push_back(Item{0, "", "", true, iso_image_get_root(m_image), {}});
    return EN_SUCCESS;
}

const IsoTree::Item* IsoTree::Get(uint32_t id) const {
    return id >= 1 && id <= m_items.size() ? &m_items[id - 1] : nullptr;
}

// The parent must be a valid id, as it is not checked here. The push_back may move the items, so
// an Item pointer taken from Get before this call must not be used after it. The event is raised
// once the item is linked into its parent.
int IsoTree::AddNode(uint32_t parent, const std::string& name, const std::string& source, bool folder, void* node) {
    m_items.push_back(Item{parent, name, source, folder, node, {}});
    uint32_t id = uint32_t(m_items.size());
    m_items[parent - 1].children.push_back(id);
    m_events.Raise(DRAVIX_EVENT_TREE_ITEM, const_cast<char*>(source.c_str()), const_cast<char*>(name.c_str()));
    return int(id);
}

int IsoTree::AddItem(const char* source, const char* name, int kind, uint32_t parent, DravixResult& r) {
    // Parent 0 stands for the root folder.
    if (parent == 0) parent = 1;
    const Item* dir = Get(parent);
    if (!dir || !dir->folder) return r.Fail(EN_NOT_FOUND, "the parent item is not a folder of this tree");
    std::string disc = name ? name : "";
    if (kind == DRAVIX_ITEM_FOLDER) {
        if (disc.empty()) return r.Fail(EN_INVALID_INPUT_PARAMETER, "a folder needs a name");
        IsoDir* created = nullptr;
        int rc = iso_tree_add_new_dir(static_cast<IsoDir*>(dir->node), disc.c_str(), &created);
        if (rc < 0) return r.Fail(EN_INVALID_INPUT_PARAMETER, disc + ": " + IsoErrorText(rc));
        AddNode(parent, disc, "", true, created);
        return EN_SUCCESS;
    }
    if (kind != DRAVIX_ITEM_FROM_PATH || !source || !*source)
        return r.Fail(EN_INVALID_INPUT_PARAMETER, "an item needs a source path");
    // A relative path is taken from the current folder.
    std::error_code error;
    // Normalising takes out "." and ".." parts, so the name taken from the path below is a real
    // one: "music/../films/" ends in "films".
    std::string full = std::filesystem::absolute(source, error).lexically_normal().string();
    if (error) return r.Fail(EN_SYSTEM_CALL_FAILED, std::string(source) + ": " + error.message(), uint32_t(error.value()));
    if (full.size() > 1 && full.back() == '/') full.pop_back();
    if (disc.empty()) disc = BaseName(full);
    return AddPath(full, disc, parent, r);
}

// Adds one path, and for a folder all below it, by calling itself through AddFolderEntries. When
// it fails part way, the items added so far stay in the tree.
int IsoTree::AddPath(const std::string& source, const std::string& name, uint32_t parent, DravixResult& r) {
    // Tested again for each entry, so an abort also stops the adding of a large folder.
    if (aborted) return r.Fail(EN_USER_EXCEPTION, "aborted");
    struct stat st;
    // lstat describes a link itself and not its target, so a link to a folder is never descended
    // into and a circle of links cannot recurse without end.
    if (lstat(source.c_str(), &st) != 0) return r.FailErrno(source);
    IsoDir* dir = static_cast<IsoDir*>(m_items[parent - 1].node);
    if (S_ISDIR(st.st_mode)) {
        IsoDir* created = nullptr;
        int rc = iso_tree_add_new_dir(dir, name.c_str(), &created);
        if (rc < 0) return r.Fail(EN_INVALID_INPUT_PARAMETER, name + ": " + IsoErrorText(rc));
        // The mask keeps the permission bits and drops the file type that st_mode also holds.
        iso_node_set_permissions(reinterpret_cast<IsoNode*>(created), st.st_mode & 07777);
        iso_node_set_mtime(reinterpret_cast<IsoNode*>(created), st.st_mtime);
        int id = AddNode(parent, name, source, true, created);
        return AddFolderEntries(source, uint32_t(id), r);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return EN_SUCCESS;  // devices, sockets: not on a disc
    IsoNode* node = nullptr;
    int rc = iso_tree_add_new_node(m_image, dir, name.c_str(), source.c_str(), &node);
    if (rc < 0) return r.Fail(EN_INVALID_INPUT_PARAMETER, source + ": " + IsoErrorText(rc));
    // The returned node must be the one stored, since the one passed in may have been replaced in
    // its folder.
    node = WithPieceReads(m_image, node, source, m_readFailure);  // its content read in pieces, not 2 KB blocks
    AddNode(parent, name, source, false, node);
    return EN_SUCCESS;
}

// All names are read and the folder closed before the descent, so deep trees do not hold one open
// handle per level.
int IsoTree::AddFolderEntries(const std::string& folder, uint32_t parent, DravixResult& r) {
    DIR* d = opendir(folder.c_str());
    if (!d) return r.FailErrno(folder);
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    // readdir gives no fixed order; sorting makes item ids and events come out the same for the
    // same content.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        int en = AddPath(folder + "/" + n, n, parent, r);
        if (en != EN_SUCCESS) return en;
    }
    return EN_SUCCESS;
}

burn::burn_source* IsoTree::CreateSource(uint64_t& size, DravixResult& r) {
    IsoWriteOpts* opts = nullptr;
    int rc = iso_write_opts_new(&opts, 0);
    if (rc < 0) { r.Fail(EN_MEMORY_ALLOCATION_FAILED, IsoErrorText(rc)); return nullptr; }
    // Level 3 lets a file take several extents, which files of 4 GB and more need.
    iso_write_opts_set_iso_level(opts, 3);
    iso_write_opts_set_rockridge(opts, m_rockRidge);
    iso_write_opts_set_joliet(opts, m_joliet);
    iso_write_opts_set_joliet_long_names(opts, 1);
    iso_write_opts_set_joliet_longer_paths(opts, 1);
    iso_write_opts_set_always_gmt(opts, 1);
    burn::burn_source* src = nullptr;
    // Cleared before the stream is made, because libisofs's writer thread starts with it and may
    // record a failure at once.
    m_readFailure->Clear();
    rc = iso_image_create_burn_source(m_image, opts, reinterpret_cast<::burn_source**>(&src));
    // libisofs has copied the options by now, so they are freed whether or not the call succeeded.
    iso_write_opts_free(opts);
    if (rc < 0) { r.Fail(EN_FAILURE, "the image could not be laid out: " + IsoErrorText(rc)); return nullptr; }
    src = WithPrimaryVolumeId(src, m_volume);
    size = uint64_t(src->get_size(src));
    return src;
}

void IsoTree::FreeSource() {
    if (!m_source) return;
    // Cancelling first ends libisofs's writer thread, which could otherwise be waiting for a
    // reader that no longer comes.
    m_source->cancel(m_source);
    burn::burn_source_free(m_source);
    m_source = nullptr;
}

int IsoTree::BuildImage(const std::string& volume, const std::string& text1, const std::string& text2, DravixResult& r) {
    // An empty name keeps the one before, "CDROM" at first. The names are set before CreateSource,
    // which lays the image out with them.
    if (!volume.empty()) m_volume = volume;
    iso_image_set_volume_id(m_image, m_volume.c_str());
    iso_image_set_application_id(m_image, text1.c_str());
    iso_image_set_data_preparer_id(m_image, text2.c_str());
    FreeSource();
    m_source = CreateSource(m_size, r);
    m_readPos = 0;
    m_built = m_source != nullptr;
    return m_source ? EN_SUCCESS : EN_FAILURE;
}

burn::burn_source* IsoTree::CreateWriteSource(uint64_t& size, DravixResult& r) {
    FreeSource();
    m_readPos = 0;
    return CreateSource(size, r);
}

int IsoTree::WriteOutcome(int en, DravixResult& r) const {
    const std::string failure = m_readFailure->Text();
    // A recorded failure overrides even EN_SUCCESS, since the stream runs on to its full length
    // with zeros in place of the file. A user's abort keeps its own code.
    if (failure.empty() || en == EN_USER_EXCEPTION) return en;
    return r.Fail(EN_INVALID_INPUT_PARAMETER, failure);
}

int IsoTree::ResetImageRead(DravixResult& r) {
    if (!m_built) return r.Fail(EN_INVALID_STATE, "the image has not been built");
    if (m_source && m_readPos == 0) return EN_SUCCESS;
    FreeSource();
    m_source = CreateSource(m_size, r);
    m_readPos = 0;
    return m_source ? EN_SUCCESS : EN_FAILURE;
}

int IsoTree::ReadImageData(uint32_t count, void* buffer, DravixResult& r) {
    if (!m_source)
        return r.Fail(EN_INVALID_STATE, m_built ? "the image went to a writer; reset the read first" : "the image has not been built");
    // The whole request is refused and nothing read: with 2048 bytes left, a count of 4096 gives
    // EN_RANGE, not a short read.
    if (m_readPos + count > m_size) return r.Fail(EN_RANGE, "read beyond the end of the image");
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < count) {
        if (aborted) return r.Fail(EN_USER_EXCEPTION, "aborted");
        // The source may give fewer bytes than asked, hence the loop.
        int n = m_source->read_xt(m_source, out + got, int(count - got));
        // WriteOutcome puts the name of the unreadable file, if one was recorded, in place of this
        // general message.
        if (n <= 0) return WriteOutcome(r.Fail(EN_FAILURE, "the image stream ended early"), r);
        got += uint32_t(n);
    }
    m_readPos += got;
    return WriteOutcome(EN_SUCCESS, r);
}

// Counts folder levels with the root as 1; a file takes the level of its folder. One pass is
// enough because a parent is always added before its children. For /a/b/file the levels are 2, 3
// and 3, so the depth is 3.
int IsoTree::Depth() const {
    std::vector<int> level(m_items.size(), 1);
    int depth = 1;
    for (size_t i = 1; i < m_items.size(); ++i) {
        level[i] = level[m_items[i].parent - 1] + (m_items[i].folder ? 1 : 0);
        depth = std::max(depth, level[i]);
    }
    return depth;
}

uint32_t IsoTree::FirstItem(uint32_t item) const {
    const Item* it = Get(item);
    return it && !it->children.empty() ? it->children.front() : 0;
}

// Walks the tree below root depth first: the first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one. If root holds folder A with file x, then file y,
// the calls give A, x, y and 0. Reaching root again ends the walk, so its own siblings are not
// visited.
uint32_t IsoTree::NextItem(uint32_t root, uint32_t item) const {
    const Item* it = Get(item);
    if (!it || !Get(root)) return 0;
    if (!it->children.empty()) return it->children.front();
    while (item != root && item != 1) {
        const Item& cur = m_items[item - 1];
        const std::vector<uint32_t>& sib = m_items[cur.parent - 1].children;
        auto pos = std::find(sib.begin(), sib.end(), item);
        if (pos + 1 != sib.end()) return *(pos + 1);
        item = cur.parent;
    }
    return 0;
}

int IsoTree::ItemInfo(uint32_t item, char path[260], char name[260], char kind[260]) const {
    const Item* it = Get(item);
    if (!it) return EN_NOT_FOUND;
    if (path) CopyText(path, it->source);
    if (name) CopyText(name, it->name);
    if (kind) CopyText(kind, it->folder ? "folder" : "file");
    // The buffers are filled in either case; the code tells that the source path was cut. 259
    // bytes still fit, 260 do not.
    return it->source.size() < 260 ? EN_SUCCESS : EN_PATH_TOO_LONG;
}

void IsoTree::Abort() {
    aborted = true;
    // The flag is seen between two reads; the cancel reaches the stream itself.
    if (m_source) m_source->cancel(m_source);
}
