/*
 * Opens and prepares one SQLite database, then answers each store call by running a statement
 * prepared at start. open() decides first whether the file is intact, belongs to this server and
 * has a known schema, and only then changes it and prepares the statements. A call wraps its
 * statement in a Statement, binds, steps and copies the rows out before the wrapper resets it.
 * SQLite errors go through fail() as StoreError, which open() turns into a text for the operator.
 * Calls share the connection and its statements, so two calls on one store must not overlap.
 */
#include "services/sqlite_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace services {
namespace {

// 1: accounts with salt and hash; 2: accounts with a public key (the salt and hash of an
// account made before stay until its next sign-in, then are emptied).
constexpr int kSchemaVersion = 2;
// PRAGMA application_id of a trelvan-services database: "TrSv". Files of schema 1 carry none
// and get it at their next start.
constexpr int kApplicationId = 0x54725376;

// Reads one integer; -1 when the statement gives none.
int pragmaInt(sqlite3* db, const char* sql) {
  // A failed prepare also gives -1 and does not throw, so callers must treat -1 as a value of its
  // own. open() does: an application id of -1 is neither 0 nor this server's, so the file is
  // refused.
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return -1;
  const int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
  sqlite3_finalize(s);
  return v;
}

// Rows of `best` hold one player's best value per board and span; `start` is the span's first
// second (0 for all time), so old days and weeks stay as history and never need clearing.
// The rank index serves "top N of a span" as one index range walk.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  salt BLOB NOT NULL,
  hash BLOB NOT NULL,
  pubkey BLOB);
CREATE TABLE IF NOT EXISTS friends(
  owner INTEGER NOT NULL,
  friend INTEGER NOT NULL,
  recent INTEGER NOT NULL,
  PRIMARY KEY(owner, friend)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS best(
  board TEXT NOT NULL,
  span INTEGER NOT NULL,
  start INTEGER NOT NULL,
  player INTEGER NOT NULL,
  value INTEGER NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY(board, span, start, player)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS friends_kind ON friends(owner, recent);
CREATE INDEX IF NOT EXISTS best_rank ON best(board, span, start, value, at, player);
)sql";

// Borrows a prepared statement for one use. It never finalizes it, since the store keeps it for
// the next call; the destructor resets it, which ends its read or write, and clears the bindings
// so that no value carries over. Two of these must not hold the same statement at once.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* s) : s_(s) {}
  ~Statement() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Statement& bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the viewed text need not
  // outlive it.
  Statement& bind(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int i, const uint8_t* p, size_t n) {
    sqlite3_bind_blob(s_, i, p, static_cast<int>(n), SQLITE_TRANSIENT);
    return *this;
  }
  int step() { return sqlite3_step(s_); }
  sqlite3_stmt* get() { return s_; }

 private:
  sqlite3_stmt* s_;
};

// Copies a blob only when its length is exactly N; a NULL, emptied or wrongly sized one leaves
// `out` all zeros, never partly filled.
template <size_t N>
void column(sqlite3_stmt* s, int i, std::array<uint8_t, N>& out) {
  out.fill(0);
  const void* p = sqlite3_column_blob(s, i);
  const int n = sqlite3_column_bytes(s, i);
  if (p && n == static_cast<int>(N)) std::memcpy(out.data(), p, N);
}

// Reads columns by position, so both account SELECTs must keep the order id, name, salt, hash,
// pubkey. The row's pointers die at the next step or reset; everything is copied into the Account
// before that.
Account readAccount(sqlite3_stmt* s) {
  Account a;
  a.id = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
  a.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  column(s, 2, a.salt);
  column(s, 3, a.hash);
  // A NULL pubkey has 0 bytes, so an account without a key gets an empty optional and not a
  // zero-filled key.
  if (sqlite3_column_bytes(s, 4) == static_cast<int>(protocol::kPublicKeySize)) {
    a.key.emplace();
    column(s, 4, *a.key);
  }
  return a;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, std::string& error) {
  std::unique_ptr<SqliteStore> st(new SqliteStore());
  // SQLite usually hands back a handle even when opening fails. It is kept in the store, so the
  // message below can be read from it and the destructor closes it on every early return.
  const int rc = sqlite3_open_v2(path.c_str(), &st->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + path + ": " + (st->db_ ? sqlite3_errmsg(st->db_) : sqlite3_errstr(rc));
    return nullptr;
  }
  // Waits up to 2000 ms for another connection's lock before a statement reports busy.
  sqlite3_busy_timeout(st->db_, 2000);
  try {
    // quick_check reads every page: a damaged file stops the start here, before anything is
    // written into it.
    sqlite3_stmt* check = st->prepare("PRAGMA quick_check");
    std::string verdict;
    // An intact file gives the single row "ok"; a damaged one gives a row per problem, joined here
    // into one text.
    while (sqlite3_step(check) == SQLITE_ROW) {
      if (!verdict.empty()) verdict += "; ";
      verdict += reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    // sqlite3_finalize returns the error of the last step, so a check that broke off while reading
    // is caught even if it gave no row.
    const int checkRc = sqlite3_finalize(check);
    if (checkRc != SQLITE_OK || verdict != "ok") {
      error = "the database " + path + " is damaged (" + (verdict.empty() ? sqlite3_errmsg(st->db_) : verdict) +
              "); restore it from a backup or move it aside. The server does not start on a damaged database";
      return nullptr;
    }
    sqlite3_stmt* ver = st->prepare("PRAGMA user_version");
    const int version = sqlite3_step(ver) == SQLITE_ROW ? sqlite3_column_int(ver, 0) : -1;
    sqlite3_finalize(ver);
    // Another program's database must not get this server's tables added: a file is ours by its
    // application id, or (schema 1, before the id) by holding none but our tables.
    const int appId = pragmaInt(st->db_, "PRAGMA application_id");
    std::string foreign;
    // Lists tables that are neither this store's nor SQLite's own; the names also go into the
    // operator's message.
    sqlite3_stmt* tables = st->prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ('accounts', 'friends', 'best') "
        "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (sqlite3_step(tables) == SQLITE_ROW)
      foreign += (foreign.empty() ? "" : ", ") + std::string(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
    sqlite3_finalize(tables);
    const int anyTable = pragmaInt(st->db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    // With id 0, a new file (version 0, no tables) passes, and so does schema 1 holding only known
    // tables. Version 0 with any table is refused, even if the table is called accounts, because
    // nothing marks it as this server's.
    if ((appId != 0 && appId != kApplicationId) || (appId == 0 && (!foreign.empty() || (version == 0 && anyTable > 0)))) {
      char id[16];
      std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(appId));
      error = "the database " + path + " belongs to another program (application id " + id +
              (foreign.empty() ? std::string() : ", tables " + foreign) +
              ") and is no trelvan-services database; give the server a file of its own";
      return nullptr;
    }
    if (version > kSchemaVersion) {
      error = "the database " + path + " was written by a newer trelvan-services (schema " + std::to_string(version) +
              "); this one knows schema " + std::to_string(kSchemaVersion);
      return nullptr;
    }
    // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so the column has to be added
    // here; the account statements below name pubkey and would not prepare without it.
    if (version == 1) st->exec("ALTER TABLE accounts ADD COLUMN pubkey BLOB");
    st->exec("PRAGMA journal_mode=WAL");
    st->exec("PRAGMA synchronous=FULL");
    st->exec(kSchema);
    st->exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
    st->exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str());
    // salt and hash are NOT NULL, so an account with only a key stores empty blobs there.
    st->insertAccount_ = st->prepare("INSERT INTO accounts(name, salt, hash, pubkey) VALUES(?1, x'', x'', ?2)");
    st->accountById_ = st->prepare("SELECT id, name, salt, hash, pubkey FROM accounts WHERE id = ?1");
    st->accountByName_ = st->prepare("SELECT id, name, salt, hash, pubkey FROM accounts WHERE name = ?1");
    st->rename_ = st->prepare("UPDATE accounts SET name = ?2 WHERE id = ?1");
    st->setKey_ = st->prepare("UPDATE accounts SET pubkey = ?2, salt = x'', hash = x'' WHERE id = ?1");
    // A list is read from its first kListedFriends entries (added by name first), through the
    // owner-and-kind index: the work per page stays bounded however many rows a player has.
    const std::string listed = std::to_string(kListedFriends);
    // The LIMIT sits inside the subquery, so counting stops early: an owner with 1500 rows gives
    // 1000.
    st->friendCount_ =
        st->prepare(("SELECT count(*) FROM (SELECT 1 FROM friends WHERE owner = ?1 LIMIT " + listed + ")").c_str());
    // The WHERE applies to the update only. A stored 1 with a new 0 becomes 0; a stored 0 with a
    // new 1 stays 0, and the statement still succeeds.
    st->upsertFriend_ = st->prepare(
        "INSERT INTO friends(owner, friend, recent) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(owner, friend) DO UPDATE SET recent = excluded.recent WHERE excluded.recent = 0");
    // The inner query cuts the list by kind before names are known; the outer one then sorts that
    // bounded set by kind and name and takes the page. Note the numbering: ?2 is the offset, ?3
    // the limit.
    st->friends_ = st->prepare(
        ("SELECT a.id, a.name, f.recent FROM (SELECT friend, recent FROM friends WHERE owner = ?1 ORDER BY recent "
         "LIMIT " + listed + ") f JOIN accounts a ON a.id = f.friend ORDER BY f.recent, a.name LIMIT ?3 OFFSET ?2")
            .c_str());
    // Lower is better. With 500 stored, 480 replaces both value and time, while 500 or 510 changes
    // nothing, so a tie keeps the time already stored.
    st->upsertBest_ = st->prepare(
        "INSERT INTO best(board, span, start, player, value, at) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(board, span, start, player) DO UPDATE SET value = excluded.value, at = excluded.at "
        "WHERE excluded.value < best.value");
    // The ORDER BY follows best_rank's columns after the three fixed ones, so rows come out of the
    // index already sorted. Equal values rank by earlier time, then by lower player id.
    st->topPublic_ = st->prepare(
        "SELECT player, value FROM best WHERE board = ?1 AND span = ?2 AND start = ?3 "
        "ORDER BY value, at, player LIMIT ?4");
    // Parameters 1 to 4 mean the same as in topPublic_, which lets top() bind both alike; ?5 is
    // the player whose circle is shown.
    st->topSocial_ = st->prepare(
        "SELECT player, value FROM best WHERE board = ?1 AND span = ?2 AND start = ?3 "
        "AND (player = ?5 OR player IN (SELECT friend FROM friends WHERE owner = ?5 AND recent = 0)) "
        "ORDER BY value, at, player LIMIT ?4");
  } catch (const StoreError& e) {
    // Opening does not yet read the file's content, so a file that is not a database can fail as
    // late as the first statement and end here.
    error = "the database " + path + " is damaged or not a trelvan-services database (" + e.what() +
            "); restore it from a backup or move it aside. The server does not start on it";
    return nullptr;
  }
  return st;
}

SqliteStore::~SqliteStore() {
  // Statements go before the connection, because sqlite3_close refuses to close while one is left.
  // After an early return from open() they are still null, which sqlite3_finalize ignores.
  for (sqlite3_stmt* s :
       {insertAccount_, accountById_, accountByName_, upsertFriend_, friends_, upsertBest_, topPublic_, topSocial_,
        rename_, setKey_, friendCount_})
    sqlite3_finalize(s);
  sqlite3_close(db_);
}

// The caller owns the result: open() finalizes its temporary ones itself, and the members are left
// to the destructor.
sqlite3_stmt* SqliteStore::prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) fail("prepare");
  return s;
}

void SqliteStore::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("exec");
}

// Must run before any other call on db_, since the error code and text describe the latest call
// only.
void SqliteStore::fail(const char* what) {
  // SQLite words a full disk as "database or disk is full" or, on a failed write, "disk I/O
  // error"; the operator is told which it is.
  const bool full = sqlite3_errcode(db_) == SQLITE_FULL || sqlite3_system_errno(db_) == ENOSPC;
  throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_) +
                   (full ? " (the disk is full: free space where the database lives)" : ""));
}

std::optional<uint64_t> SqliteStore::createAccount(std::string_view name, const protocol::PublicKey& key) {
  Statement s(insertAccount_);
  s.bind(1, name).blob(2, key.data(), key.size());
  const int rc = s.step();
  // The name column is UNIQUE with NOCASE, so "anna" collides with a stored "Anna". NOCASE folds
  // ASCII letters only.
  if (rc == SQLITE_CONSTRAINT) return std::nullopt;
  if (rc != SQLITE_DONE) fail("create account");
  // id is an INTEGER PRIMARY KEY and therefore the rowid itself.
  return static_cast<uint64_t>(sqlite3_last_insert_rowid(db_));
}

bool SqliteStore::renameAccount(uint64_t id, std::string_view name) {
  Statement s(rename_);
  s.bind(1, static_cast<int64_t>(id)).bind(2, name);
  const int rc = s.step();
  // A clash is with another row only: giving an account its own name in other letter case
  // succeeds. True means no clash, also when no account has this id.
  if (rc == SQLITE_CONSTRAINT) return false;
  if (rc != SQLITE_DONE) fail("rename account");
  return true;
}

void SqliteStore::setKey(uint64_t id, const protocol::PublicKey& key) {
  // One UPDATE sets the key and empties salt and hash, so no state with only half of the move is
  // ever stored.
  Statement s(setKey_);
  s.bind(1, static_cast<int64_t>(id)).blob(2, key.data(), key.size());
  if (s.step() != SQLITE_DONE) fail("move account to its key");
}

int SqliteStore::friendCount(uint64_t owner) {
  Statement s(friendCount_);
  s.bind(1, static_cast<int64_t>(owner));
  // count(*) gives a row even for an owner without friends (0), so a missing row can only be an
  // error.
  if (s.step() != SQLITE_ROW) fail("count friends");
  return sqlite3_column_int(s.get(), 0);
}

std::optional<Account> SqliteStore::account(uint64_t id) {
  Statement s(accountById_);
  s.bind(1, static_cast<int64_t>(id));
  const int rc = s.step();
  if (rc == SQLITE_ROW) return readAccount(s.get());
  // SQLITE_DONE without a row means no such account; any other code is a failure and must not pass
  // for "not found".
  if (rc != SQLITE_DONE) fail("read account");
  return std::nullopt;
}

std::optional<Account> SqliteStore::accountByName(std::string_view name) {
  Statement s(accountByName_);
  s.bind(1, name);
  const int rc = s.step();
  if (rc == SQLITE_ROW) return readAccount(s.get());
  if (rc != SQLITE_DONE) fail("read account");
  return std::nullopt;
}

void SqliteStore::addFriend(uint64_t owner, uint64_t friendId, bool recent) {
  Statement s(upsertFriend_);
  s.bind(1, static_cast<int64_t>(owner)).bind(2, static_cast<int64_t>(friendId)).bind(3, recent ? 1 : 0);
  if (s.step() != SQLITE_DONE) fail("add friend");
}

std::vector<FriendRow> SqliteStore::friends(uint64_t owner, int offset, int limit) {
  Statement s(friends_);
  s.bind(1, static_cast<int64_t>(owner)).bind(2, offset).bind(3, limit);
  std::vector<FriendRow> out;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    out.push_back({static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0)),
                   reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)),
                   sqlite3_column_int(s.get(), 2) != 0});
  }
  // The loop also ends on an error; without this check a list cut short would look complete.
  if (rc != SQLITE_DONE) fail("read friends");
  return out;
}

void SqliteStore::insertBest(std::string_view board, const ScoreReport& r) {
  // The loop index is both the position in `starts` and the stored span number. top() looks rows
  // up by the number of its TimeSpan, so the two orders must agree.
  for (int span = 0; span < 3; ++span) {
    // Made anew for each span, because SQLite rejects binding to a statement that has been stepped
    // and not reset.
    Statement s(upsertBest_);
    s.bind(1, board)
        .bind(2, span)
        .bind(3, r.starts[static_cast<size_t>(span)])
        .bind(4, static_cast<int64_t>(r.playerId))
        .bind(5, r.value)
        .bind(6, r.unixSeconds);
    if (s.step() != SQLITE_DONE) fail("record score");
  }
}

void SqliteStore::submitMany(std::string_view board, const std::vector<ScoreReport>& reports) {
  // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
  // midway. It stands outside the try: if it fails, there is no transaction to roll back.
  exec("BEGIN IMMEDIATE");
  try {
    for (const auto& r : reports) insertBest(board, r);
    exec("COMMIT");
  } catch (const StoreError&) {
    // Calls SQLite directly, not exec(): a failing ROLLBACK, for instance when SQLite has already
    // rolled back by itself, would otherwise throw and hide the first error.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStore::submitScore(std::string_view board, uint64_t playerId, int64_t value, int64_t unixSeconds,
                              const std::array<int64_t, 3>& starts) {
  // Even one report writes three rows, so it takes the same transaction and all its spans change
  // together or not at all.
  submitMany(board, {ScoreReport{playerId, value, unixSeconds, starts}});
}

std::vector<BestScore> SqliteStore::top(std::string_view board, protocol::TimeSpan span, int64_t start, int limit,
                                        std::optional<uint64_t> socialOf) {
  Statement s(socialOf ? topSocial_ : topPublic_);
  // `start` is compared for equality, so it must be exactly the span start that was stored with
  // the scores.
  s.bind(1, board).bind(2, static_cast<int64_t>(span)).bind(3, start).bind(4, limit);
  if (socialOf) s.bind(5, static_cast<int64_t>(*socialOf));
  std::vector<BestScore> out;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back({static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0)), sqlite3_column_int64(s.get(), 1)});
  if (rc != SQLITE_DONE) fail("read scores");
  return out;
}

}  // namespace services
