#pragma once
// The fixed texts the local-files commands answer with; every other failure is the
// system's own text (see os_error_text).
#include <string_view>

namespace plumquill::storage::messages {

inline constexpr std::string_view kNoUserFolder = "사용자 데이터 폴더를 찾을 수 없습니다.";
inline constexpr std::string_view kBackupNotesInvalid = "로컬 백업의 메모 형식이 올바르지 않습니다.";
inline constexpr std::string_view kAttachmentIdInvalid = "첨부 파일 식별자가 올바르지 않습니다.";
inline constexpr std::string_view kAttachmentDataInvalid = "첨부 파일 데이터가 올바르지 않습니다.";
inline constexpr std::string_view kAttachmentTooLarge = "첨부 파일은 10MB 이하만 저장할 수 있습니다.";
inline constexpr std::string_view kAttachmentEmpty = "빈 파일(0바이트)은 첨부할 수 없습니다.";
inline constexpr std::string_view kStoredAttachmentInvalid = "로컬 첨부 파일 복구본이 올바르지 않습니다.";
inline constexpr std::string_view kNoParentFolder = "저장 폴더가 올바르지 않습니다.";
// Followed by ": " and the folder's path.
inline constexpr std::string_view kFolderOfAnotherUser = "다른 사용자 소유의 폴더라 사용할 수 없습니다";
// Followed by ": " and the path the file was moved to.
inline constexpr std::string_view kForeignFileSetAside =
    "다른 사용자가 넣었거나 다른 곳에 연결된 파일이라 읽지 않고 옮겨 두었습니다";
inline constexpr std::string_view kNoLocalDataFolder = "로컬 데이터 폴더를 찾을 수 없습니다.";
inline constexpr std::string_view kWriteZero = "failed to write whole buffer";
inline constexpr std::string_view kClockBeforeEpoch = "system clock is set before 1970-01-01 00:00:00 UTC";

}  // namespace plumquill::storage::messages
