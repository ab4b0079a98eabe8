#pragma once
// Serves the embedded asset table under the page's own scheme.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/app_builder.h"

namespace plumquill::shell::gtk {

// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           const std::vector<EmbeddedAsset>& assets);

}  // namespace plumquill::shell::gtk
