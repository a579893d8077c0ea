#pragma once

// The default store: one SQLite file in WAL mode with synchronous=FULL, so that every
// committed transaction is on disk before the call returns (a kill -9 or a power cut right
// after an acknowledgement loses nothing).

#include <memory>
#include <string>

#include "services/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace services {

class SqliteStore final : public Store {
 public:
  // Opens or creates the database. Returns nullptr with `error` set to a sentence for the
  // operator when the file cannot be opened, is not a database, fails its integrity check or
  // holds a schema this build does not know. ":memory:" gives a store that lives in memory.
  static std::unique_ptr<SqliteStore> open(const std::string& path, std::string& error);
  ~SqliteStore() override;

  std::optional<uint64_t> createAccount(std::string_view name, const protocol::PublicKey& key) override;
  bool renameAccount(uint64_t id, std::string_view name) override;
  void setKey(uint64_t id, const protocol::PublicKey& key) override;
  std::optional<Account> account(uint64_t id) override;
  std::optional<Account> accountByName(std::string_view name) override;
  void addFriend(uint64_t owner, uint64_t friendId, bool recent) override;
  std::vector<FriendRow> friends(uint64_t owner, int offset, int limit) override;
  int friendCount(uint64_t owner) override;
  void submitScore(std::string_view board, uint64_t playerId, int64_t value, int64_t unixSeconds,
                   const std::array<int64_t, 3>& starts) override;
  std::vector<BestScore> top(std::string_view board, protocol::TimeSpan span, int64_t start, int limit,
                             std::optional<uint64_t> socialOf) override;
  void submitMany(std::string_view board, const std::vector<ScoreReport>& reports) override;

 private:
  SqliteStore() = default;
  sqlite3_stmt* prepare(const char* sql);
  void exec(const char* sql);
  [[noreturn]] void fail(const char* what);
  void insertBest(std::string_view board, const ScoreReport& r);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertAccount_ = nullptr;
  sqlite3_stmt* accountById_ = nullptr;
  sqlite3_stmt* accountByName_ = nullptr;
  sqlite3_stmt* upsertFriend_ = nullptr;
  sqlite3_stmt* friends_ = nullptr;
  sqlite3_stmt* upsertBest_ = nullptr;
  sqlite3_stmt* topPublic_ = nullptr;
  sqlite3_stmt* topSocial_ = nullptr;
  sqlite3_stmt* rename_ = nullptr;
  sqlite3_stmt* setKey_ = nullptr;
  sqlite3_stmt* friendCount_ = nullptr;
};

}  // namespace services
