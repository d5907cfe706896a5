/*
 * Sorts WebKit's load errors into the few reasons the program knows. The browser window asks
 * IsCancellation first and LoadFailureOf only for what remains, since a cancelled load would
 * otherwise come out as Other. Both read the error without a null check, so they need a real one.
 */
#include "platform/webview/helper/LoadFailureOf.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace ui {

namespace {

// libsoup 2 reports transport failures as its HTTP error with these codes;
// newer versions pass GLib's own errors on.
enum SoupTransportStatus { kCantResolve = 2, kCantResolveProxy = 3, kCantConnect = 4, kCantConnectProxy = 5, kSslFailed = 6 };

WebLoadFailure SoupFailureOf(int code)
{
    switch (code) {
    case kCantResolve: case kCantResolveProxy: return WebLoadFailure::HostNotFound;
    case kCantConnect: case kCantConnectProxy: return WebLoadFailure::CannotConnect;
    case kSslFailed: return WebLoadFailure::Certificate;
    default: return WebLoadFailure::Other;
    }
}

} // namespace

bool IsCancellation(const GError* error)
{
    // Policy and plugin errors count whatever their code, network errors only when cancelled.
    return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
           (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

WebLoadFailure LoadFailureOf(const GError* error)
{
    // The domain is found by its name, so no libsoup header is needed. This comes first because
    // the codes mean something only within that domain: 2 here is an unresolved host.
    if (error->domain == g_quark_from_static_string("soup-http-error-quark"))
        return SoupFailureOf(error->code);
    if (error->domain == G_RESOLVER_ERROR)
        return WebLoadFailure::HostNotFound;
    if (error->domain == G_TLS_ERROR)
        return WebLoadFailure::Certificate;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE))
        return WebLoadFailure::CannotConnect;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return WebLoadFailure::TimedOut;
    // Whatever is not recognised still counts as a failure, just without a reason.
    return WebLoadFailure::Other;
}

} // namespace ui
