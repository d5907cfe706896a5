// A disc file tree on libisofs (ISO 9660 with Joliet and Rock Ridge) and the
// stream of its laid-out image.
#pragma once

#include "platform/discdevice/DravixObject.h"
#include "platform/discdevice/IsoReadFailure.h"

#include <memory>
#include <string>
#include <vector>

namespace burn {
struct burn_source;
}
struct Iso_Image;

class IsoTree : public DravixObject {
public:
    // joliet and rockRidge: the layout values a and d of the tree's creation.
    IsoTree(const DravixEvents& events, bool joliet, bool rockRidge);
    ~IsoTree() override;

    int Init(DravixResult& r);
    int AddItem(const char* source, const char* name, int kind, uint32_t parent, DravixResult& r);
    int BuildImage(const std::string& volume, const std::string& text1, const std::string& text2, DravixResult& r);
    int ReadImageData(uint32_t count, void* buffer, DravixResult& r);
    int ResetImageRead(DravixResult& r);
    int Depth() const;
    uint32_t Root() const { return m_items.size() > 1 ? 1 : 0; }
    uint32_t FirstItem(uint32_t item) const;
    uint32_t NextItem(uint32_t root, uint32_t item) const;
    uint64_t ImageSize() const { return m_size; }
    int ItemInfo(uint32_t item, char path[260], char name[260], char kind[260]) const;
    void Abort() override;

    // A fresh image stream for a writer (the caller frees it); null on failure.
    // A built image's read stream is given up first (libisofs streams one
    // image once at a time); ResetImageRead starts it again.
    burn::burn_source* CreateWriteSource(uint64_t& size, DravixResult& r);
    // The outcome of a write of that stream that ended as en: failed, naming
    // the file, when a file of the tree could not be read whole as it was
    // added (the image then holds zeros in its place); an abort stays one.
    int WriteOutcome(int en, DravixResult& r) const;

private:
    burn::burn_source* CreateSource(uint64_t& size, DravixResult& r);
    struct Item {
        uint32_t parent;
        std::string name;
        std::string source;
        bool folder;
        void* node;  // IsoDir* for folders, IsoNode* otherwise
        std::vector<uint32_t> children;
    };
    const Item* Get(uint32_t id) const;
    int AddPath(const std::string& source, const std::string& name, uint32_t parent, DravixResult& r);
    int AddNode(uint32_t parent, const std::string& name, const std::string& source, bool folder, void* node);
    int AddFolderEntries(const std::string& folder, uint32_t parent, DravixResult& r);
    void FreeSource();

    DravixEvents m_events;
    bool m_joliet;
    bool m_rockRidge;
    Iso_Image* m_image = nullptr;
    std::vector<Item> m_items;  // id = index + 1; item 1 is the root folder
    std::string m_volume = "CDROM";
    std::shared_ptr<IsoReadFailure> m_readFailure = std::make_shared<IsoReadFailure>();  // of the last stream made
    burn::burn_source* m_source = nullptr;
    uint64_t m_size = 0;
    uint64_t m_readPos = 0;
    bool m_built = false;
};
