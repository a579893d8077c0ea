#pragma once

// The server's persistent state behind one small interface: accounts, friends and each
// player's best score per board and span. SqliteStore is the default; a PostgreSQL store can
// take its place by implementing the same calls (each is one short transaction).
//
// Every write is durable when the call returns: the server acknowledges a score only after
// submitScore() came back, so a crash right after the acknowledgement loses nothing.
// Failures (I/O errors, a full disk) throw StoreError and leave the stored state unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/messages.h"
#include "services/secrets.h"

namespace services {

inline constexpr int kListedFriends = 1000;

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Account {
  uint64_t id = 0;
  std::string name;
  // An account made before public keys keeps the salt and hash of its device secret until its
  // next sign-in moves it over (key set, salt and hash cleared); a newer one has only its key.
  Salt salt{};
  SecretHash hash{};
  std::optional<protocol::PublicKey> key;
};

struct FriendRow {
  uint64_t id = 0;
  std::string name;
  bool recentOpponent = false;
};

struct BestScore {
  uint64_t playerId = 0;
  int64_t value = 0;
};

// One score report: `value` of `playerId` at `unixSeconds`, for the spans that start at
// `starts` (daily, weekly, all time).
struct ScoreReport {
  uint64_t playerId;
  int64_t value;
  int64_t unixSeconds;
  std::array<int64_t, 3> starts;
};

class Store {
 public:
  virtual ~Store() = default;

  // The new account's id; nullopt when another account has the name (in any letter case).
  virtual std::optional<uint64_t> createAccount(std::string_view name, const protocol::PublicKey& key) = 0;
  // Gives the account another name; false when another account has it (in any letter case).
  virtual bool renameAccount(uint64_t id, std::string_view name) = 0;
  // Moves an account made before public keys over to `key`, forgetting its salt and hash.
  virtual void setKey(uint64_t id, const protocol::PublicKey& key) = 0;
  virtual std::optional<Account> account(uint64_t id) = 0;
  virtual std::optional<Account> accountByName(std::string_view name) = 0;

  // Puts `friendId` on `owner`'s list. A friend added by name (recent = false) replaces a
  // recent-opponent entry; a recent-opponent entry never replaces a friend added by name.
  virtual void addFriend(uint64_t owner, uint64_t friendId, bool recent) = 0;
  // `limit` entries of `owner`'s list from `offset` on, friends added by name first, then by
  // name; and how many there are in all. A list holds at most kListedFriends entries (those
  // added by name first), so that reading it costs the same for every player.
  virtual std::vector<FriendRow> friends(uint64_t owner, int offset, int limit) = 0;
  virtual int friendCount(uint64_t owner) = 0;

  // Records `value` for `playerId` on `board` in each span that starts at `starts[span]`,
  // keeping the lower of the new and the stored value (earlier time wins a tie).
  virtual void submitScore(std::string_view board, uint64_t playerId, int64_t value, int64_t unixSeconds,
                           const std::array<int64_t, 3>& starts) = 0;
  // The best `limit` players of a board's span, best first. With `socialOf` set, only that
  // player and the friends they added by name.
  // Records many reports in one transaction (for filling a benchmark's board); the same rules
  // as submitScore().
  virtual void submitMany(std::string_view board, const std::vector<ScoreReport>& reports) = 0;
  virtual std::vector<BestScore> top(std::string_view board, protocol::TimeSpan span, int64_t start, int limit,
                                     std::optional<uint64_t> socialOf) = 0;
};

}  // namespace services
