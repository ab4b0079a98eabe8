#pragma once
// Connecting a Google account through the user's browser: `cloud_begin_login` opens the
// one-shot loopback listener and hands the page the sign-in URL; `cloud_finish_login`
// waits for the browser's answer, exchanges the code at the backend (PKCE, S256) and
// confirms the new access token before giving the page the backend's whole token reply.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "cloud_login/login_config.h"
#include "cloud_login/login_state.h"
#include "tasks/tasks.h"

namespace plumquill::cloud_login {

inline constexpr std::uint16_t kLoopbackPort = 53682;

// The address the browser is handed: "http://127.0.0.1:53682/sign-in?start=" and the token.
std::string sign_in_start_url(std::string_view start_token);

// {"url": the start address}. Runs on the calling thread and never waits for the browser; a task
// of `tasks` ends the sign-in at its deadline when nobody waits for its browser by then.
Result<Json> cloud_begin_login(CloudLoginState& state, TaskRunner& tasks, const CloudLoginConfig& config = {});

// The backend's token reply. Blocks its thread until the browser has answered (within
// the answer timeout) and both backend requests are done; run it on a worker thread.
Result<Json> cloud_finish_login(CloudLoginState& state);
Result<Json> cloud_finish_login(CloudLoginState& state, const CloudLoginConfig& config);

// The S256 code challenge of RFC 7636: base64url of SHA-256 of the verifier, unpadded.
std::string code_challenge_s256(std::string_view code_verifier);

// The backend's authorize URL with its seven query pairs; the browser comes back to the
// callback page with `desktop_state` = `state`. Fails with the URL parser's text when a
// configured URL does not parse.
Result<std::string> sign_in_url(const CloudLoginConfig& config, std::string_view code_challenge,
                                std::string_view state);

}  // namespace plumquill::cloud_login
