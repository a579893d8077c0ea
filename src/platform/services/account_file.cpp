/*
 * Stores a device account and unacknowledged scores as small text files. An account file holds the
 * decimal player id and the secret as 64 hex digits; it is written through a temporary file, and
 * loading it for sign-in adds checks of file type and mode to the plain parse. Scores are appended
 * one line at a time to a sibling file, then read back and deleted together.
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
  // Other characters become '_', which keeps a path separator out of the file name: host "::1"
  // with port 7000 gives services-__1-7000.account.
  for (char c : host) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-') ? c : '_';
  return dataDir / ("services-" + safe + "-" + std::to_string(port) + ".account");
}

std::optional<DeviceAccount> readAccount(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string id, hex;
  // The limit of 19 digits keeps stoull below from throwing: 9999999999999999999 still fits in 64
  // bits, while some 20-digit numbers do not.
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

std::optional<DeviceAccount> loadAccount(const std::filesystem::path& path, std::string& notice) {
  notice.clear();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // no account yet
  // lstat does not follow links, so a symbolic link counts as damaged here, and the rename below
  // moves the link, not its target.
  auto a = S_ISREG(st.st_mode) ? readAccount(path) : std::nullopt;
  if (!a) {
    const std::string aside = path.string() + ".damaged";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    notice = "the account file " + path.string() + " is damaged; it was moved to " + aside +
             " and this device signs up anew" + (ec ? " (moving it failed: " + ec.message() + ")" : "");
    return std::nullopt;
  }
  // Tests the group and other permission bits: 0640 & 077 leaves 040, so the mode is tightened,
  // while 0600 leaves 0.
  if ((st.st_mode & 077) != 0) {
    // Anyone who can read the file can sign in as this player.
    const bool fixed = ::chmod(path.c_str(), 0600) == 0;
    notice = "the account file " + path.string() + " could be read by others; " +
             (fixed ? "it is now the owner's only (mode 0600)" : "making it the owner's only failed");
  }
  return a;
}

std::filesystem::path keptScoresPath(const std::filesystem::path& accountFile) {
  auto p = accountFile;
  p.replace_extension(".scores");
  return p;
}

bool keepScore(const std::filesystem::path& file, const std::string& board, int64_t value) {
  // Board identifiers are short words; anything else would break the file's lines.
  if (board.empty() || board.size() > 64 || value < 0 ||
      board.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") != std::string::npos)
    return false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = board + " " + std::to_string(value) + "\n";
  // A short write counts as failure, and success also needs the fsync.
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::vector<std::pair<std::string, int64_t>> takeKeptScores(const std::filesystem::path& file) {
  std::vector<std::pair<std::string, int64_t>> out;
  std::ifstream in(file);
  std::string board;
  long long value = 0;
  while (in >> board >> value)
    if (value >= 0) out.emplace_back(board, value);
  in.close();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return out;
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
  // O_EXCL fails on an existing name, so a temporary file left by an interrupted write has to be
  // unlinked first.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  // The data is synced before the rename, so the final name does not come to point at contents not
  // yet on disk.
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool newDeviceSecret(std::array<uint8_t, 32>& out) {
  size_t got = 0;
  while (got < out.size()) {
    // getrandom may return fewer bytes than asked, so each pass continues at the first unfilled
    // byte.
    const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
