/*
 * Answers the web view's requests for the page's files from the table compiled into the program.
 * For each request serve checks the origin, finds the asset by path and decodes it, and respond
 * wraps the bytes in a WebKit response. An unknown path gets a 404, while an asset that does not
 * decode fails the load itself.
 */
#include "shell/gtk/asset_scheme.h"

#include "shell/assets.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

// Answers `request` with `body` as its whole content.
void respond(WebKitURISchemeRequest* request, int status, const char* reason, std::string_view type,
             std::string body) {
  // Handed over without a copy.
  auto* owned = new std::string(std::move(body));
  // The string must stay alive after this function returns, since WebKit reads the stream later;
  // the bytes object deletes it with its last reference.
  const gsize length = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), length, [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, status, reason);
  const std::string content_type(type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // Also as a header, so that the page's own requests see it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  // The response takes ownership of the headers, so they are not released below with the other
  // objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop the local references; WebKit keeps its own to the response, which holds the stream,
  // which holds the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& assets = *static_cast<const std::vector<EmbeddedAsset>*>(data);
  const bool own = is_page_origin(webkit_uri_scheme_request_get_uri(request));
  // A request for another origin skips the lookup and gets the same 404 as a missing file.
  const EmbeddedAsset* asset = own ? find_asset(assets, webkit_uri_scheme_request_get_path(request)) : nullptr;
  if (!asset) return respond(request, 404, "Not Found", "text/plain", "not found");
  auto decoded = decode_asset(*asset);
  if (!decoded) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, decoded.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  respond(request, 200, "OK", content_type_for(asset->key), std::move(*decoded));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme,
                           const std::vector<EmbeddedAsset>& assets) {
  // The cast merely fits the gpointer parameter: serve reads the table as const again. With no
  // destroy function given, the table stays the caller's.
  auto* served = const_cast<std::vector<EmbeddedAsset>*>(&assets);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, served, nullptr);
}

}  // namespace plumquill::shell::gtk
