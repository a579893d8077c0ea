/*
 * Keeps a player id and its secret in a one-line text file: the decimal id, a space and 64 hex
 * digits. writeAccount produces the form that readAccount checks, and accountPath gives each host
 * and port a file of its own.
 */
#include "platform/services/account_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace platform {

std::filesystem::path accountPath(const std::filesystem::path& dataDir, const std::string& host, uint16_t port) {
  std::string safe;
  // Other characters become '_', so a host cannot add a directory level: "::1" with port 7000
  // gives "services-__1-7000.account".
  for (char c : host) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  return dataDir / ("services-" + safe + "-" + std::to_string(port) + ".account");
}

std::optional<DeviceAccount> readAccount(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string id, hex;
  // 64 hex digits make 32 bytes; 19 decimal digits always fit in 64 bits, so stoull cannot
  // overflow.
  if (!(in >> id >> hex) || hex.size() != 64 || id.find_first_not_of("0123456789") != std::string::npos ||
      id.size() > 19)
    return std::nullopt;
  DeviceAccount a;
  a.playerId = std::stoull(id);
  for (size_t i = 0; i < 32; ++i) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &v) != 1) return std::nullopt;
    a.secret[i] = static_cast<uint8_t>(v);
  }
  return a;
}

bool writeAccount(const std::filesystem::path& path, const DeviceAccount& account) {
  std::string text = std::to_string(account.playerId) + " ";
  for (uint8_t b : account.secret) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", b);
    text += h;
  }
  text += "\n";
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const std::string tmp = path.string() + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data is flushed before the rename, so the final name does not point to unwritten content.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool newDeviceSecret(std::array<uint8_t, 32>& out) {
  size_t got = 0;
  while (got < out.size()) {
    // getrandom may return fewer bytes than asked, so the loop continues after those received.
    const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
