/*
 * Finds the content type of a path and answers with that type's index in a shared image list,
 * fetching and flattening the icon on the first request and using the map after that.
 */
#include "vrx/controls/VrxShellIcons.h"

#include "platform/ui/ContentType.h"
#include "platform/ui/SysColors.h"

namespace {

constexpr COLORREF kMask = 0xFF00FF;

// The icon over the list's white: faint pixels become the mask colour.
ImagePixels onWhite(ImagePixels icon)
{
    for (auto& p : icon.pixels) {
        std::uint32_t a = p >> 24;
        if (a < 40) {
            p = 0xFF00FF;
            continue;
        }
        // Weighs the colour against white by alpha: black at alpha 128 gives 255 * 127 / 255 =
        // 127.
        auto blend = [a](std::uint32_t c) { return (c * a + 0xFF * (0xFF - a)) / 0xFF; };
        p = 0xFF000000u | blend((p >> 16) & 0xFF) << 16 | blend((p >> 8) & 0xFF) << 8 | blend(p & 0xFF);
    }
    return icon;
}

} // namespace

CVrxShellIcons::CVrxShellIcons()
    : m_images(ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK, 8, 8))
{
}

CVrxShellIcons::~CVrxShellIcons()
{
    ImageList_Destroy(m_images);
}

int CVrxShellIcons::IconOf(const std::string& path, bool isFolder)
{
    std::string type = ui::ContentTypeOf(path, isFolder);
    auto known = m_byType.find(type);
    if (known != m_byType.end())
        return known->second;
    SIZE size = ImageList_GetIconSize(m_images);
    ImagePixels icon = ui::ContentTypeIcon(type, size.cx);
    int index = icon.width == size.cx && icon.height == size.cy ? ImageList_AddMasked(m_images, onWhite(icon), kMask) : -1;
    // A failure is stored as -1 too, so a type without a usable icon is not looked up again.
    m_byType[type] = index;
    return index;
}
