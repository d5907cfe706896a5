// The audio editor form's two tool bars (174 above the editor, 175 below
// it), their 16 x 16 image strips drawn by the program, their tooltips,
// and the form's two section icons (213, 220).
#pragma once

constexpr unsigned IDR_EDIT_UPPER_TOOLBAR = 174;
constexpr unsigned IDR_EDIT_LOWER_TOOLBAR = 175;
constexpr unsigned IDP_EDIT_STATUS_ICON = 213;
constexpr unsigned IDP_EDIT_EDITOR_ICON = 220;

void RegisterEditToolBars();
