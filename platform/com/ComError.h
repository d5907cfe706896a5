// The error a wrapper of an interface throws for a failing call, carrying
// the call's HRESULT (what the program catches around such calls).
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdio>
#include <stdexcept>
#include <string>

class ComError : public std::runtime_error {
public:
    explicit ComError(HRESULT hr) : std::runtime_error(Text(hr)), m_hr(hr) {}
    HRESULT Error() const { return m_hr; }

private:
    static std::string Text(HRESULT hr)
    {
        char text[32];
        std::snprintf(text, sizeof text, "COM error 0x%08X", unsigned(hr));
        return text;
    }
    HRESULT m_hr;
};

// Passes a success through; throws ComError for a failure.
inline HRESULT CheckCall(HRESULT hr)
{
    if (FAILED(hr))
        throw ComError(hr);
    return hr;
}
