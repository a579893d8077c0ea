#pragma once

// The device's services account: the player id the server gave and the 256-bit device secret,
// one file per server address in the data directory, readable and writable by its owner only
// (mode 0600). The secret comes from the operating system's random source.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct DeviceAccount {
  uint64_t playerId = 0;  // 0 until the server has registered the secret
  std::array<uint8_t, 32> secret{};
};

// dataDir/"services-<host>-<port>.account"
std::filesystem::path accountPath(const std::filesystem::path& dataDir, const std::string& host, uint16_t port);
// nullopt when the file is missing or not in the expected form.
std::optional<DeviceAccount> readAccount(const std::filesystem::path& path);
// readAccount() for the sign-in: a file in no expected form is moved aside to PATH.damaged (so
// that a new account does not overwrite it), a file others may read is made the owner's only;
// `notice` then says what was done, for the player.
std::optional<DeviceAccount> loadAccount(const std::filesystem::path& path, std::string& notice);

// Score reports the server did not acknowledge, kept beside the account (PATH of the account
// with ".scores" in place of ".account"), one "BOARD VALUE" a line, to go out at the next
// sign-in. takeKeptScores() reads and removes them.
std::filesystem::path keptScoresPath(const std::filesystem::path& accountFile);
bool keepScore(const std::filesystem::path& file, const std::string& board, int64_t value);
std::vector<std::pair<std::string, int64_t>> takeKeptScores(const std::filesystem::path& file);
// Writes atomically (a temporary file renamed over the old one) with mode 0600; false on error.
bool writeAccount(const std::filesystem::path& path, const DeviceAccount& account);
// 32 bytes from getrandom(2); false when the source fails.
bool newDeviceSecret(std::array<uint8_t, 32>& out);

}  // namespace platform
