/*
 * Makes the forms' small section icons out of the task pane's picture strip and registers them by
 * id. A generator draws the whole strip, copies one 16 x 16 cell and turns the key colour
 * transparent. Several ids may share a task's picture, as 221 and 224 share the radio's.
 */
#include "app/FormIcons.h"

#include "app/AurivoArt.h"
#include "app/TaskTable.h"

namespace {

constexpr int kIconSize = 16;
constexpr std::uint32_t kKey = 0xFFFF00FF;

// The registration takes a function without arguments, so the task number is a template argument
// and each task gets a function of its own.
template <int Task>
ImagePixels TaskIcon()
{
    const ImagePixels strip = DrawTaskIcons();
    ImagePixels icon{kIconSize, kIconSize, {}};
    icon.pixels.reserve(kIconSize * kIconSize);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            // The strip is stored row by row: with a width of 320, task 2, x = 5, y = 1 reads
            // pixel 320 + 32 + 5 = 357.
            const std::uint32_t pixel = strip.pixels[static_cast<std::size_t>(y * strip.width + Task * kIconSize + x)];
            icon.pixels.push_back(pixel == kKey ? 0u : pixel);
        }
    return icon;
}

} // namespace

void RegisterFormIcons()
{
    const std::pair<UINT, ImageGenerator> icons[] = {
        {221, &TaskIcon<TASK_RADIO>},  {184, &TaskIcon<TASK_BURN>},   {208, &TaskIcon<TASK_RIPPER>},
        {216, &TaskIcon<TASK_VIEW>},   {215, &TaskIcon<TASK_GENERAL>}, {186, &TaskIcon<TASK_ABOUT>},
        {182, &TaskIcon<TASK_UPDATE>}, {224, &TaskIcon<TASK_RADIO>},  {226, &TaskIcon<TASK_CONVERT>},
        {223, &TaskIcon<TASK_ABOUT>},
    };
    for (const auto& [id, draw] : icons)
        RegisterGeneratedImage(id, RT_PNG_NAME, draw);
    // The disc forms' section icons.
    const std::pair<UINT, ImageGenerator> discIcons[] = {
        {183, &TaskIcon<TASK_ERASE>}, {185, &TaskIcon<TASK_BURN>}, {209, &TaskIcon<TASK_CONVERT>},
        {210, &TaskIcon<TASK_COPYCD>},
    };
    for (const auto& [id, draw] : discIcons)
        RegisterGeneratedImage(id, RT_PNG_NAME, draw);
    // The ripping form's section icons.
    const std::pair<UINT, ImageGenerator> ripIcons[] = {
        {211, &TaskIcon<TASK_CONVERT>}, {312, &TaskIcon<TASK_PLAYER>}, {304, &TaskIcon<TASK_RIPPER>},
    };
    for (const auto& [id, draw] : ripIcons)
        RegisterGeneratedImage(id, RT_PNG_NAME, draw);
}
