/*
 * Draws the amber button skin of the forms and registers the program's pictures, tying a resource
 * id and type to the function that draws the image. One call sets up the framework's images first,
 * then the program's pictures, the skin's layout text and the tool bars.
 */
#include "app/AurivoImages.h"

#include "app/Aurivo.h"
#include "app/AurivoAbout.h"
#include "app/AurivoArt.h"
#include "app/AurivoToolBars.h"
#include "app/TasksPaneView.h"

#include "platform/win/StringTable.h"
#include "vrx/VRXImages.h"
#include "vrx/controls/VrxAboutLogos.h"

namespace {

// Warm amber buttons that stand out on the forms' blue-grey backgrounds.
ImagePixels buttonSkin()
{
    static const ButtonSkinLook looks[3] = {{0xFFFFF6E5, 0xFFF2D49B, 0xFF9C7A3C},
                                            {0xFFFFFBF2, 0xFFF7DFAE, 0xFFC98A1B},
                                            {0xFFE9C37A, 0xFFF6E2B8, 0xFF8A5A0E}};
    return DrawButtonSkin(looks);
}

} // namespace

void RegisterAurivoImages()
{
    RegisterFrameworkImages();
    RegisterGeneratedImage(IDB_AURIVO_BUTTON_SKIN, RT_PNG_NAME, &buttonSkin);
    RegisterGeneratedImage(IDB_TASK_ICONS, RT_PNG_NAME, &DrawTaskIcons);
    RegisterGeneratedImage(IDB_SPLASH, RT_PNG_NAME, &DrawSplash);
    RegisterGeneratedImage(IDI_APP, RT_PNG_NAME, &DrawAppIcon);
    RegisterGeneratedImage(IDI_TRAY_RECORDING, RT_PNG_NAME, &DrawRecordingIcon);
    RegisterGeneratedImage(IDB_FORM_ABOUT_LOGO, RT_BITMAP_NAME, &DrawProductLogo);
    // The layout string has the same id as the skin's picture, 168, so a change to one usually
    // concerns the other.
    RegisterStringTable({{IDB_AURIVO_BUTTON_SKIN, kButtonSkinLayout}});
    RegisterAurivoToolBars();
}
