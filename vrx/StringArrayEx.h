// A text array and a 32-bit value array that archives store as objects with
// their class name (schema 0), so records can hold them as archived members
// and loading creates them again.
#pragma once

#include "platform/win/Collections.h"

class CStringArrayEx : public CStringArray {
    DECLARE_SERIAL(CStringArrayEx)

public:
    CStringArrayEx() = default;
    // Copies every element.
    CStringArrayEx(const CStringArrayEx& other);
};

class CDWordArrayEx : public CDWordArray {
    DECLARE_SERIAL(CDWordArrayEx)
};
