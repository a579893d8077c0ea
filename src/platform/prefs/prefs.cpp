#include "platform/prefs/prefs.h"
#include "platform/log/log.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFile = "prefs.sqlite3";
constexpr const char* kLockFile = "prefs.lock";

// Storage layout: one row per key. `type` is 0 for an integer, 1 for a float; `value` holds the
// integer itself or the float's IEEE-754 bit pattern. Bits rather than REAL because SQLite turns
// a NaN into NULL and may fold -0.0 into 0: the bit pattern reads back exactly, always.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK(type IN (0, 1)),"
    " value INTEGER NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// Connection settings, applied at every open.
// - WAL: a commit appends to the log instead of rewriting pages, so one write costs one
//   sequential append; readers never block (we have none besides ourselves anyway).
// - synchronous=FULL: the log is fsync'ed at every commit. NORMAL would already survive a killed
//   process (the commit sits in the OS page cache), but could lose the last writes when the
//   device loses power or the kernel dies: a reward paid at the finish line must survive a
//   flat battery too. Writes are rare (taps, checkpoints, the finish) and unchanged values are
//   not rewritten, so the fsync per write (about 1 to 10 ms on flash) is affordable.
// - busy_timeout: only a tool outside the game (sqlite3 shell) can hold the file; wait for it
//   up to 2000 ms instead of failing the write at once.
constexpr const char* kPragmas =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;";
constexpr int kBusyTimeoutMs = 2000;

enum class OpenResult { Ok, Damaged, Failed };

OpenResult classify(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenResult::Damaged : OpenResult::Failed;
}

std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

void appendEscapedKey(std::string& out, std::string_view key) {
  for (const char c : key) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

struct Prefs::Db {
  sqlite3* conn = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* clear = nullptr;

  ~Db() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(clear);
    sqlite3_close_v2(conn);
  }

  std::string lastError() const { return conn ? sqlite3_errmsg(conn) : "out of memory"; }

  bool exec(const char* sql, std::string& error) {
    if (sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = lastError();
    return false;
  }
  bool inTransaction() const { return sqlite3_get_autocommit(conn) == 0; }

  // Runs a prepared write statement to completion and readies it for the next use.
  bool run(sqlite3_stmt* stmt, std::string& error) {
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) error = lastError();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }

  bool put(std::string_view key, bool isFloat, int64_t value, std::string& error) {
    // An empty string_view may carry a null pointer, which SQLite would bind as NULL.
    const char* text = key.data() ? key.data() : "";
    if (sqlite3_bind_text(upsert, 1, text, static_cast<int>(key.size()), SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_bind_int(upsert, 2, isFloat ? 1 : 0) != SQLITE_OK ||
        sqlite3_bind_int64(upsert, 3, value) != SQLITE_OK) {
      error = lastError();
      sqlite3_reset(upsert);
      sqlite3_clear_bindings(upsert);
      return false;
    }
    return run(upsert, error);
  }

  // Opens the file, checks it and loads every row into `values`. A read-only open changes
  // nothing that is stored: no journal mode, no table, no write statements. It still opens the
  // file for writing when `fileWritable`, so that SQLite can finish what a killed run left (a
  // log to replay, its index to rebuild) exactly as the game would see the store.
  OpenResult open(const fs::path& file, bool readOnly, bool fileWritable, Table& values, std::string& reason) {
    OpenResult result = openAs(file.string(), false, readOnly, readOnly && !fileWritable, values, reason);
    // Reading a store in WAL mode needs its index file beside it (prefs.sqlite3-shm), which a
    // read-only directory cannot hold. When there is no log (the last run closed cleanly and
    // folded it into the file), the file alone is the whole store and can be read as
    // immutable. With a log, its frames are part of the store, so the error stands.
    std::error_code ec;
    const fs::path log = file.string() + "-wal";
    if (readOnly && !fileWritable && result == OpenResult::Failed &&
        (!fs::exists(log, ec) || fs::file_size(log, ec) == 0)) {
      sqlite3_close_v2(conn);
      conn = nullptr;
      values.clear();
      std::string again;
      result = openAs(immutableUri(file), true, true, true, values, again);
      if (result != OpenResult::Ok) values.clear();
      if (result == OpenResult::Ok) reason.clear();
    }
    return result;
  }

  // "file:<path>?immutable=1", with the characters that URIs reserve escaped.
  static std::string immutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (const char ch : file.string()) {
      if (ch == '%' || ch == '?' || ch == '#') {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
        uri += hex;
      } else {
        uri += ch;
      }
    }
    return uri + "?immutable=1";
  }

  // `name` is a file path, or a "file:" URI when `uri` (only then: a data directory whose path
  // begins with "file:" must stay a path).
  OpenResult openAs(const std::string& name, bool uri, bool readOnly, bool openReadOnly, Table& values,
                    std::string& reason) {
    int mode = openReadOnly ? SQLITE_OPEN_READONLY
               : readOnly   ? SQLITE_OPEN_READWRITE
                            : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (uri) mode |= SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(name.c_str(), &conn, mode | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
      reason = lastError();
      return classify(rc);
    }
    sqlite3_busy_timeout(conn, kBusyTimeoutMs);

    // The first statement reads the header: random bytes fail here with SQLITE_NOTADB.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(conn, "PRAGMA integrity_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(check);
      if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(check, 0);
        const std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
        if (verdict != "ok") {
          sqlite3_finalize(check);
          reason = "integrity check: " + verdict;
          return OpenResult::Damaged;
        }
        rc = SQLITE_OK;
      }
    }
    if (rc != SQLITE_OK) {
      reason = lastError();
      sqlite3_finalize(check);
      return classify(rc);
    }
    sqlite3_finalize(check);

    for (const char* sql : {kPragmas, kCreateTable}) {
      if (readOnly) break;
      rc = sqlite3_exec(conn, sql, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        reason = lastError();
        return classify(rc);
      }
    }

    // A "prefs" table of some other shape makes these fail with a plain SQLITE_ERROR: the
    // file is not a store we can use, so it is treated as damaged (and kept aside).
    const auto prepare = [&](const char* sql, sqlite3_stmt** stmt, unsigned flags) {
      rc = sqlite3_prepare_v3(conn, sql, -1, flags, stmt, nullptr);
      if (rc == SQLITE_OK) return true;
      reason = "unexpected table layout: " + lastError();
      return false;
    };
    // A store killed before its table was first committed holds no table: for a reader that is
    // an empty store (a writer has just created the table above).
    if (readOnly) {
      sqlite3_stmt* table = nullptr;
      rc = sqlite3_prepare_v2(conn, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", -1, &table,
                              nullptr);
      const int found = rc == SQLITE_OK ? sqlite3_step(table) : rc;
      sqlite3_finalize(table);
      if (found == SQLITE_DONE) return OpenResult::Ok;
      if (found != SQLITE_ROW) {
        reason = lastError();
        return classify(found);
      }
    }
    sqlite3_stmt* select = nullptr;
    if (!prepare(kSelectAll, &select, 0)) {
      return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : classify(rc);
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
      const int length = sqlite3_column_bytes(select, 0);
      Value v;
      v.isFloat = sqlite3_column_int(select, 1) == 1;
      const int64_t raw = sqlite3_column_int64(select, 2);
      if (v.isFloat)
        v.f = std::bit_cast<float>(static_cast<uint32_t>(raw));
      else
        v.i = static_cast<int32_t>(raw);
      values.insert_or_assign(std::string(text ? text : "", static_cast<size_t>(length)), v);
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
      reason = lastError();
      values.clear();
      return classify(rc);
    }

    if (readOnly) return OpenResult::Ok;
    if (!prepare(kUpsert, &upsert, SQLITE_PREPARE_PERSISTENT) ||
        !prepare(kDeleteAll, &clear, SQLITE_PREPARE_PERSISTENT)) {
      values.clear();
      return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : classify(rc);
    }
    return OpenResult::Ok;
  }
};

namespace {

// Moves a damaged store and its log out of the way, keeping them for inspection. A stale log
// must not stay beside the fresh file: SQLite would replay its frames into the new store.
bool moveAside(const fs::path& file, fs::path& aside, std::string& error) {
  const std::string base = file.string() + ".damaged-" + utcStamp();
  aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    error = "the preference store " + file.string() + " is damaged and could not be moved aside: " + ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-journal"}) {
    const fs::path side = file.string() + suffix;
    if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
  }
  fs::remove(file.string() + "-shm", ec);  // only an index of the log; rebuilt on open
  return true;
}

}  // namespace

namespace {

// Why an existing store cannot be written, or "" when it can: the directory (SQLite puts its
// log beside the file) or the file refuses writing, or the file system is mounted read-only.
// access() asks the kernel with this process's own rights, so it answers as a write would.
std::string whyNotWritable(const fs::path& dataDir, const fs::path& file) {
  if (::access(dataDir.c_str(), W_OK) != 0)
    return "the directory " + dataDir.string() + " is not writable: " + std::strerror(errno);
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
    return "the file " + file.string() + " is not writable: " + std::strerror(errno);
  return "";
}

// Takes the advisory lock of the data directory: exclusive for a writer, shared for a reader,
// so that a dump never reads a store another game is writing to. A reader that cannot open
// the lock file (a read-only directory without one) reads unlocked: no writer can be there
// without the file. Returns the lock's descriptor, -1 when unlocked, or -2 with `error` set.
int takeLock(const fs::path& dataDir, bool shared, std::string& error) {
  const fs::path lockPath = dataDir / kLockFile;
  // O_CLOEXEC keeps the lock out of programs we launch (the web browser).
  const int fd = shared ? ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC)
                        : ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (shared) return -1;
    error = "cannot open " + lockPath.string() + ": " + std::strerror(errno);
    return -2;
  }
  int rc;
  while ((rc = ::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB)) != 0 && errno == EINTR) {}
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK ? "another Trelvan process is using " + dataDir.string()
                               : "cannot lock " + lockPath.string() + ": " + std::strerror(err);
    return -2;
  }
  return fd;
}

}  // namespace

std::unique_ptr<Prefs> Prefs::open(const fs::path& dataDir, std::string& error, Access access) {
  error.clear();
  std::error_code ec;
  const fs::path file = dataDir / kStoreFile;
  std::string readOnlyReason;
  if (access == Access::ReadOnly) {
    if (!fs::is_directory(dataDir, ec)) {
      error = "the data directory " + dataDir.string() + " does not exist or is not a directory";
      return nullptr;
    }
    readOnlyReason = "opened for reading only";
  } else {
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir)) {
      error = "cannot create the data directory " + dataDir.string() +
              (ec ? ": " + ec.message() : std::string(": not a directory"));
      return nullptr;
    }
    readOnlyReason = whyNotWritable(dataDir, file);
    if (!readOnlyReason.empty() && !fs::exists(file, ec)) {
      error = "cannot create the preference store: " + readOnlyReason;
      return nullptr;
    }
  }
  const bool readOnly = !readOnlyReason.empty();

  // The lock is held for the life of the store and released by the kernel when the process
  // ends, however it ends.
  const int fd = takeLock(dataDir, readOnly, error);
  if (fd == -2) return nullptr;
  const auto unlock = [fd] {
    if (fd >= 0) ::close(fd);
  };

  Table values;
  if (readOnly && !fs::exists(file, ec)) {  // nothing stored yet: an empty store
    return std::unique_ptr<Prefs>(new Prefs(dataDir, fd, nullptr, std::move(values), std::move(readOnlyReason)));
  }
  std::string reason;
  auto db = std::make_unique<Db>();
  // A reader opens the file for writing where it may (see Db::open), never to change a value.
  const bool fileWritable = access == Access::ReadOnly ? whyNotWritable(dataDir, file).empty() : !readOnly;
  OpenResult result = db->open(file, readOnly, fileWritable, values, reason);
  if (result == OpenResult::Damaged && !readOnly) {
    db.reset();  // close before moving the file
    fs::path aside;
    if (!moveAside(file, aside, error)) {
      unlock();
      return nullptr;
    }
    platform::log::warning("trelvan", "the preference store %s was damaged (%s); it was moved to %s and "
                 "a fresh store was started.",
                 file.c_str(), reason.c_str(), aside.c_str());
    values.clear();
    db = std::make_unique<Db>();
    result = db->open(file, false, true, values, reason);
  }
  if (result != OpenResult::Ok) {
    error = (result == OpenResult::Damaged ? "the preference store " + file.string() + " is damaged: "
                                           : "cannot open the preference store " + file.string() + ": ") +
            reason;
    if (readOnly) error += " (" + readOnlyReason + ")";
    db.reset();
    unlock();
    return nullptr;
  }
  return std::unique_ptr<Prefs>(new Prefs(dataDir, fd, std::move(db), std::move(values), std::move(readOnlyReason)));
}

Prefs::Prefs(fs::path dataDir, int lockFd, std::unique_ptr<Db> db, Table values, std::string readOnlyReason)
    : dataDir_(std::move(dataDir)),
      lockFd_(lockFd),
      db_(std::move(db)),
      values_(std::move(values)),
      readOnlyReason_(std::move(readOnlyReason)) {}

Prefs::~Prefs() {
  db_.reset();  // checkpoint and close while the lock is still ours
  if (lockFd_ >= 0) ::close(lockFd_);
}

void Prefs::write(std::string_view key, const Value& v) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second.durable && it->second.isFloat == v.isFloat &&
      (v.isFloat ? std::bit_cast<uint32_t>(it->second.f) == std::bit_cast<uint32_t>(v.f) : it->second.i == v.i)) {
    return;  // already stored: spare the fsync
  }
  std::string error;
  const int64_t raw = v.isFloat ? static_cast<int64_t>(std::bit_cast<uint32_t>(v.f)) : v.i;
  Value stored = v;
  if (groupOpen_) groupKeys_.emplace_back(key);
  if (readOnly()) error = "the preference store is read-only (" + readOnlyReason_ + ")";
  stored.durable = !readOnly() && db_->put(key, v.isFloat, raw, error);
  if (it == values_.end())
    values_.emplace(std::string(key), stored);
  else
    it->second = stored;
  if (!stored.durable) {
    platform::log::warning("trelvan", "could not save the preference \"%.*s\": %s", static_cast<int>(key.size()),
                 key.data(), error.c_str());
  }
}

void Prefs::setInt(std::string_view key, int32_t value) {
  Value v;
  v.i = value;
  write(key, v);
}

void Prefs::setFloat(std::string_view key, float value) {
  Value v;
  v.isFloat = true;
  v.f = value;
  write(key, v);
}

void Prefs::deleteAll() {
  values_.clear();
  std::string error;
  if (readOnly()) {
    platform::log::warning("trelvan", "could not erase the preferences: the preference store is read-only (%s)",
                 readOnlyReason_.c_str());
  } else if (!db_->run(db_->clear, error)) {
    platform::log::warning("trelvan", "could not erase the preferences: %s", error.c_str());
  }
}

Prefs::Transaction::Transaction(Prefs& prefs) : prefs_(prefs), uncaught_(std::uncaught_exceptions()) {
  prefs_.beginGroup();
}

Prefs::Transaction::~Transaction() { prefs_.endGroup(std::uncaught_exceptions() <= uncaught_); }

void Prefs::beginGroup() {
  if (groupDepth_++ > 0 || readOnly()) return;
  std::string error;
  // IMMEDIATE takes the write lock now, so the commit cannot fail for want of it.
  groupOpen_ = db_->exec("BEGIN IMMEDIATE", error);
  if (!groupOpen_) {
    // Each write then commits on its own, as outside a group.
    platform::log::warning("trelvan", "could not group the preference writes: %s", error.c_str());
    return;
  }
  groupBefore_ = values_;
  groupKeys_.clear();
}

void Prefs::endGroup(bool commit) {
  if (--groupDepth_ > 0 || !groupOpen_) return;
  groupOpen_ = false;
  std::string error;
  if (commit && db_->exec("COMMIT", error)) {
    groupKeys_.clear();
    groupBefore_.clear();
    return;
  }
  // A refused commit may leave the transaction open; nothing of it is in the file then.
  if (db_->inTransaction()) {
    std::string ignored;
    db_->exec("ROLLBACK", ignored);
  }
  if (!commit) {
    values_ = std::move(groupBefore_);
  } else {
    // As for a single refused write: the values stay for this run, to be written again.
    for (const std::string& key : groupKeys_)
      if (auto it = values_.find(key); it != values_.end()) it->second.durable = false;
    platform::log::warning("trelvan", "could not save %zu preferences written together: %s", groupKeys_.size(),
                 error.c_str());
  }
  groupKeys_.clear();
  groupBefore_.clear();
}

std::vector<Prefs::Entry> Prefs::entries() const {
  std::vector<Entry> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) out.push_back(Entry{key, v.isFloat, v.i, v.f});
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return out;
}

std::string Prefs::formatDump() const {
  std::string out;
  char number[32];
  for (const Entry& e : entries()) {
    appendEscapedKey(out, e.key);
    out += e.isFloat ? "\tfloat\t" : "\tint\t";
    // Shortest text that parses back to the same value: "0", "0.1", "1e+20", "-0", "nan".
    const auto res = e.isFloat ? std::to_chars(number, number + sizeof number, e.f)
                               : std::to_chars(number, number + sizeof number, e.i);
    out.append(number, res.ptr);
    out += '\n';
  }
  return out;
}

}  // namespace platform
