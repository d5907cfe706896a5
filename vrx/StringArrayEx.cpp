/*
 * Registers both array classes for archiving and copies text arrays.
 */
#include "vrx/StringArrayEx.h"

IMPLEMENT_SERIAL(CStringArrayEx, CStringArray, 0)
IMPLEMENT_SERIAL(CDWordArrayEx, CDWordArray, 0)

CStringArrayEx::CStringArrayEx(const CStringArrayEx& other) : CStringArray()
{
    Copy(other);
}
