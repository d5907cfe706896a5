/*
 * Finds the command for a key press by walking a fixed table and taking the first rule that fits.
 */
#include "app/radio/form/RadioKeys.h"

#include "platform/ui/Messages.h"

namespace {

// F(1) is VK_F1 itself, so F(10) is VK_F1 + 9.
constexpr UINT F(int n)
{
    return static_cast<UINT>(VK_F1) + static_cast<UINT>(n - 1);
}

struct KeyRule {
    WPARAM key;
    int ctrl; // 1 needed, 0 any
    int alt;
    UINT command;
};

// In the order they are tested.
constexpr KeyRule kRules[] = {
    {VK_RETURN, 0, 1, 32810},
    {'S', 0, 1, kKeySaveList},
    {VK_DELETE, 0, 0, 32809},
    {'F', 1, 0, 32819},
    {F(3), 0, 0, kKeyFindNext},
    {F(10), 1, 0, kKeyScan},
    {'A', 1, 0, kKeySelectAll},
    {VK_RETURN, 1, 0, 32803},
    {'P', 1, 0, 32803},
    {VK_SPACE, 0, 0, 32803},
    {VK_MEDIA_PLAY_PAUSE, 0, 0, 32803},
    {'R', 1, 0, kKeyRecordToggle},
    {F(9), 0, 0, 32824},
    {VK_BROWSER_BACK, 0, 0, 32824},
    {F(10), 0, 0, 32825},
    {VK_BROWSER_FORWARD, 0, 0, 32825},
    {VK_VOLUME_MUTE, 0, 0, 1096},
    {'M', 1, 0, 1096},
    {'X', 1, 0, kKeyStopAll},
    {VK_MEDIA_STOP, 0, 0, 32804},
    {'S', 1, 0, 32804},
    {F(7), 0, 0, kKeyRowUp},
    {VK_MEDIA_PREV_TRACK, 0, 0, kKeyRowUp},
    {F(8), 0, 0, kKeyRowDown},
    {VK_MEDIA_NEXT_TRACK, 0, 0, kKeyRowDown},
    {VK_BROWSER_FAVORITES, 0, 0, 32823},
    {VK_BROWSER_SEARCH, 0, 0, 32834},
    {F(2), 0, 0, 32834},
    {'O', 1, 0, 32834},
};

} // namespace

UINT RadioKeyCommand(UINT key, bool ctrl, bool alt)
{
    // A 0 in a rule accepts the modifier pressed or not, so the stricter rule must stand first:
    // Ctrl+F10 meets kKeyScan before the plain F10 rule, which would fit it too. Ctrl+Alt+S gives
    // kKeySaveList for the same reason, and Enter alone fits no rule.
    for (const KeyRule& rule : kRules)
        if (rule.key == key && (!rule.ctrl || ctrl) && (!rule.alt || alt))
            return rule.command;
    return kKeyNone;
}
