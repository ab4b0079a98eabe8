#pragma once
// Every text a sign-in can end with, as the page shows it behind its own prefix.
#include <string>
#include <string_view>

namespace plumquill::cloud_login::messages {

inline constexpr std::string_view kListenerBusy =
    "로그인 창이 이미 열려 있습니다. 기존 로그인 창을 닫고 다시 시도하세요.";
inline constexpr std::string_view kStateUnavailable = "로그인 상태를 열 수 없습니다.";
inline constexpr std::string_view kNotStarted = "먼저 Google 계정 연결을 시작하세요.";

// The browser's answer on the loopback listener.
inline constexpr std::string_view kNoAnswerPrefix = "로그인 응답을 받지 못했습니다: ";
// A wait that ran out, in words that say what to do.
inline constexpr std::string_view kBrowserTooLate =
    "로그인 응답을 받지 못했습니다: 브라우저에서 로그인이 제한 시간 안에 끝나지 않았습니다. "
    "Ctrl+Alt+M의 ⚙에서 계정 연결을 다시 시작해 주세요.";
inline constexpr std::string_view kMalformedAnswer = "로그인 응답 형식이 올바르지 않습니다.";
inline constexpr std::string_view kStateMismatch = "로그인 확인값이 일치하지 않습니다.";
inline constexpr std::string_view kNoCode = "로그인 승인 코드를 받지 못했습니다.";
// The start address was asked for a second time: someone else may hold what the first
// answer gave.
inline constexpr std::string_view kStartAskedTwice =
    "로그인 시작 주소가 두 번 열렸습니다. 다른 사용자나 프로그램이 로그인을 가로채려 했을 수 있어 로그인을 "
    "중단했습니다. 다시 연결해 주세요.";

// The token exchange.
inline constexpr std::string_view kTokenConnectPrefix = "로그인 서버 연결 실패: ";
inline constexpr std::string_view kTokenRefused = "로그인을 완료하지 못했습니다.";
inline constexpr std::string_view kNoAccessToken = "로그인 서버가 사용자 토큰을 반환하지 않았습니다.";

// The user check.
inline constexpr std::string_view kUserConnectPrefix = "로그인 확인 서버 연결 실패: ";
inline constexpr std::string_view kUserUnreadablePrefix = "로그인 확인 응답을 읽지 못했습니다: ";
// "로그인 토큰 확인 실패 (401 Unauthorized): detail"
inline std::string user_refused(std::string_view status_text, std::string_view detail) {
  return "로그인 토큰 확인 실패 (" + std::string(status_text) + "): " + std::string(detail);
}
inline constexpr std::string_view kUserTokenRejected = "사용자 토큰이 거부되었습니다.";
inline constexpr std::string_view kNoUserId = "로그인 사용자 정보를 확인하지 못했습니다.";

}  // namespace plumquill::cloud_login::messages
