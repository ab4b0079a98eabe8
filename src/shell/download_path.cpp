#include "shell/download_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace plumquill::shell {

namespace {

// A longer "extension" is no type a program would know the file by: it is cut with the rest.
// (Callers leave room for more than this and a number.)
constexpr std::size_t kLongestExtension = 32;
// Numbers tried before the folder counts as full.
constexpr int kLastNumber = 10000;

std::string plain_file_name(std::string_view suggested) {
  std::string name(suggested);
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

// At most `size` bytes of the text's start, never a character's first bytes without the rest.
std::string_view text_start(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

std::string cannot_save(const std::filesystem::path& path, int error) {
  return "다운로드한 파일을 저장할 수 없습니다: " + path.string() + ": " + std::strerror(error);
}

}  // namespace

Result<std::filesystem::path> free_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                                 std::size_t longest_name) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return fail(cannot_save(folder, errno));
  if (!S_ISDIR(info.st_mode)) return fail(cannot_save(folder, ENOTDIR));

  const std::string name = plain_file_name(suggested);
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestExtension;
  const std::string_view stem = has_extension ? std::string_view(name).substr(0, dot) : std::string_view(name);
  const std::string_view extension = has_extension ? std::string_view(name).substr(dot) : std::string_view();
  for (int number = 1; number <= kLastNumber; ++number) {
    const std::string mark = number == 1 ? "" : " (" + std::to_string(number) + ")";
    const std::size_t room = longest_name - mark.size() - extension.size();
    const std::filesystem::path candidate =
        folder / (std::string(text_start(stem, room)) + mark + std::string(extension));
    if (::lstat(candidate.c_str(), &info) == 0) continue;  // taken, by a dangling link too
    if (errno == ENOENT) return candidate;
    return fail(cannot_save(candidate, errno));
  }
  return fail("다운로드한 파일을 저장할 수 없습니다: " + folder.string() + ": 같은 이름의 파일이 너무 많습니다");
}

}  // namespace plumquill::shell
