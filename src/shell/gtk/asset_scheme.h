#pragma once
// Serves the embedded asset table under the page's own scheme, and hands the requests
// to the bridge's own address to the bridge.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/app_builder.h"

namespace plumquill::shell::gtk {

// `assets` must outlive the context; `bridge` gets every request to kBridgePath.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           const std::vector<EmbeddedAsset>& assets,
                           std::function<void(WebKitURISchemeRequest*)> bridge);

// Answers `request` with `body` as its whole content.
void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view type,
             std::string body);

}  // namespace plumquill::shell::gtk
