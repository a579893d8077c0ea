#pragma once

// The store for operators who run PostgreSQL (15 or newer): the same calls and the same rules
// as SqliteStore, on one database that several server processes may share.
//
// Each call is one transaction; the server acknowledges nothing before its commit came back
// (synchronous_commit as the database sets it, "on" by default). The schema is created and
// upgraded by the server itself under an advisory lock, so that nodes starting together do not
// race; a schema newer than this build knows is refused. The call that finds the connection
// lost answers StoreError (it cannot know whether its commit happened, so it is not sent
// again); the next call reconnects (a restarted database, a failover).

#include <memory>
#include <string>

#include "services/store.h"

struct pg_conn;

namespace services {

class PgStore final : public Store {
 public:
  // The schema version this build writes and reads.
  static constexpr int kSchemaVersion = 2;

  // `conninfo` is a libpq connection string or URL ("postgresql://user@host/db",
  // "host=/run/postgresql dbname=trelvan"). Returns nullptr with `error` set to a sentence for
  // the operator when the database cannot be reached, holds another program's tables or a
  // newer schema.
  static std::unique_ptr<PgStore> open(const std::string& conninfo, std::string& error);
  ~PgStore() override;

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
  void submitMany(std::string_view board, const std::vector<ScoreReport>& reports) override;
  std::vector<BestScore> top(std::string_view board, protocol::TimeSpan span, int64_t start, int limit,
                             std::optional<uint64_t> socialOf) override;

  // True for the addresses that name a PostgreSQL database rather than a SQLite file.
  static bool isAddress(const std::string& db);
  // The database for a log line or a message: name, host, port and user, never a password
  // that the address may carry.
  static std::string describe(const std::string& conninfo);

 private:
  class Result;
  struct Param;
  PgStore() = default;
  void prepareAll();
  // Runs a prepared statement, reconnecting first when an earlier call lost the connection.
  // Throws StoreError.
  Result run(const char* name, std::initializer_list<Param> params, const char* what);
  void ensureConnected(const char* what);

  pg_conn* conn_ = nullptr;
  std::string where_;  // the database as the operator named it, for messages (no password)
};

}  // namespace services
