// The caldra:// scheme of one web context: caldra://app/ paths are answered by serve_asset,
// every other host with a 404. The scheme is registered secure and CORS-enabled, so the page
// is a secure context with a stable origin (its storage persists) and its worker loads.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace vop::shell {

void register_app_scheme(WebKitWebContext* context);

}  // namespace vop::shell
