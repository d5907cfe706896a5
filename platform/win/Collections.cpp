/*
 * Defines the runtime class data that the two array classes declare.
 */
#include "platform/win/Collections.h"

IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
