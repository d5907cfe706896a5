/*
 * Forwards a transfer to the entry looked up in the libcurl module; without that entry the outcome
 * is Failed with the module's error text.
 */
#include "platform/http/HttpTransfer.h"

#include "platform/com/LazyModule.h"
#include "platform/http/CurlTransfer.h"

namespace http {

Outcome Transfer(const Request& request, ITransferSink& sink)
{
    static com::LazyModule module(kCurlModule);
    auto transfer = module.EntryAs<TransferFunction>("HttpTransfer");
    if (!transfer)
        return Outcome{End::Failed, 0, module.Error()};
    Outcome outcome;
    transfer(request, sink, &outcome);
    return outcome;
}

} // namespace http
