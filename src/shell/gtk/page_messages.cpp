/*
 * Carries text between processes in memory files. The sender copies its bytes into a new file,
 * seals it and returns the descriptor; the receiver maps the file from a descriptor list into a
 * GBytes that owns the mapping.
 */
#include "shell/gtk/page_messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plumquill::shell::gtk {

namespace {

constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

struct Mapping {
  void* address;
  std::size_t size;
};

GBytes* map_sealed_file(int fd) {
  struct stat info {};
  if (fd < 0 || (::fcntl(fd, F_GET_SEALS) & kSeals) != kSeals || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return nullptr;
  const auto size = static_cast<std::size_t>(info.st_size);
  // mmap refuses a zero length, so an empty file becomes an empty GBytes, distinct from the null
  // of a failure.
  if (size == 0) return g_bytes_new(nullptr, 0);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) return nullptr;
  // The mapping outlives its descriptor, which the caller closes right after this returns.
  return g_bytes_new_with_free_func(
      address, size,
      [](gpointer data) {
        auto* mapping = static_cast<Mapping*>(data);
        ::munmap(mapping->address, mapping->size);
        delete mapping;
      },
      new Mapping{address, size});
}

}  // namespace

int sealed_text_file(const void* data, std::size_t size, bool nul_after) {
  const int fd = ::memfd_create(kPageMessage, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  static constexpr char kNul = '\0';
  const struct {
    const char* at;
    std::size_t size;
  } parts[] = {{static_cast<const char*>(data), size}, {&kNul, nul_after ? 1u : 0u}};
  // A write may take only part: if 6 of 10 bytes go, the next pass starts 6 further on with 4
  // left. Parts of size zero are skipped.
  for (auto [at, left] : parts) {
    while (left > 0) {
      const ssize_t written = ::write(fd, at, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // close can overwrite errno, so the cause is kept across it.
        const int error = written < 0 ? errno : EIO;
        ::close(fd);
        errno = error;
        return -1;
      }
      at += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // Sealing must follow the last write, since F_SEAL_WRITE makes later ones fail.
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

GBytes* map_sealed_text_file(GUnixFDList* files) {
  // The list returns a duplicate descriptor, which is closed here whether or not mapping succeeds.
  const int fd = files && g_unix_fd_list_get_length(files) == 1 ? g_unix_fd_list_get(files, 0, nullptr) : -1;
  GBytes* text = map_sealed_file(fd);
  if (fd >= 0) ::close(fd);
  return text;
}

}  // namespace plumquill::shell::gtk
