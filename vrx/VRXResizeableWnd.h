// The resizeable windows: the resize engine and the dialog and form view
// built on it.
#pragma once

#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXResizeableFormView.h"
