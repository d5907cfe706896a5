// The entry of the libcurl module (CurlTransfer.h).
#include "platform/http/CurlTransfer.h"

#include <type_traits>

// Unmangled and exported, because http::Transfer looks it up by the string "HttpTransfer".
extern "C" __attribute__((visibility("default"))) void HttpTransfer(const http::Request& request,
                                                                     http::ITransferSink& sink, http::Outcome* outcome)
{
    // A lookup by name checks no types, so a changed signature must fail here.
    static_assert(std::is_same_v<decltype(&::HttpTransfer), http::TransferFunction>);
    *outcome = http::CurlTransfer(request, sink);
}
