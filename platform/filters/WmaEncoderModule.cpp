/*
 * Looks up the encoder module's entries by name at each call and turns a missing entry into false
 * or null.
 */
#include "platform/filters/WmaEncoderModule.h"

#include "platform/com/LazyModule.h"

namespace wma {
namespace {

com::LazyModule& Module()
{
    // Built on the first call and shared by both functions; C++ makes this initialization
    // thread-safe.
    static com::LazyModule module(kWmaEncoderModule);
    return module;
}

} // namespace

bool CanEncode(const audiofile::FileFormat& format)
{
    auto canEncode = Module().EntryAs<CanEncodeFunction>("WmaCanEncode");
    return canEncode && canEncode(format);
}

std::unique_ptr<WmaStreamEncoder> NewEncoder()
{
    auto newEncoder = Module().EntryAs<NewEncoderFunction>("NewWmaEncoder");
    return std::unique_ptr<WmaStreamEncoder>(newEncoder ? newEncoder() : nullptr);
}

} // namespace wma
