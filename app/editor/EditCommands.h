// The audio editor form's command ids.
#pragma once

namespace editcmd {

// The ids run without a gap from kNew to kRecord, because CEditForm::OnWndMsg takes a command as
// its own by testing that range.
enum : unsigned {
    kNew = 3000, kOpen = 3001, kSave = 3002, kCut = 3003, kCopy = 3004, kPaste = 3005, kSaveAs = 3006,
    kUndo = 3007, kUndo2 = 3008, kZoomIn = 3009, kZoomOut = 3010, kDefaultView = 3011, kAmplifyUp = 3012,
    kAmplifyDown = 3013, kSilence = 3014, kFadeIn = 3015, kFadeOut = 3016, kInvert = 3017, kNormalise = 3018,
    kRevert = 3019, kPlay = 3020, kPause = 3021, kStop = 3022, kRecord = 3023,
};

} // namespace editcmd
