#pragma once

// The preference store: 32-bit integers and 32-bit floats under case-sensitive keys, kept
// across launches in one SQLite file per installation.
//
// Reads are served from an in-memory table (no allocation, no I/O), so behaviours may read on
// every frame. Every write is committed to the file before set*() returns, so a process that is
// killed right after a write loses nothing. One process at a time owns a data directory.
//
// All calls come from the engine's main thread; the class does no locking of its own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Prefs {
 public:
  // One stored key as the dump and the diagnostics see it.
  struct Entry {
    std::string key;
    bool isFloat = false;
    int32_t i = 0;   // the value when !isFloat
    float f = 0.0f;  // the value when isFloat
  };

  // How a store is opened.
  enum class Access {
    // Read-write, creating the directory and the store when needed; read-only (see readOnly())
    // when an existing store cannot be written: the directory or the file is not writable,
    // or lies on a read-only file system.
    Auto,
    // Read-only: never creates, changes or moves aside anything (a dump of the store). A
    // directory without a store reads as an empty store.
    ReadOnly,
  };

  // Opens the store in dataDir/"prefs.sqlite3".
  // Returns nullptr and sets `error` to a sentence fit for the player's terminal when the store
  // cannot be used: the directory cannot be created, another Trelvan process holds it, or the
  // file cannot be opened. A damaged file is not an error for a writable store: it is moved
  // aside to "prefs.sqlite3.damaged-<UTC time>", a message saying so goes to stderr and a
  // fresh, empty store begins. A damaged read-only store is an error.
  static std::unique_ptr<Prefs> open(const std::filesystem::path& dataDir, std::string& error,
                                     Access access = Access::Auto);

  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Absent keys, and keys stored with the other type, read 0 / 0.0.
  int getInt(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() && !it->second.isFloat ? it->second.i : 0;
  }
  float getFloat(std::string_view key) const {
    const auto it = values_.find(key);
    return it != values_.end() && it->second.isFloat ? it->second.f : 0.0f;
  }
  bool hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

  // Writes create or overwrite the key (also when it held the other type) and are durable
  // when they return. A write the file refuses (disk full, I/O error, a read-only store) still
  // takes effect in memory for this run and is reported on stderr.
  void setInt(std::string_view key, int32_t value);
  void setFloat(std::string_view key, float value);

  // Erases every key, durably.
  void deleteAll();

  // A group of writes that belong together (the first launch): while a Transaction lives, the
  // writes take effect in memory at once and go to the file together when it ends, in one
  // commit, so that a process killed at any moment leaves either all of them stored or none.
  // Transactions nest; only the outermost one commits. A commit the file refuses leaves the
  // values in memory for this run and is reported on stderr, as a single refused write is.
  // Unwound by an exception, the group is rolled back, in the file and in memory.
  class Transaction {
   public:
    explicit Transaction(Prefs& prefs);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Prefs& prefs_;
    int uncaught_;  // exceptions in flight when the group began
  };

  // Every key, sorted by key (byte order).
  std::vector<Entry> entries() const;

  // One line per key, sorted: "key<TAB>int|float<TAB>value\n". Floats are printed in the
  // shortest form that reads back to the same float ("0" for 0.0, "0.1" for 0.1f). Backslash,
  // tab, CR and LF inside a key are written as \\ \t \r \n so a line is always one entry.
  std::string formatDump() const;

  // Directory the store lives in.
  const std::filesystem::path& dataDir() const { return dataDir_; }

  // Whether the store was opened read-only, and why ("the directory ... is not writable: ...").
  bool readOnly() const { return !readOnlyReason_.empty(); }
  const std::string& readOnlyReason() const { return readOnlyReason_; }

 private:
  struct Value {
    bool isFloat = false;
    // False after a write that the file refused: the next write of the same value must
    // then not be skipped as redundant.
    bool durable = true;
    int32_t i = 0;
    float f = 0.0f;
  };
  // Transparent hashing lets string_view lookups find std::string keys without building one.
  // FNV-1a: the keys are short (mostly under 16 bytes), where it beats the library's hash.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
      uint64_t h = 14695981039346656037ull;
      for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
      }
      return static_cast<size_t>(h);
    }
  };
  using Table = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

  struct Db;  // the SQLite connection and its prepared statements (prefs.cpp)

  Prefs(std::filesystem::path dataDir, int lockFd, std::unique_ptr<Db> db, Table values, std::string readOnlyReason);
  void write(std::string_view key, const Value& v);

  std::filesystem::path dataDir_;
  int lockFd_ = -1;  // holds the advisory lock on dataDir/"prefs.lock" (shared when read-only)
  std::unique_ptr<Db> db_;
  Table values_;
  std::string readOnlyReason_;  // empty for a writable store

  // The open group of writes, if any.
  void beginGroup();
  void endGroup(bool commit);
  int groupDepth_ = 0;
  bool groupOpen_ = false;              // a BEGIN is open in the file
  Table groupBefore_;                   // the values when the group began, for a rollback
  std::vector<std::string> groupKeys_;  // keys written in the group
};

}  // namespace platform
