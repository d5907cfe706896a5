// The transfer of HttpTransfer.h on libcurl, in the module kCurlModule that
// http::Transfer loads at its first call.
#pragma once

#include "platform/http/HttpTransfer.h"

namespace http {

constexpr const char* kCurlModule = "HttpCurl.so";

Outcome CurlTransfer(const Request& request, ITransferSink& sink);

// The module's entry "HttpTransfer".
using TransferFunction = void (*)(const Request& request, ITransferSink& sink, Outcome* outcome);

} // namespace http
