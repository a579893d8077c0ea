// The stores: one table of cases run on SQLite and on PostgreSQL (accounts, friends, best
// scores per span, what survives a reopen), then what is particular to each (a damaged file;
// another program's tables, a newer schema, a lost connection).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <set>

#include "services/pg_store.h"
#include "services/spans.h"
#include "services/sqlite_store.h"
#include "services/pg_database.h"
#include "support/temp_dir.h"

using namespace services;
using protocol::TimeSpan;

namespace {

// Runs one set of cases through the Store interface on both implementations, using a parameterised
// fixture that hands each case an empty store. The cases write accounts, friends and scores with
// explicit timestamps and span starts, then read them back and compare ids, values and order.
// Separate tests open files and databases prepared with raw SQL or garbage bytes, and check both
// the refusal and the wording of its error. PostgreSQL cases that need a cluster skip themselves
// when none is available.
constexpr int64_t kMonday = 1704672000;  // 2024-01-08 00:00:00 UTC

// The order is daily, weekly, all-time. All-time starts at 0, which is why queries for that span
// pass 0. For kMonday + 3600 the result is {kMonday, kMonday, 0}.
std::array<int64_t, 3> startsAt(int64_t t) {
  return {spanStart(TimeSpan::Daily, t), spanStart(TimeSpan::Weekly, t), 0};
}

// Uses EXPECT because gtest's fatal ASSERT macros only compile in functions returning void. A
// failed open is therefore recorded and the null pointer is still returned.
std::unique_ptr<SqliteStore> openOrFail(const std::string& path) {
  std::string error;
  auto s = SqliteStore::open(path, error);
  EXPECT_TRUE(s) << error;
  return s;
}

// Keeps the order of the result, so comparing with an expected list checks the ranking as well as
// the values.
std::vector<std::pair<uint64_t, int64_t>> rows(const std::vector<BestScore>& b) {
  std::vector<std::pair<uint64_t, int64_t>> out;
  for (const auto& r : b) out.emplace_back(r.playerId, r.value);
  return out;
}

enum class Kind { Sqlite, Postgresql };
// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Kind.
void PrintTo(Kind k, std::ostream* os) { *os << (k == Kind::Sqlite ? "SQLite" : "PostgreSQL"); }

// Each case gets an empty store of the kind; reopen() closes it and opens the same data again.
class StoreTable : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == Kind::Postgresql) {
      pg_.emplace();
      // The skip returns from SetUp before reopen(), and gtest then does not run the test body, so
      // no case sees a null store_.
      if (!pg_->available()) GTEST_SKIP() << "no PostgreSQL cluster (PostgreSQL not installed)";
      where_ = pg_->conninfo();
    } else {
      where_ = (dir_.path() / "s.sqlite3").string();
    }
    reopen();
  }
  // Also the last step of SetUp. A failed open is a fatal failure there, which keeps gtest from
  // running the body.
  void reopen() {
    // Closes the old store first. Assignment alone would open the new one while the old was still
    // alive, so nothing would prove that the data outlives the store.
    store_.reset();
    std::string error;
    if (GetParam() == Kind::Postgresql)
      store_ = PgStore::open(where_, error);
    else
      store_ = SqliteStore::open(where_, error);
    ASSERT_TRUE(store_) << error;
  }
  Store& s() { return *store_; }

  // Members are destroyed in reverse order: store_ goes first, while the database and the
  // directory it uses still exist. Keep store_ declared last.
  testsupport::TempDir dir_;
  std::optional<testsupport::PgDatabase> pg_;
  std::string where_;
  std::unique_ptr<Store> store_;
};

INSTANTIATE_TEST_SUITE_P(Stores, StoreTable, ::testing::Values(Kind::Sqlite, Kind::Postgresql),
                         [](const auto& info) { return info.param == Kind::Sqlite ? "Sqlite" : "Postgresql"; });

}  // namespace

TEST_P(StoreTable, NamesAreUniqueInAnyLetterCase) {
  // The local pointer hides the method of the same name, hence the explicit this->.
  Store* s = &this->s();
  const auto a = s->createAccount("Rider", protocol::PublicKey{7});
  ASSERT_TRUE(a);
  // The name alone causes the refusal: keys may repeat, as the social collection case creates four
  // accounts with one key.
  EXPECT_FALSE(s->createAccount("rIDER", protocol::PublicKey{7}));
  const auto found = s->accountByName("rider");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, *a);
  // Lookup ignores case, but the stored name keeps the spelling it was created with.
  EXPECT_EQ(found->name, "Rider");
  // Renaming keeps the rule: not to a name another has in any case, to its own in another case.
  ASSERT_TRUE(s->createAccount("Other", protocol::PublicKey{8}));
  EXPECT_FALSE(s->renameAccount(*a, "OTHER"));
  EXPECT_TRUE(s->renameAccount(*a, "RIDER"));
  EXPECT_EQ(s->account(*a)->name, "RIDER");
}

TEST(SqliteStore, AnotherProgramsDatabaseIsRefusedOursOfSchemaOneIsTaken) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    const char* sql;
    bool opens;
  };
  // The third and fourth rows differ only in the extra notes table, so one foreign table is enough
  // for a refusal even when accounts and user_version match.
  const Case cases[] = {
      {"another program's tables", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);", false},
      {"another program's id", "PRAGMA application_id = 305419896;", false},
      {"another program's tables beside ours",
       "CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, salt BLOB NOT NULL, "
       "hash BLOB NOT NULL); CREATE TABLE notes(x); PRAGMA user_version = 1;",
       false},
      {"ours before the id", "CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE, "
                             "salt BLOB NOT NULL, hash BLOB NOT NULL); PRAGMA user_version = 1;",
       true},
      {"an empty file", "", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = (dir.path() / ("db" + std::to_string(n++))).string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
    sqlite3_close(db);
    std::string error;
    auto s = SqliteStore::open(path, error);
    EXPECT_EQ(s != nullptr, c.opens) << c.what << ": " << error;
    if (!c.opens) {
      EXPECT_NE(error.find("another program"), std::string::npos) << error;
    }
    if (!s) continue;
    // Closes the store before the raw read, so the id seen below is what it left in the file.
    s.reset();
    // It now carries the server's id.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0x54725376) << c.what;
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

TEST_P(StoreTable, FriendListsComeInPages) {
  Store* s = &this->s();
  // The first account in an empty store gets id 1, which the calls below use as the owner.
  ASSERT_TRUE(s->createAccount("Owner", protocol::PublicKey{1}));
  for (int i = 0; i < 45; ++i) {
    // Starting at 100 keeps every number at three digits, so name order equals creation order.
    // With plain numbers F10 would sort before F2.
    const auto id = s->createAccount("F" + std::to_string(100 + i), protocol::PublicKey{2});
    ASSERT_TRUE(id);
    // Odd i is stored as a recent opponent only: of 0 to 44, 23 are added by name and 22 are
    // opponents.
    s->addFriend(1, *id, i % 2 == 1);
  }
  EXPECT_EQ(s->friendCount(1), 45);
  // Arguments are owner, offset and limit. The second page asks for 40 from offset 40 and gets the
  // 5 that remain.
  const auto first = s->friends(1, 0, 40), rest = s->friends(1, 40, 40);
  ASSERT_EQ(first.size(), 40u);
  ASSERT_EQ(rest.size(), 5u);
  // Added by name first (the even ones), then recent opponents, each by name: no entry twice.
  EXPECT_EQ(first[0].name, "F100");
  // Indexes 0 to 22 hold the 23 added friends, F100 to F144, so index 23 is the first opponent,
  // F101. The last opponent is i = 43, hence F143 at the end.
  EXPECT_FALSE(first[22].recentOpponent);
  EXPECT_TRUE(first[23].recentOpponent);
  EXPECT_EQ(rest.back().name, "F143");
  std::set<std::string> names;
  for (const auto& f : first) names.insert(f.name);
  for (const auto& f : rest) names.insert(f.name);
  // 40 + 5 entries giving 45 distinct names shows that the pages neither overlap nor leave anyone
  // out.
  EXPECT_EQ(names.size(), 45u);
}

TEST_P(StoreTable, LowerIsBetterAndEachPlayerKeepsItsBestPerSpan) {
  Store* s = &this->s();
  const int64_t t = kMonday + 3600;
  s->submitScore("b", 1, 70000, t, startsAt(t));
  s->submitScore("b", 2, 65000, t, startsAt(t));
  s->submitScore("b", 1, 90000, t + 1, startsAt(t + 1));  // worse: player 1 keeps 70000
  s->submitScore("b", 3, 80000, t, startsAt(t));
  s->submitScore("other", 4, 1, t, startsAt(t));  // another board does not mix in
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday, 3, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{2, 65000}, {1, 70000}, {3, 80000}}));
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday, 2, std::nullopt)).size(), 2u);

  // Next week: a slower time of player 2 leads the new week, the all-time best stays.
  const int64_t next = kMonday + 7 * 86400 + 10;
  s->submitScore("b", 2, 99000, next, startsAt(next));
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday + 7 * 86400, 3, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{2, 99000}}));
  EXPECT_EQ(rows(s->top("b", TimeSpan::AllTime, 0, 1, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{2, 65000}}));
  // The limit of 5 exceeds the players of that day. Player 1 reported twice but has one row, and
  // next week's report belongs to another day.
  EXPECT_EQ(rows(s->top("b", TimeSpan::Daily, kMonday, 5, std::nullopt)).size(), 3u);
}

TEST_P(StoreTable, EqualTimesRankTheEarlierReportFirst) {
  Store* s = &this->s();
  // The later report is submitted first and has the lower player id, so neither insertion order
  // nor id order could give the expected ranking.
  s->submitScore("b", 5, 1000, kMonday + 20, startsAt(kMonday + 20));
  s->submitScore("b", 6, 1000, kMonday + 10, startsAt(kMonday + 10));
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday, 2, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{6, 1000}, {5, 1000}}));
}

TEST_P(StoreTable, ABatchOfReportsKeepsWhatTheReportsOneByOneWould) {
  Store* s = &this->s();
  const int64_t t = kMonday + 60;
  s->submitScore("b", 1, 5000, t, startsAt(t));
  // Player 2 occurs twice, so the batch must settle on its best, 3000. PostgreSQL rejects a single
  // INSERT with ON CONFLICT DO UPDATE that would touch the same row twice, which matters to anyone
  // changing how batches are written.
  s->submitMany("b", {{1, 6000, t + 1, startsAt(t + 1)},   // worse than the stored 5000
                      {2, 4000, t + 5, startsAt(t + 5)},
                      {3, 4000, t + 2, startsAt(t + 2)},   // equal and earlier: ranks first
                      {2, 3000, t + 9, startsAt(t + 9)},   // the same player again, better
                      {4, 7000, t + 3, startsAt(t + 3)}});
  // Five rows are asked for and four players exist. Player 1 keeps the 5000 stored before the
  // batch, since 6000 is worse.
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday, 5, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{2, 3000}, {3, 4000}, {1, 5000}, {4, 7000}}));
  EXPECT_EQ(rows(s->top("b", TimeSpan::AllTime, 0, 2, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{2, 3000}, {3, 4000}}));
}

TEST_P(StoreTable, SocialCollectionIsThePlayerAndTheFriendsItAdded) {
  Store* s = &this->s();
  // The store is empty, so these accounts get ids 1 to 4 in this order.
  for (const char* n : {"Aaa", "Bbb", "Ccc", "Ddd"}) ASSERT_TRUE(s->createAccount(n, protocol::PublicKey{7}));
  s->addFriend(1, 2, false);
  s->addFriend(1, 3, true);  // a recent opponent only
  for (uint64_t p = 1; p <= 4; ++p) s->submitScore("b", p, static_cast<int64_t>(p) * 100, kMonday, startsAt(kMonday));
  // The last argument is the player whose circle is shown; nullopt elsewhere means the whole
  // board. Player 3 is only a recent opponent and player 4 is unrelated, so 300 and 400 are left
  // out although the limit has room.
  EXPECT_EQ(rows(s->top("b", TimeSpan::Weekly, kMonday, 25, 1)),
            (std::vector<std::pair<uint64_t, int64_t>>{{1, 100}, {2, 200}}));
  // Adding the recent opponent by name makes it a friend; a later meeting does not undo that.
  s->addFriend(1, 3, false);
  s->addFriend(1, 3, true);
  const auto f = s->friends(1, 0, 10);
  // Three calls named player 3, yet there is one entry for it beside player 2: adding again
  // updates the entry.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_FALSE(f[0].recentOpponent);
  EXPECT_FALSE(f[1].recentOpponent);
}

TEST_P(StoreTable, AccountsFriendsAndScoresSurviveAReopen) {
  {
    // Scoped because reopen() destroys this store and the pointer would dangle; it is fetched
    // again afterwards.
    Store* s = &this->s();
    ASSERT_EQ(s->createAccount("Rider", protocol::PublicKey{1}), 1u);
    ASSERT_EQ(s->createAccount("Other", protocol::PublicKey{7}), 2u);
    s->addFriend(1, 2, false);
    s->submitScore("CgkIt9rv3lYQEAIQ01", 1, 65030, kMonday, startsAt(kMonday));
  }
  reopen();
  Store* s = &this->s();
  const auto a = s->account(1);
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->key);
  EXPECT_EQ((*a->key)[0], 1);
  EXPECT_EQ(s->friends(1, 0, 10).size(), 1u);
  EXPECT_EQ(rows(s->top("CgkIt9rv3lYQEAIQ01", TimeSpan::Weekly, kMonday, 3, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{1, 65030}}));
}

TEST(SqliteStore, ADamagedFileIsAnErrorNotAFreshStart) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "s.sqlite3").string();
  {
    auto s = openOrFail(path);
    // Enough rows to make the file reach well past byte 16384, where the overwrite below ends. The
    // scope then closes the store before the file is touched.
    for (int i = 0; i < 2000; ++i) s->submitScore("b", static_cast<uint64_t>(i), i, kMonday, startsAt(kMonday));
  }
  // Overwrite the middle of the file, past the header, with garbage.
  {
    // Opening with both in and out keeps the existing contents; out alone would truncate the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // The SQLite header is the first 100 bytes and stays intact, so the damage shows only if open
    // checks more than the header.
    f.seekp(8192);
    const std::string junk(8192, '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  std::string error;
  EXPECT_FALSE(SqliteStore::open(path, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;

  const std::string notDb = (dir.path() / "text.sqlite3").string();
  // The temporary stream is flushed and closed at the end of this statement, before the store
  // opens the file.
  std::ofstream(notDb) << "this is not a database, just some text that is long enough to have a header";
  EXPECT_FALSE(SqliteStore::open(notDb, error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// PostgreSQL: the database is shared ground, so the server checks what it finds there.
TEST(PgStore, RefusesAnotherProgramsTablesAndANewerSchemaAndUpgradesAnOlderOne) {
  std::string error;
  {
    testsupport::PgDatabase db;
    // The skip leaves the whole test, so the later blocks need no check of their own. Each block
    // makes its own database to start without the previous tables.
    if (!db.available()) GTEST_SKIP() << "no PostgreSQL cluster (PostgreSQL not installed)";
    // A table called accounts does not make the database the server's own when there is no
    // trelvan_schema beside it.
    ASSERT_TRUE(db.execHere("CREATE TABLE accounts(id int)"));
    EXPECT_FALSE(PgStore::open(db.conninfo(), error));
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
  }
  {
    testsupport::PgDatabase db;
    // Computed from kSchemaVersion, so the case remains one version ahead when the schema grows.
    ASSERT_TRUE(db.execHere("CREATE TABLE trelvan_schema(version INTEGER NOT NULL); INSERT INTO trelvan_schema VALUES(" +
                            std::to_string(PgStore::kSchemaVersion + 1) + ")"));
    EXPECT_FALSE(PgStore::open(db.conninfo(), error));
    EXPECT_NE(error.find("newer trelvan-services"), std::string::npos) << error;
  }
  {
    // A schema table at version 0 (a node that stopped before its first upgrade) is upgraded.
    testsupport::PgDatabase db;
    ASSERT_TRUE(db.execHere("CREATE TABLE trelvan_schema(version INTEGER NOT NULL); INSERT INTO trelvan_schema VALUES(0)"));
    auto s = PgStore::open(db.conninfo(), error);
    ASSERT_TRUE(s) << error;
    // Creating an account shows that the upgrade made usable tables, beyond changing the version
    // number.
    EXPECT_TRUE(s->createAccount("Rider", protocol::PublicKey{7}));
    EXPECT_TRUE(db.execHere("SELECT 1 FROM trelvan_schema WHERE version = " + std::to_string(PgStore::kSchemaVersion)));
  }
}

TEST(PgStore, ALostConnectionIsAStoreErrorAndTheNextCallReconnects) {
  testsupport::PgDatabase db;
  if (!db.available()) GTEST_SKIP() << "no PostgreSQL cluster (PostgreSQL not installed)";
  std::string error;
  auto s = PgStore::open(db.conninfo(), error);
  ASSERT_TRUE(s) << error;
  s->submitScore("b", 1, 500, kMonday, startsAt(kMonday));
  ASSERT_TRUE(db.dropConnections());
  // The call that meets the broken connection throws rather than hiding the loss, so its caller
  // must handle the failed report. The same store object is used again below.
  EXPECT_THROW(s->submitScore("b", 1, 400, kMonday, startsAt(kMonday)), StoreError);
  // 300 beats both earlier values, so finding it at the top proves that this write landed after
  // the reconnect.
  s->submitScore("b", 1, 300, kMonday, startsAt(kMonday));
  EXPECT_EQ(rows(s->top("b", TimeSpan::AllTime, 0, 3, std::nullopt)),
            (std::vector<std::pair<uint64_t, int64_t>>{{1, 300}}));
}

TEST(PgStore, AnUnreachableDatabaseIsAMessageThatKeepsThePasswordOut) {
  std::string error;
  // A host beginning with a slash is a Unix socket directory to libpq. This one does not exist, so
  // the open fails without a cluster and the test needs no skip.
  EXPECT_FALSE(PgStore::open("postgresql://rider:hunter2@/trelvan?host=/nonexistent/socket/dir", error));
  EXPECT_NE(error.find("cannot reach the PostgreSQL database \"trelvan\""), std::string::npos) << error;
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  // Only the text is judged, so the host need not exist. Both URL schemes that libpq accepts count
  // as addresses, while a plain file path does not.
  EXPECT_TRUE(PgStore::isAddress("postgresql://h/db"));
  EXPECT_TRUE(PgStore::isAddress("postgres://h/db"));
  EXPECT_FALSE(PgStore::isAddress("/var/lib/trelvan/services.sqlite3"));
}
