/*
 * Keeps accounts, friends and best scores in PostgreSQL over a single libpq connection. open()
 * connects, brings the schema up to date in one transaction and prepares the statements of
 * kStatements; after that nearly every call goes through run(), which names a prepared statement,
 * binds its parameters by position and returns the rows in text form. A lost connection is
 * reopened, and its statements prepared again, at the start of the next call. submitMany() goes
 * its own way, with a COPY and an upsert inside a transaction. Database failures surface as
 * StoreError, except from open(), which turns them into an error text.
 */
#include "services/pg_store.h"

#include <libpq-fe.h>

#include <cstring>
#include <utility>

namespace services {
namespace {

// Schema steps, one per version: step i takes a database at version i to version i + 1. An
// older database is brought up to kSchemaVersion in place, inside the transaction that checks
// it. Names are unique without regard to case through the index on lower(name); friends list
// in byte order of their names, as on SQLite, whatever the database's collation.
constexpr const char* kSteps[] = {
    R"sql(
CREATE TABLE accounts(
  id BIGSERIAL PRIMARY KEY,
  name TEXT NOT NULL,
  salt BYTEA NOT NULL,
  hash BYTEA NOT NULL);
CREATE UNIQUE INDEX accounts_name ON accounts(lower(name));
CREATE TABLE friends(
  owner BIGINT NOT NULL,
  friend BIGINT NOT NULL,
  recent BOOLEAN NOT NULL,
  PRIMARY KEY(owner, friend));
CREATE TABLE best(
  board TEXT NOT NULL,
  span SMALLINT NOT NULL,
  start BIGINT NOT NULL,
  player BIGINT NOT NULL,
  value BIGINT NOT NULL,
  at BIGINT NOT NULL,
  PRIMARY KEY(board, span, start, player));
CREATE INDEX best_rank ON best(board, span, start, value, at, player);
)sql",
    // Public keys; the salt and hash of an account made before stay until its next sign-in.
    "ALTER TABLE accounts ADD COLUMN pubkey BYTEA; CREATE INDEX friends_kind ON friends(owner, recent)",
};
// open() indexes kSteps by the version it finds, so a new step needs kSchemaVersion raised with
// it.
static_assert(std::size(kSteps) == PgStore::kSchemaVersion, "one schema step per version");

// Taken while the schema is checked and upgraded, so that nodes starting together take turns.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7377222601)";

// run() finds a statement by its name; a name that is not in kStatements fails only when the call
// is made.
struct Statement {
  const char* name;
  const char* sql;
};

// The order of the parameters is the order of the values in each run() call, and the column order
// is what the readers below index by. Statements that may decline, such as create_account on a
// taken name or rename_account, say so by returning no row instead of an error. A new statement is
// prepared by being listed here.
constexpr Statement kStatements[] = {
    {"create_account",
     "INSERT INTO accounts(name, salt, hash, pubkey) VALUES($1, '', '', $2) ON CONFLICT (lower(name)) DO NOTHING "
     "RETURNING id"},
    {"account_by_id", "SELECT id, name, salt, hash, pubkey FROM accounts WHERE id = $1"},
    {"account_by_name", "SELECT id, name, salt, hash, pubkey FROM accounts WHERE lower(name) = lower($1)"},
    {"rename_account",
     "UPDATE accounts SET name = $2 WHERE id = $1 AND NOT EXISTS "
     "(SELECT 1 FROM accounts WHERE lower(name) = lower($2) AND id <> $1) RETURNING id"},
    {"set_key", "UPDATE accounts SET pubkey = $2, salt = '', hash = '' WHERE id = $1"},
    // Lists are read from their first 1000 entries (kListedFriends), added by name first.
    {"friend_count", "SELECT count(*) FROM (SELECT 1 FROM friends WHERE owner = $1 LIMIT 1000) f"},
    {"add_friend",
     "INSERT INTO friends(owner, friend, recent) VALUES($1, $2, $3) "
     "ON CONFLICT(owner, friend) DO UPDATE SET recent = excluded.recent WHERE NOT excluded.recent"},
    {"friends",
     "SELECT a.id, a.name, f.recent FROM (SELECT friend, recent FROM friends WHERE owner = $1 ORDER BY recent "
     "LIMIT 1000) f JOIN accounts a ON a.id = f.friend ORDER BY f.recent, a.name COLLATE \"C\" OFFSET $2 LIMIT $3"},
    // The three spans in one statement: one transaction, all or nothing.
    {"submit_score",
     "INSERT INTO best(board, span, start, player, value, at) VALUES"
     "($1, 0, $2, $5, $6, $7), ($1, 1, $3, $5, $6, $7), ($1, 2, $4, $5, $6, $7) "
     "ON CONFLICT(board, span, start, player) DO UPDATE SET value = excluded.value, at = excluded.at "
     "WHERE excluded.value < best.value"},
    {"top_public",
     "SELECT player, value FROM best WHERE board = $1 AND span = $2 AND start = $3 "
     "ORDER BY value, at, player LIMIT $4"},
    {"top_social",
     "SELECT player, value FROM best WHERE board = $1 AND span = $2 AND start = $3 "
     "AND (player = $5 OR player IN (SELECT friend FROM friends WHERE owner = $5 AND NOT recent)) "
     "ORDER BY value, at, player LIMIT $4"},
};

// libpq ends its messages with a newline and may spread them over several; this makes one line of
// them, fit for the log. Null gives an empty text.
std::string trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

}  // namespace

std::string PgStore::describe(const std::string& conninfo) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    PQfreemem(err);
    return "the PostgreSQL database";
  }
  std::string host, port, db, user;
  for (PQconninfoOption* o = opts; o->keyword; ++o) {
    // Options the address does not mention have no value here; the parser does not fill in
    // defaults.
    if (!o->val) continue;
    const std::string k = o->keyword;
    if (k == "host") host = o->val;
    else if (k == "port") port = o->val;
    else if (k == "dbname") db = o->val;
    else if (k == "user") user = o->val;
  }
  PQconninfoFree(opts);
  std::string out = "the PostgreSQL database";
  if (!db.empty()) out += " \"" + db + "\"";
  if (!host.empty()) out += " on " + host + (port.empty() ? "" : ":" + port);
  if (!user.empty()) out += " as " + user;
  return out;
}

namespace {

// Reads a number from a result in text form. A NULL field reads as an empty text and so gives 0;
// callers that must tell them apart ask PQgetisnull first.
int64_t integer(const PGresult* r, int row, int col) { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }

}  // namespace

// A parameter in text form, or bytes (bytea) in binary form.
struct PgStore::Param {
  // For a binary parameter these are the raw bytes, zeros included; run() sends the length along.
  std::string text;
  bool binary = false;
  // The constructors are implicit so that a call can list plain values, as in
  // run("rename_account", {id, name}, ...).
  Param(std::string_view s) : text(s) {}  // NOLINT: parameters read as what they hold
  Param(int64_t v) : text(std::to_string(v)) {}
  Param(uint64_t v) : text(std::to_string(v)) {}
  Param(int v) : text(std::to_string(v)) {}
  // A bare string literal would land here, since pointer to bool is preferred over the conversion
  // to string_view; pass text as a string_view or string.
  Param(bool v) : text(v ? "true" : "false") {}
  template <size_t N>
  Param(const std::array<uint8_t, N>& b) : text(reinterpret_cast<const char*>(b.data()), N), binary(true) {}
};

// Owns a PGresult and clears it once. It can be moved but not copied; a moved-from object holds
// null, which PQclear ignores.
class PgStore::Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  ~Result() { PQclear(r_); }
  const PGresult* get() const { return r_; }
  int rows() const { return PQntuples(r_); }

 private:
  PGresult* r_;
};

// True for a text that starts with either prefix. The "host=... dbname=..." form libpq also knows
// is not recognised.
bool PgStore::isAddress(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

// Returns a store that is ready for use, or nullptr with error set. On each early return st goes
// out of scope, and its destructor closes the connection.
std::unique_ptr<PgStore> PgStore::open(const std::string& conninfo, std::string& error) {
  std::unique_ptr<PgStore> st(new PgStore());
  st->where_ = describe(conninfo);
  st->conn_ = PQconnectdb(conninfo.c_str());
  // PQconnectdb returns null only when out of memory. A failed connection is still an object,
  // which holds the message and has to be finished.
  if (!st->conn_ || PQstatus(st->conn_) != CONNECTION_OK) {
    error = "cannot reach " + st->where_ + ": " + trimmed(st->conn_ ? PQerrorMessage(st->conn_) : "out of memory");
    return nullptr;
  }
  // Messages from the database stay out of the log; errors are reported by the calls.
  PQsetNoticeProcessor(st->conn_, [](void*, const char*) {}, nullptr);
  // PQexec takes several statements in one string, which the schema steps rely on; it stops at the
  // first that fails.
  auto exec = [&](const char* sql) {
    Result r(PQexec(st->conn_, sql));
    const auto s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw StoreError(trimmed(PQerrorMessage(st->conn_)));
    return r;
  };
  try {
    // PostgreSQL's table changes are transactional, so a step that fails leaves the database at
    // the version it had.
    exec("BEGIN");
    // The lock goes with the transaction, whether by COMMIT, ROLLBACK or a closed connection. A
    // second node waits here and then reads the version the first one left.
    exec(kSchemaLock);
    const Result mine(exec("SELECT to_regclass('trelvan_schema') IS NOT NULL"));
    int version = 0;
    if (std::strcmp(PQgetvalue(mine.get(), 0, 0), "t") == 0) {
      const Result v(exec("SELECT version FROM trelvan_schema"));
      // No row or several rows count as damage, marked by -1.
      version = v.rows() == 1 ? static_cast<int>(integer(v.get(), 0, 0)) : -1;
      if (version < 0) {
        exec("ROLLBACK");
        error = st->where_ + " has a damaged schema table (trelvan_schema holds no single version); restore it "
                "from a backup. The server does not start on it";
        return nullptr;
      }
    } else {
      const Result other(exec(
          "SELECT string_agg(relname, ', ' ORDER BY relname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
          "c.relnamespace WHERE n.nspname = current_schema() AND c.relname IN ('accounts', 'friends', 'best')"));
      // string_agg over no rows is NULL, so a value means at least one of the three table names is
      // already taken in this schema.
      if (!PQgetisnull(other.get(), 0, 0)) {
        exec("ROLLBACK");
        error = st->where_ + " holds tables of another program (" + PQgetvalue(other.get(), 0, 0) +
                ") and no trelvan-services schema; give the server a database of its own";
        return nullptr;
      }
      // Version 0 sends a new database through every step below, the same path an old one takes.
      exec("CREATE TABLE trelvan_schema(version INTEGER NOT NULL); INSERT INTO trelvan_schema VALUES(0)");
    }
    // Refused before any step runs, so a newer schema is left as it was.
    if (version > kSchemaVersion) {
      exec("ROLLBACK");
      error = st->where_ + " was written by a newer trelvan-services (schema " + std::to_string(version) +
              "); this one knows schema " + std::to_string(kSchemaVersion);
      return nullptr;
    }
    // A database at version 1 runs kSteps[1] alone; one already at kSchemaVersion runs none.
    for (int v = version; v < kSchemaVersion; ++v) exec(kSteps[v]);
    exec(("UPDATE trelvan_schema SET version = " + std::to_string(kSchemaVersion)).c_str());
    exec("COMMIT");
    // After the commit, because preparing needs the tables and columns the steps made. Prepared
    // statements belong to the session, not to the transaction.
    st->prepareAll();
  } catch (const StoreError& e) {
    // An open transaction needs no ROLLBACK here: closing the connection with st ends it.
    error = "cannot set up " + st->where_ + ": " + e.what();
    return nullptr;
  }
  return st;
}

PgStore::~PgStore() { PQfinish(conn_); }

void PgStore::prepareAll() {
  for (const auto& s : kStatements) {
    // With no parameter types given, the server works them out from how each one is used.
    Result r(PQprepare(conn_, s.name, s.sql, 0, nullptr));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
      throw StoreError(std::string("prepare ") + s.name + ": " + trimmed(PQerrorMessage(conn_)));
  }
}

void PgStore::ensureConnected(const char* what) {
  // PQstatus reports what the last call found and does not probe the connection. The call during
  // which it breaks therefore throws, and the next one reconnects here.
  if (PQstatus(conn_) == CONNECTION_OK) return;
  PQreset(conn_);
  if (PQstatus(conn_) != CONNECTION_OK)
    throw StoreError(std::string(what) + ": cannot reach " + where_ + ": " + trimmed(PQerrorMessage(conn_)));
  // A new session starts without prepared statements, so run() would fail on every name until they
  // are made again.
  prepareAll();
}

// Runs one prepared statement with params as $1, $2 and so on. what says what was being done and
// opens the error message. The caller checks rows() before reading, as an empty result is no
// error.
PgStore::Result PgStore::run(const char* name, std::initializer_list<Param> params, const char* what) {
  ensureConnected(what);
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const Param& p : params) {
    // Points into the Param objects, which live until run() returns. For text libpq ignores the
    // length and reads up to the terminating zero, which std::string provides.
    values.push_back(p.text.data());
    lengths.push_back(static_cast<int>(p.text.size()));
    formats.push_back(p.binary ? 1 : 0);
  }
  Result r(PQexecPrepared(conn_, name, static_cast<int>(values.size()), values.data(), lengths.data(),
                          formats.data(), 0));
  const auto s = PQresultStatus(r.get());
  if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
    throw StoreError(std::string(what) + ": " + trimmed(PQerrorMessage(conn_)));
  return r;
}

namespace {
// Reads row 0, which must exist, in the column order shared by account_by_id and account_by_name:
// id, name, salt, hash, pubkey.
Account readAccount(const PGresult* r) {
  Account a;
  a.id = static_cast<uint64_t>(integer(r, 0, 0));
  a.name = PQgetvalue(r, 0, 1);
  // Results come in text form, bytea as hex.
  auto blob = [&](int col, auto& out) {
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r, 0, col)), &n);
    out.fill(0);
    // A value of another length than the array is not copied, which leaves the array zeroed.
    if (raw && n == out.size()) std::memcpy(out.data(), raw, n);
    PQfreemem(raw);
  };
  blob(2, a.salt);
  blob(3, a.hash);
  // Accounts made before the pubkey column existed have NULL here until set_key fills it, and keep
  // an unset key.
  if (!PQgetisnull(r, 0, 4)) {
    protocol::PublicKey k;
    blob(4, k);
    if (k != protocol::PublicKey{}) a.key = k;
  }
  return a;
}
}  // namespace

std::optional<uint64_t> PgStore::createAccount(std::string_view name, const protocol::PublicKey& key) {
  const Result r = run("create_account", {name, key}, "create account");
  // No row means the name is taken, in whatever letter case.
  if (r.rows() == 0) return std::nullopt;
  return static_cast<uint64_t>(integer(r.get(), 0, 0));
}

bool PgStore::renameAccount(uint64_t id, std::string_view name) {
  // Two renames to one name at once: the unique index refuses the second.
  try {
    // False when the id is unknown or another account has the name. An account may change the
    // letter case of its own name, as the statement leaves its own row out of the test.
    return run("rename_account", {id, name}, "rename account").rows() == 1;
  } catch (const StoreError&) {
    // The error may be the index refusing the name or something else. If the account exists and
    // the name is now held, it is treated as a taken name; otherwise the error goes on to the
    // caller.
    if (account(id) && accountByName(name)) return false;
    throw;
  }
}

// Clears the salt and hash in the same statement, so an account does not keep both kinds of
// credential. An unknown id changes nothing and raises no error.
void PgStore::setKey(uint64_t id, const protocol::PublicKey& key) { run("set_key", {id, key}, "move account to its key"); }

int PgStore::friendCount(uint64_t owner) {
  const Result r = run("friend_count", {owner}, "count friends");
  // The statement stops counting at 1000, so 1000 means that many or more.
  return static_cast<int>(integer(r.get(), 0, 0));
}

std::optional<Account> PgStore::account(uint64_t id) {
  const Result r = run("account_by_id", {id}, "read account");
  if (r.rows() == 0) return std::nullopt;
  return readAccount(r.get());
}

std::optional<Account> PgStore::accountByName(std::string_view name) {
  const Result r = run("account_by_name", {name}, "read account");
  if (r.rows() == 0) return std::nullopt;
  return readAccount(r.get());
}

void PgStore::addFriend(uint64_t owner, uint64_t friendId, bool recent) {
  // Adding by name (recent false) turns an existing recent entry into a named one; a recent add
  // leaves an existing entry as it is.
  run("add_friend", {owner, friendId, recent}, "add friend");
}

std::vector<FriendRow> PgStore::friends(uint64_t owner, int offset, int limit) {
  // Entries added by name come first, then recent ones, each group by name. offset 50 and limit 25
  // give entries 51 to 75 of that order, within the first 1000.
  const Result r = run("friends", {owner, offset, limit}, "read friends");
  std::vector<FriendRow> out;
  for (int i = 0; i < r.rows(); ++i)
    out.push_back({static_cast<uint64_t>(integer(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                   std::strcmp(PQgetvalue(r.get(), i, 2), "t") == 0});
  return out;
}

void PgStore::submitScore(std::string_view board, uint64_t playerId, int64_t value, int64_t unixSeconds,
                          const std::array<int64_t, 3>& starts) {
  // starts holds the start of each span, in the order of span numbers 0 to 2. A lower value wins:
  // with 61000 stored, 60500 replaces it, while another 61000 changes nothing and keeps the
  // earlier time.
  run("submit_score", {board, starts[0], starts[1], starts[2], playerId, value, unixSeconds}, "record score");
}

void PgStore::submitMany(std::string_view board, const std::vector<ScoreReport>& reports) {
  // Must come before BEGIN: a reconnect later on would lose the transaction and its scratch table.
  ensureConnected("record scores");
  // COPY into a scratch table, then one upsert that keeps each player's lowest value (the
  // earliest report of equal values) per span: what the same reports one by one would leave.
  auto exec = [&](const std::string& sql, ExecStatusType want) {
    // Compares with one expected status, since COPY answers PGRES_COPY_IN where the other commands
    // answer PGRES_COMMAND_OK.
    Result r(PQexec(conn_, sql.c_str()));
    if (PQresultStatus(r.get()) != want) throw StoreError("record scores: " + trimmed(PQerrorMessage(conn_)));
  };
  exec("BEGIN", PGRES_COMMAND_OK);
  try {
    // Dropped at commit and undone by a rollback, so the name is free again for the next call on
    // this connection.
    exec("CREATE TEMP TABLE incoming(span SMALLINT, start BIGINT, player BIGINT, value BIGINT, at BIGINT) "
         "ON COMMIT DROP",
         PGRES_COMMAND_OK);
    exec("COPY incoming FROM STDIN", PGRES_COPY_IN);
    std::string chunk;
    auto flush = [&] {
      if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1)
        throw StoreError("record scores: " + trimmed(PQerrorMessage(conn_)));
      chunk.clear();
    };
    // Each report becomes three tab-separated lines, one per span. All fields are numbers, so
    // nothing needs escaping for COPY.
    for (const auto& r : reports) {
      for (int span = 0; span < 3; ++span)
        chunk += std::to_string(span) + '\t' + std::to_string(r.starts[static_cast<size_t>(span)]) + '\t' +
                 std::to_string(r.playerId) + '\t' + std::to_string(r.value) + '\t' + std::to_string(r.unixSeconds) +
                 '\n';
      // Sends in pieces of about 1 MiB, which bounds the memory used and keeps the size well
      // within int.
      if (chunk.size() > (1 << 20)) flush();
    }
    flush();
    if (PQputCopyEnd(conn_, nullptr) != 1) throw StoreError("record scores: " + trimmed(PQerrorMessage(conn_)));
    // Results have to be read until null before the connection takes another command; the outcome
    // of the COPY itself arrives here.
    for (PGresult* r; (r = PQgetResult(conn_)) != nullptr;) {
      const Result held(r);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) throw StoreError("record scores: " + trimmed(PQerrorMessage(conn_)));
    }
    // A string_view need not end in a zero, which libpq expects of a text parameter.
    const std::string boardText(board);
    const char* values[] = {boardText.c_str()};
    // DISTINCT ON is needed because one INSERT may not update the same row twice. If a player
    // reports 61000 and 60500 for one span and start, the sort puts 60500 first and only that row
    // goes in.
    Result upsert(PQexecParams(
        conn_,
        "INSERT INTO best(board, span, start, player, value, at) "
        "SELECT DISTINCT ON (span, start, player) $1, span, start, player, value, at FROM incoming "
        "ORDER BY span, start, player, value, at "
        "ON CONFLICT(board, span, start, player) DO UPDATE SET value = excluded.value, at = excluded.at "
        "WHERE excluded.value < best.value",
        1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(upsert.get()) != PGRES_COMMAND_OK)
      throw StoreError("record scores: " + trimmed(PQerrorMessage(conn_)));
    exec("COMMIT", PGRES_COMMAND_OK);
  } catch (const StoreError&) {
    // The result of the rollback is ignored, so the caller gets the error that caused it.
    Result(PQexec(conn_, "ROLLBACK"));
    throw;
  }
}

std::vector<BestScore> PgStore::top(std::string_view board, protocol::TimeSpan span, int64_t start, int limit,
                                    std::optional<uint64_t> socialOf) {
  // The enum's number is what the span column stores, so its values must agree with the 0, 1 and 2
  // written by the two submit functions.
  const int64_t spanNo = static_cast<int64_t>(span);
  // The social list holds the player and the friends added by name, not the recent ones. In both
  // lists equal values rank by the earlier time, then by the lower player id.
  const Result r = socialOf ? run("top_social", {board, spanNo, start, limit, *socialOf}, "read scores")
                            : run("top_public", {board, spanNo, start, limit}, "read scores");
  std::vector<BestScore> out;
  for (int i = 0; i < r.rows(); ++i)
    out.push_back({static_cast<uint64_t>(integer(r.get(), i, 0)), integer(r.get(), i, 1)});
  return out;
}

}  // namespace services
