/*
 * Connects the web view's custom scheme to the asset table. register_app_scheme() installs
 * answer_request() on a context, and WebKit then calls it for each request to the scheme. The
 * callback checks the address, gets the asset and wraps status, headers and body in a WebKit
 * response.
 */
#include "shell/app_scheme.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/app_uri.hpp"
#include "shell/assets.hpp"

namespace vop::shell {

namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // An address outside the app's root keeps the default answer, a 404 with an empty body, which
    // the next step fills in.
    ServedAsset asset = uri && path && is_app_uri(uri) ? serve_asset(path) : ServedAsset{};
    if (asset.status == 404 && asset.body.empty()) {
        asset.content_type = "text/plain; charset=utf-8";
        asset.body = "not found";
    }
    // g_bytes_new copies the body, so the stream does not depend on the local asset after this
    // function returns.
    GBytes* bytes = g_bytes_new(asset.body.data(), asset.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status),
                                          soup_status_get_phrase(static_cast<guint>(asset.status)));
    webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
    // The headers replace the response's own, so the type goes among them too.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", asset.content_type.c_str());
    for (const auto& [name, value] : asset.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes ownership of the headers, which is why they are not released below with
    // the other objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
    // A string_view promises no terminating zero, so a std::string supplies the C string.
    const std::string scheme(app_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vop::shell
