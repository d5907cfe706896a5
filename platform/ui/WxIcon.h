// Icons of registered images for the units that show them with wxWidgets.
#pragma once

#include "platform/ui/Messages.h"

#include <wx/icon.h>

// The registered PNG image as an icon; not IsOk() when there is none.
wxIcon IconFromResource(UINT id);
