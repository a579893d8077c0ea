/*
 * Exercises a persistent key-value store of 32-bit integers and floats kept in one SQLite file per
 * directory. Most tests write through one handle, let it close, then open the same directory again
 * and compare, so both the live values and the file are checked. The store admits one writing
 * owner per directory, so a handle has to be reset or leave its scope before the next open. Tests
 * about kills, locks and missing write rights fork a child that opens the store itself and leaves
 * through _exit or SIGKILL, while the parent judges what remains on disk.
 */
#include "platform/prefs/prefs.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using platform::Prefs;

// Records a failure but still returns null when the open fails, because EXPECT does not stop the
// caller. Tests that go on to use the handle therefore assert on it first. A successful open must
// also leave the error text empty.
std::unique_ptr<Prefs> openOrFail(const fs::path& dir) {
  std::string error;
  auto prefs = Prefs::open(dir, error);
  EXPECT_NE(prefs, nullptr) << error;
  EXPECT_TRUE(prefs == nullptr || error.empty()) << error;
  return prefs;
}

// Floats are compared by bit pattern because == would accept -0.0 for 0.0 and would reject a NaN
// that came back unchanged.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Reads in binary mode so that the bytes can be compared exactly. A file that cannot be opened
// gives an empty string and no error.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content; the stream is flushed and closed on return, so the next open sees
// all the bytes.
void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The moved-aside store files (not their logs).
std::vector<fs::path> damagedFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Log files that were moved along with a store share its prefix. Dropping these suffixes keeps
    // one damaged store counting as one, which the size checks of the callers depend on.
    if (name.starts_with("prefs.sqlite3.damaged-") && !name.ends_with("-wal") && !name.ends_with("-journal"))
      out.push_back(e.path());
  }
  return out;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own directory. The
// directory outlives the handles declared in the test body, which are destroyed first.
class PrefsTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// Reads and writes

TEST_F(PrefsTest, FreshStoreReadsZeroForEveryKey) {
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  for (const char* key : {"ilkBas", "money", "Reklam", "vib", "music", "sound", "icecek", "secilenRenk", "acilanAdam",
                          "rateshowed", "olum", "Level1", ""}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(prefs->getInt(key), 0);
    // The bit comparison also pins the sign: a missing float has to read as +0.0, and -0.0 would
    // fail.
    EXPECT_EQ(bits(prefs->getFloat(key)), bits(0.0f));
    EXPECT_FALSE(prefs->hasKey(key));
  }
  EXPECT_TRUE(prefs->entries().empty());
  EXPECT_EQ(prefs->formatDump(), "");
}

// What a sequence of writes leaves behind under `key`: checked in the live store and again
// after closing and reopening it (the file must hold exactly what memory held).
struct WriteCase {
  const char* name;
  // Runs against a fresh store. The remaining fields describe what a single key must hold
  // afterwards, which need not be a key that was written.
  std::function<void(Prefs&)> writes;
  std::string key;
  // False means that hasKey must deny the key and both getters must return 0, whatever i and f
  // say.
  bool present;
  // Tells which of i and f is the expected value. The getter of the other type must then read 0.
  bool isFloat;
  int32_t i;
  float f;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class PrefsWriteTest : public testing::TestWithParam<WriteCase> {
 protected:
  testsupport::TempDir dir;
};

// Checks the key through all three accessors, so a value read as the wrong type is covered too.
// For example, after setInt("quality", 2) the int reads 2 and the float reads 0.0, with no
// conversion to 2.0.
void expectValue(const Prefs& prefs, const WriteCase& c) {
  EXPECT_EQ(prefs.hasKey(c.key), c.present);
  EXPECT_EQ(prefs.getInt(c.key), c.present && !c.isFloat ? c.i : 0);
  EXPECT_EQ(bits(prefs.getFloat(c.key)), bits(c.present && c.isFloat ? c.f : 0.0f));
}

TEST_P(PrefsWriteTest, ReadsBackLiveAndAfterReopen) {
  const WriteCase& c = GetParam();
  {
    // The inner scope closes this handle before the second open, which would otherwise be refused
    // because the directory is still in use.
    auto prefs = openOrFail(dir.path());
    ASSERT_NE(prefs, nullptr);
    c.writes(*prefs);
    SCOPED_TRACE("live");
    expectValue(*prefs, c);
  }
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  SCOPED_TRACE("reopened");
  expectValue(*prefs, c);
}

// The low bits 0x1234 are the payload. A round trip through text could return a NaN without them,
// and only a comparison of bits would notice.
const float kNaN = std::bit_cast<float>(0x7fc01234u);  // a NaN with a payload, kept bit for bit

// The columns follow WriteCase: name, writes, key, present, isFloat, i, f. The name also becomes
// part of the test's name, so it has to be unique here and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsWriteTest,
    testing::Values(
        WriteCase{"Int", [](Prefs& p) { p.setInt("money", 250); }, "money", true, false, 250, 0},
        WriteCase{"IntReadAsFloatIsZero", [](Prefs& p) { p.setInt("quality", 2); }, "quality", true, false, 2, 0},
        WriteCase{"Float", [](Prefs& p) { p.setFloat("olum", 61.25f); }, "olum", true, true, 0, 61.25f},
        WriteCase{"FloatWithoutExactDecimal", [](Prefs& p) { p.setFloat("olum", 0.1f); }, "olum", true, true, 0, 0.1f},
        WriteCase{"Overwrite",
                  [](Prefs& p) {
                    p.setInt("money", 250);
                    p.setInt("money", 90);
                  },
                  "money", true, false, 90, 0},
        WriteCase{"SameValueTwice",
                  [](Prefs& p) {
                    p.setInt("check", 3);
                    p.setInt("check", 3);
                  },
                  "check", true, false, 3, 0},
        WriteCase{"BackToEarlierValue",
                  [](Prefs& p) {
                    // Ends on an explicit 0, which getInt cannot tell from a missing key. It is
                    // hasKey that shows the entry is still there.
                    p.setInt("vib", 1);
                    p.setInt("vib", 0);
                  },
                  "vib", true, false, 0, 0},
        WriteCase{"IntReplacedByFloat",
                  [](Prefs& p) {
                    // A key holds one value of one type. After the float is written, getInt must
                    // give 0 and not the earlier 5.
                    p.setInt("k", 5);
                    p.setFloat("k", 2.5f);
                  },
                  "k", true, true, 0, 2.5f},
        WriteCase{"FloatReplacedByInt",
                  [](Prefs& p) {
                    p.setFloat("k", 2.5f);
                    p.setInt("k", 5);
                  },
                  "k", true, false, 5, 0},
        WriteCase{"FloatZeroReplacedByIntZero",
                  [](Prefs& p) {
                    p.setFloat("k", 0.0f);
                    p.setInt("k", 0);
                  },
                  "k", true, false, 0, 0},
        WriteCase{"KeysAreCaseSensitive", [](Prefs& p) { p.setInt("Level1", 1); }, "level1", false, false, 0, 0},
        WriteCase{"CaseVariantsAreSeparate",
                  [](Prefs& p) {
                    // The variant that is not checked is written last. If keys were folded to one
                    // case, "level1" would read 1 instead of 4.
                    p.setInt("level1", 4);
                    p.setInt("Level1", 1);
                  },
                  "level1", true, false, 4, 0},
        WriteCase{"TurkishKey",
                  [](Prefs& p) {
                    p.setInt("İcecekSayisi", 2);
                    p.setInt("icecekSayisi", 9);
                  },
                  "İcecekSayisi", true, false, 2, 0},
        WriteCase{"EmptyKey", [](Prefs& p) { p.setInt("", 17); }, "", true, false, 17, 0},
        WriteCase{"KeyWithNulByte",
                  [](Prefs& p) {
                    // The explicit length 3 keeps the bytes after the NUL; built from the bare
                    // literal, the key would end at "a". The second write goes to that shorter
                    // key, so a store that cuts keys at the NUL would read 1 here instead of 8.
                    p.setInt(std::string_view("a\0b", 3), 8);
                    p.setInt("a", 1);
                  },
                  std::string("a\0b", 3), true, false, 8, 0},
        WriteCase{"PrefixIsAnotherKey", [](Prefs& p) { p.setInt("adam1", 1); }, "adam", false, false, 0, 0},
        WriteCase{"IntMin", [](Prefs& p) { p.setInt("m", INT32_MIN); }, "m", true, false, INT32_MIN, 0},
        WriteCase{"IntMax", [](Prefs& p) { p.setInt("m", INT32_MAX); }, "m", true, false, INT32_MAX, 0},
        WriteCase{"NegativeZero", [](Prefs& p) { p.setFloat("f", -0.0f); }, "f", true, true, 0, -0.0f},
        WriteCase{"Denormal", [](Prefs& p) { p.setFloat("f", FLT_TRUE_MIN); }, "f", true, true, 0, FLT_TRUE_MIN},
        WriteCase{"FloatMax", [](Prefs& p) { p.setFloat("f", -FLT_MAX); }, "f", true, true, 0, -FLT_MAX},
        WriteCase{"Infinity", [](Prefs& p) { p.setFloat("f", INFINITY); }, "f", true, true, 0, INFINITY},
        WriteCase{"NaNPayload", [](Prefs& p) { p.setFloat("f", kNaN); }, "f", true, true, 0, kNaN},
        WriteCase{"DeleteAllThenWrite",
                  [](Prefs& p) {
                    p.setInt("a", 1);
                    p.setInt("money", 5);
                    p.deleteAll();
                    p.setInt("money", 250);
                  },
                  "money", true, false, 250, 0},
        WriteCase{"DeleteAllThenSameValue",
                  [](Prefs& p) {
                    // Writes the same value on both sides of the deletion. If the store skips
                    // writes that change nothing, it must compare with the emptied state, or the
                    // second write would be lost.
                    p.setInt("money", 250);
                    p.deleteAll();
                    p.setInt("money", 250);
                  },
                  "money", true, false, 250, 0},
        WriteCase{"DeleteAllErases",
                  [](Prefs& p) {
                    p.setInt("money", 250);
                    p.setFloat("olum", 3.0f);
                    p.deleteAll();
                  },
                  "money", false, false, 0, 0}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, DeleteAllErasesEveryKeyDurably) {
  {
    auto prefs = openOrFail(dir.path());
    ASSERT_NE(prefs, nullptr);
    for (int n = 1; n <= 21; ++n) prefs->setInt("Level" + std::to_string(n), 1);
    prefs->setFloat("olum", 12.0f);
    prefs->deleteAll();
    EXPECT_TRUE(prefs->entries().empty());
    EXPECT_FALSE(prefs->hasKey("Level7"));
    EXPECT_FALSE(prefs->hasKey("olum"));
  }
  // The second open shows that the deletion reached the file and did not just clear the values in
  // memory.
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  EXPECT_TRUE(prefs->entries().empty());
}

TEST_F(PrefsTest, EntriesAreSortedByKeyBytes) {
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  const std::vector<std::string> keys = {"money", "Level10", "Level2",        "adam0",
                                         "Slow",  "İcecek",  "bisikletRenk3", "dil"};
  // Each key gets its index as its value, so an entry paired with the wrong key would show up in
  // the comparison with getInt below.
  for (size_t n = 0; n < keys.size(); ++n) prefs->setInt(keys[n], static_cast<int32_t>(n));
  prefs->setFloat("olum", 1.5f);

  const auto entries = prefs->entries();
  ASSERT_EQ(entries.size(), keys.size() + 1);
  // Strict less-than also rules out duplicates. The order is by bytes, not by number or language:
  // "Level10" comes before "Level2" because '1' is less than '2', and "İcecek" comes after the
  // ASCII keys because its first UTF-8 byte is above 127.
  for (size_t n = 1; n < entries.size(); ++n) EXPECT_LT(entries[n - 1].key, entries[n].key);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.key);
    EXPECT_EQ(e.isFloat, e.key == "olum");
    if (e.isFloat)
      EXPECT_EQ(e.f, 1.5f);
    else
      EXPECT_EQ(e.i, prefs->getInt(e.key));
  }
}

TEST_F(PrefsTest, DumpListsOneLinePerKeyInOrder) {
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  prefs->setInt("money", 250);
  prefs->setFloat("olum", 0.0f);
  prefs->setInt("Level1", 1);
  prefs->setFloat("f", 0.1f);
  prefs->setInt("check", -3);
  prefs->setFloat("big", 1e20f);
  // A tab inside a key must come out as a backslash and a t, since real tabs separate the three
  // columns of a dump line.
  prefs->setInt("tab\tkey", 1);
  EXPECT_EQ(prefs->formatDump(),
            "Level1\tint\t1\n"
            "big\tfloat\t1e+20\n"
            "check\tint\t-3\n"
            "f\tfloat\t0.1\n"
            "money\tint\t250\n"
            "olum\tfloat\t0\n"
            "tab\\tkey\tint\t1\n");
}

TEST_F(PrefsTest, DumpedFloatsReadBackExactly) {
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // Covers the extremes and values with no short decimal form. 16777217 is 2^24 + 1, which a float
  // cannot hold, so the value stored is 16777216.
  std::vector<float> values = {0.1f, 1.0f / 3.0f, 61.25f, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -2.5e-7f, 16777217.0f};
  // The mask clears the highest and the lowest exponent bit. The exponent field then reaches at
  // most 126 of 255, so the values are finite with a magnitude below 1, and no infinity or NaN can
  // turn up. The sign bit stays random.
  for (int n = 0; n < 200; ++n) values.push_back(std::bit_cast<float>(static_cast<uint32_t>(rng()) & 0xbf7fffffu));
  // Starting at 1000 keeps the numbers at four digits: the 208 values get the keys k1000 to k1207.
  for (size_t n = 0; n < values.size(); ++n) prefs->setFloat("k" + std::to_string(1000 + n), values[n]);

  std::istringstream dump(prefs->formatDump());
  std::string line;
  size_t lines = 0;
  while (std::getline(dump, line)) {
    ++lines;
    const size_t tab1 = line.find('\t');
    // If the line has no tab at all, tab1 + 1 wraps round to 0 and this search finds nothing
    // either, so the one assertion below covers both tabs.
    const size_t tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    const std::string key = line.substr(0, tab1);
    EXPECT_EQ(line.substr(tab1 + 1, tab2 - tab1 - 1), "float");
    // Parses straight to float, because going through double could round twice and miss the last
    // bit.
    const float parsed = std::strtof(line.c_str() + tab2 + 1, nullptr);
    EXPECT_EQ(bits(parsed), bits(prefs->getFloat(key))) << line;
  }
  // Without this count, an empty or shortened dump would pass, as the loop checks just the lines
  // it gets.
  EXPECT_EQ(lines, values.size());
}

// ---------------------------------------------------------------------------------------------
// Ownership of the data directory

TEST_F(PrefsTest, SecondOpenOfSameDirectoryFailsWhileFirstIsOpen) {
  auto first = openOrFail(dir.path());
  ASSERT_NE(first, nullptr);
  first->setInt("money", 250);

  std::string error;
  // The refusal must also work inside one process, not just between two. The message has to name
  // the directory, so that the user can tell which store is busy.
  auto second = Prefs::open(dir.path(), error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find("another Trelvan process is using"), std::string::npos) << error;
  EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;
  EXPECT_EQ(first->getInt("money"), 250);  // the refused open disturbed nothing

  // Gives up the first handle explicitly, since the directory can be opened again only after its
  // owner is gone.
  first.reset();
  auto third = openOrFail(dir.path());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->getInt("money"), 250);
}

TEST_F(PrefsTest, OtherProcessHoldingTheStoreIsRefused) {
  // Two pipes put the processes in step: the child reports on ready once its open has finished,
  // then waits on release while it holds the store.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string error;
    auto prefs = Prefs::open(dir.path(), error);
    const char ok = prefs ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    char c;
    (void)!read(release[0], &c, 1);
    // Leaves without running destructors, so the store is not closed in an orderly way. The open
    // at the end of the test thus also shows that the claim on the directory ends with the
    // process.
    _exit(0);
  }
  char ok = 0;
  // Blocks until the child has tried its open, so the refusal below is tested while the child
  // really holds the store.
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');

  std::string error;
  EXPECT_EQ(Prefs::open(dir.path(), error), nullptr);
  EXPECT_NE(error.find("another Trelvan process is using"), std::string::npos) << error;

  const char go = 'g';
  EXPECT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  // The child has to be gone before the last open, or that open could still find the directory in
  // use.
  waitpid(pid, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  EXPECT_NE(openOrFail(dir.path()), nullptr);
}

TEST_F(PrefsTest, UnusableDataDirectoryIsAnErrorNotACrash) {
  const fs::path notADir = dir.path() / "file";
  writeFile(notADir, "x");
  // Covers a path that is itself a regular file and a path below one, where the directory cannot
  // be created. Both must return null with an error that names the path.
  for (const fs::path& p : {notADir, notADir / "sub"}) {
    SCOPED_TRACE(p.string());
    std::string error;
    EXPECT_EQ(Prefs::open(p, error), nullptr);
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
  }
}

TEST_F(PrefsTest, CreatesMissingDataDirectories) {
  // Two levels are missing, so the open has to create the parent as well as the directory itself.
  const fs::path nested = dir.path() / "a" / "b";
  {
    auto prefs = openOrFail(nested);
    ASSERT_NE(prefs, nullptr);
    prefs->setInt("money", 1);
  }
  EXPECT_TRUE(fs::exists(nested / "prefs.sqlite3"));
  EXPECT_EQ(openOrFail(nested)->getInt("money"), 1);
}

// ---------------------------------------------------------------------------------------------
// A process killed right after a write

struct CrashCase {
  const char* name;
  // May be null; the child then starts in a directory without a store.
  std::function<void(Prefs&)> before;  // written and closed normally by the parent
  std::function<void(Prefs&)> last;    // written by the child, then SIGKILL
  std::function<void(const Prefs&)> check;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class PrefsCrashTest : public testing::TestWithParam<CrashCase> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(PrefsCrashTest, WriteSurvivesSigkillRightAfterIt) {
  const CrashCase& c = GetParam();
  if (c.before) {
    // This handle is closed at the end of the block, before the fork. An SQLite connection must
    // not be carried into a child process, and the child's own open would be refused while the
    // parent held the store.
    auto prefs = openOrFail(dir.path());
    ASSERT_NE(prefs, nullptr);
    c.before(*prefs);
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string error;
    auto prefs = Prefs::open(dir.path(), error);
    // Exit codes 2 (open failed) and 3 (still alive after the kill) both fail the WIFSIGNALED
    // assertion in the parent, whose message prints the code.
    if (!prefs) _exit(2);
    c.last(*prefs);
    // SIGKILL cannot be caught, so no destructor, flush or closing step runs. What survives is
    // what the write had already handed to the operating system by the time it returned.
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  // Opening again is part of the test: commits that the killed child left in the log have to be
  // picked up here.
  auto prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  c.check(*prefs);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrefsCrashTest,
                         testing::Values(CrashCase{"FirstWrite", nullptr, [](Prefs& p) { p.setInt("money", 250); },
                                                   [](const Prefs& p) { EXPECT_EQ(p.getInt("money"), 250); }},
                                         CrashCase{"Overwrite", [](Prefs& p) { p.setInt("money", 250); },
                                                   [](Prefs& p) { p.setInt("money", 1250); },
                                                   [](const Prefs& p) { EXPECT_EQ(p.getInt("money"), 1250); }},
                                         CrashCase{"Float", nullptr, [](Prefs& p) { p.setFloat("olum", 61.25f); },
                                                   [](const Prefs& p) { EXPECT_EQ(p.getFloat("olum"), 61.25f); }},
                                         CrashCase{"TypeChange", [](Prefs& p) { p.setFloat("k", 1.5f); },
                                                   [](Prefs& p) { p.setInt("k", 3); },
                                                   [](const Prefs& p) {
                                                     EXPECT_EQ(p.getInt("k"), 3);
                                                     // The float from before must not come back:
                                                     // replacing it with an int has to survive as a
                                                     // single change.
                                                     EXPECT_EQ(p.getFloat("k"), 0.0f);
                                                   }},
                                         CrashCase{"ManyWrites", nullptr,
                                                   [](Prefs& p) {
                                                     for (int n = 0; n < 300; ++n)
                                                       p.setInt("key" + std::to_string(n), n);
                                                   },
                                                   [](const Prefs& p) {
                                                     EXPECT_EQ(p.entries().size(), 300u);
                                                     EXPECT_EQ(p.getInt("key299"), 299);
                                                   }},
                                         CrashCase{"DeleteAll",
                                                   [](Prefs& p) {
                                                     p.setInt("money", 250);
                                                     p.setInt("Level1", 1);
                                                   },
                                                   [](Prefs& p) { p.deleteAll(); },
                                                   [](const Prefs& p) { EXPECT_TRUE(p.entries().empty()); }},
                                         CrashCase{"ResetAfterDeleteAll", [](Prefs& p) { p.setInt("ilkBas", 1); },
                                                   [](Prefs& p) {
                                                     p.deleteAll();
                                                     p.setInt("ilkBas", 1);
                                                   },
                                                   [](const Prefs& p) {
                                                     // The value alone would prove nothing, as it was 1
                                                     // before the deletion too. The count rules out
                                                     // leftovers.
                                                     EXPECT_EQ(p.getInt("ilkBas"), 1);
                                                     EXPECT_EQ(p.entries().size(), 1u);
                                                   }}),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Damaged files

// Builds a store holding enough keys to span several pages, and returns the file's bytes.
std::string buildValidStore(const fs::path& dir) {
  {
    auto prefs = openOrFail(dir);
    for (int n = 0; n < 400; ++n) prefs->setInt("a-rather-long-key-number-" + std::to_string(n), n);
  }
  // Read after the handle has closed, when SQLite has moved the log's content into the main file.
  // Earlier, the newest keys could still be in the log alone.
  return readFile(dir / "prefs.sqlite3");
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& dir)> damage;  // leaves a damaged prefs.sqlite3 in dir
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PrefsDamageTest : public testing::TestWithParam<DamageCase> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(PrefsDamageTest, MovesFileAsideAndStartsFresh) {
  const fs::path file = dir.path() / "prefs.sqlite3";
  GetParam().damage(dir.path());
  // Taken before the open, to prove later that the damaged file was moved aside byte for byte and
  // not repaired or rewritten.
  const std::string damagedBytes = readFile(file);

  // The open succeeds in spite of the damage, so stderr is where the user learns of it. The
  // message must say "damaged" and give the new path of the old file.
  testing::internal::CaptureStderr();
  std::string error;
  auto prefs = Prefs::open(dir.path(), error);
  const std::string printed = testing::internal::GetCapturedStderr();

  ASSERT_NE(prefs, nullptr) << error;
  EXPECT_TRUE(prefs->entries().empty());
  const auto aside = damagedFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]), damagedBytes);
  EXPECT_NE(printed.find("damaged"), std::string::npos) << printed;
  EXPECT_NE(printed.find(aside[0].string()), std::string::npos) << printed;

  // The fresh store is a working store.
  prefs->setInt("money", 250);
  prefs.reset();
  testing::internal::CaptureStderr();
  auto reopened = openOrFail(dir.path());
  // A silent second open shows that the replacement is sound and is not taken for damaged in turn.
  // The count of one moved file below confirms it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->getInt("money"), 250);
  EXPECT_EQ(damagedFiles(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsDamageTest,
    testing::Values(DamageCase{"RandomBytes",
                               [](const fs::path& dir) {
                                 std::mt19937 rng(99);
                                 std::string bytes(8192, '\0');
                                 for (char& c : bytes) c = static_cast<char>(rng());
                                 writeFile(dir / "prefs.sqlite3", bytes);
                               }},
                    DamageCase{"Text", [](const fs::path& dir) { writeFile(dir / "prefs.sqlite3", "money=250\n"); }},
                    DamageCase{"TruncatedStore",
                               [](const fs::path& dir) {
                                 const std::string bytes = buildValidStore(dir);
                                 // Keeps the start of the file, header included, and cuts inside a
                                 // page. With 40,960 bytes, for example, 20,580 remain: five pages
                                 // of 4096 bytes and 100 bytes over.
                                 writeFile(dir / "prefs.sqlite3", bytes.substr(0, bytes.size() / 2 + 100));
                               }},
                    DamageCase{"ScrambledPages",
                               [](const fs::path& dir) {
                                 std::string bytes = buildValidStore(dir);
                                 std::mt19937 rng(7);
                                 // Leaves the first 4096 bytes alone, so the file still begins
                                 // like a proper database. The damage shows only when the pages
                                 // behind them are examined.
                                 for (size_t n = 4096; n < bytes.size(); ++n) bytes[n] = static_cast<char>(rng());
                                 writeFile(dir / "prefs.sqlite3", bytes);
                               }},
                    DamageCase{"ForeignTableLayout",
                               [](const fs::path& dir) {
                                 // A sound SQLite file whose "prefs" table has other columns: rename
                                 // one column in the schema text of a valid store.
                                 std::string bytes = buildValidStore(dir);
                                 const size_t at = bytes.find("value INTEGER NOT NULL");
                                 // ASSERT leaves just this lambda, not the test that called it,
                                 // and it compiles here because the lambda returns void.
                                 ASSERT_NE(at, std::string::npos);
                                 // The new name has the same five letters in length, so no offset
                                 // in the file shifts and SQLite still reads it. Only the column
                                 // name is wrong.
                                 bytes.replace(at, 5, "vaXue");
                                 writeFile(dir / "prefs.sqlite3", bytes);
                               }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, StaleLogOfDamagedStoreIsNotReplayedIntoFreshStore) {
  const fs::path file = dir.path() / "prefs.sqlite3";
  buildValidStore(dir.path());
  // A killed process leaves its last commits in the log, to be applied at the next open.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string error;
    auto prefs = Prefs::open(dir.path(), error);
    if (!prefs) _exit(2);
    prefs->setInt("a-rather-long-key-number-5", 99999);  // changes one leaf page
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Checks the setup: without a log left by the killed child, the rest of the test would prove
  // nothing.
  ASSERT_GT(fs::file_size(dir.path() / "prefs.sqlite3-wal"), 0u);
  // Damage the file header, which the log does not cover: the file is no database now, but
  // the log still holds a valid frame that SQLite would lay over a fresh file of that name.
  std::string bytes = readFile(file);
  std::mt19937 rng(5);
  // An SQLite header is 100 bytes long and begins with the text that identifies the format, so the
  // file is no longer recognised as a database.
  for (size_t n = 0; n < 100; ++n) bytes[n] = static_cast<char>(rng());
  writeFile(file, bytes);

  testing::internal::CaptureStderr();
  std::string error;
  auto prefs = Prefs::open(dir.path(), error);
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_NE(prefs, nullptr) << error;
  EXPECT_NE(printed.find("damaged"), std::string::npos) << printed;
  EXPECT_TRUE(prefs->entries().empty());
  EXPECT_EQ(damagedFiles(dir.path()).size(), 1u);
  prefs->setInt("money", 250);
  // Reset first, because the assignment below evaluates its right side before it drops the old
  // handle, and that open would be refused.
  prefs.reset();
  prefs = openOrFail(dir.path());
  ASSERT_NE(prefs, nullptr);
  // A single entry means that none of the 400 old keys came back through the log, even after
  // another close and open.
  EXPECT_EQ(prefs->entries().size(), 1u);
  EXPECT_EQ(prefs->getInt("money"), 250);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Read-only stores

namespace readonly {

// Runs `body` in a child process that cannot write `dir`: the directory and its files lose
// their write bits, and a root process (CI runs as root, and root ignores them) gives up its
// rights for those of "nobody" first. `body` returns the child's exit status (0 for success).
int inUnwritableDir(const fs::path& dir, const std::function<int()>& body) {
  // After giving up root, the child has to pass through the parent directory to reach dir, so
  // group and others get the execute bit. Callers therefore pass a subdirectory of their own
  // temporary directory, never the temporary directory itself.
  fs::permissions(dir.parent_path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  for (const auto& e : fs::directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const pid_t pid = fork();
  if (pid == 0) {
    // The group has to change first: once the user ID is no longer root, the process may not
    // change its group. Status 90 stands apart from the small codes the bodies return.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write rights come back in reverse order, directory first and then its files, so that the
  // contents can be changed and removed again after the test.
  fs::permissions(dir, fs::perms::owner_all);
  for (const auto& e : fs::directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write);
  // A child ended by a signal gives 100 plus the signal number, 111 for signal 11 for instance, so
  // a crash cannot be mistaken for one of the body's own codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace readonly

// A dump opens the store for reading only: it reads every key, writes nothing and creates
// nothing, and a write to it is reported and lasts for the run only.
TEST_F(PrefsTest, ReadOnlyAccessReadsAndNeverWrites) {
  {
    auto prefs = openOrFail(dir.path());
    prefs->setInt("money", 250);
    prefs->setFloat("olum", 0.5f);
  }
  {
    std::string error;
    auto ro = Prefs::open(dir.path(), error, Prefs::Access::ReadOnly);
    ASSERT_NE(ro, nullptr) << error;
    EXPECT_TRUE(ro->readOnly());
    EXPECT_EQ(ro->getInt("money"), 250);
    EXPECT_EQ(ro->getFloat("olum"), 0.5f);
    testing::internal::CaptureStderr();
    // The write changes the value in memory and is reported by key. The open after this block must
    // find 250 again, which shows that the 9 did not reach the file.
    ro->setInt("money", 9);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"money\""), std::string::npos) << said;
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    EXPECT_EQ(ro->getInt("money"), 9);  // for this run
  }
  EXPECT_EQ(openOrFail(dir.path())->getInt("money"), 250);

  // A directory without a store reads as empty, and stays empty.
  const fs::path fresh = dir.path() / "fresh";
  fs::create_directory(fresh);
  std::string error;
  auto ro = Prefs::open(fresh, error, Prefs::Access::ReadOnly);
  ASSERT_NE(ro, nullptr) << error;
  EXPECT_TRUE(ro->entries().empty());
  // Closed before the directory is examined, so files left behind by closing would be noticed as
  // well as those made by opening.
  ro.reset();
  EXPECT_TRUE(fs::is_empty(fresh));
  // A missing directory is an error that names it; nothing is created.
  EXPECT_EQ(Prefs::open(dir.path() / "missing", error, Prefs::Access::ReadOnly), nullptr);
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// A damaged store opened for reading is an error that says so; it is not moved aside.
TEST_F(PrefsTest, ReadOnlyDamagedStoreIsAnErrorAndStaysPut) {
  writeFile(dir.path() / "prefs.sqlite3", std::string(4096, 'x'));
  std::string error;
  // The same damage in a normal open would move the file aside and start an empty store. Reading
  // only must change nothing, so the open fails and the bytes stay as they are.
  EXPECT_EQ(Prefs::open(dir.path(), error, Prefs::Access::ReadOnly), nullptr);
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_TRUE(damagedFiles(dir.path()).empty());
  EXPECT_EQ(readFile(dir.path() / "prefs.sqlite3"), std::string(4096, 'x'));
}

// A store in a directory this process cannot write opens read-only by itself: the game still
// reads the player's values, and says why it cannot save.
TEST_F(PrefsTest, UnwritableDirectoryOpensReadOnly) {
  // A subdirectory, because inUnwritableDir also changes the permissions of the parent of the
  // directory it is given.
  const fs::path data = dir.path() / "data";
  {
    auto prefs = openOrFail(data);
    prefs->setInt("money", 250);
  }
  // Checks inside the child cannot report to GoogleTest in the parent, so each has its own exit
  // status, and the number in a failure tells which one it was.
  const int status = readonly::inUnwritableDir(data, [&] {
    std::string error;
    auto prefs = Prefs::open(data, error);
    if (!prefs) return std::fprintf(stderr, "open: %s\n", error.c_str()), 1;
    if (!prefs->readOnly()) return 2;
    if (prefs->readOnlyReason().find("not writable") == std::string::npos) return 3;
    if (prefs->getInt("money") != 250) return 4;
    std::string dumpError;
    auto dump = Prefs::open(data, dumpError, Prefs::Access::ReadOnly);
    // With the first handle still open, a second read-only open may either succeed or be refused
    // because the store is in use. Another error counts as a failure.
    return dump || dumpError.find("another Trelvan") != std::string::npos ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
  // A directory that cannot be written and holds no store: the error says why.
  const fs::path empty = dir.path() / "empty";
  fs::create_directory(empty);
  const int emptyStatus = readonly::inUnwritableDir(empty, [&] {
    std::string error;
    if (Prefs::open(empty, error)) return 1;
    return error.find("not writable") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(emptyStatus, 0);
}

// ---------------------------------------------------------------------------------------------
// Groups of writes: all or nothing under a kill at any file operation

namespace killshim {

// A VFS in front of SQLite's own that kills the process (SIGKILL) just before the file
// operation number `killAt` (writes, syncs and truncations of every file, counted from
// arming), so a test can stop a store at each point where the disk changes.
int killAt = 0;
int count = 0;
// Stays false while the store is being opened, so the file operations that create it are not
// counted and cannot trigger the kill.
bool armed = false;
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;

// SQLite allocates szOsFile bytes and hands them around as a sqlite3_file pointer. base must stay
// the first member for the casts to hold; inner is the real VFS's own file object, allocated
// separately.
struct File {
  sqlite3_file base;
  sqlite3_file* inner;
};
sqlite3_file* in(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }
void step() {
  // Counts only while armed, and kills before the caller passes the operation on. With killAt 3,
  // two operations have reached the real VFS and the third has not.
  if (armed && ++count == killAt) raise(SIGKILL);
}

// Closes the real file first, then frees the memory that xOpen allocated for it. After this the
// wrapper must not be used again.
int xClose(sqlite3_file* f) {
  const int rc = in(f)->pMethods ? in(f)->pMethods->xClose(in(f)) : SQLITE_OK;
  sqlite3_free(in(f));
  return rc;
}
// Reads go straight through uncounted: they change nothing on disk, so a kill there would repeat a
// state already tested.
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return in(f)->pMethods->xRead(in(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
  step();
  return in(f)->pMethods->xWrite(in(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  step();
  return in(f)->pMethods->xTruncate(in(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  step();
  return in(f)->pMethods->xSync(in(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return in(f)->pMethods->xFileSize(in(f), s); }
int xLock(sqlite3_file* f, int l) { return in(f)->pMethods->xLock(in(f), l); }
int xUnlock(sqlite3_file* f, int l) { return in(f)->pMethods->xUnlock(in(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return in(f)->pMethods->xCheckReservedLock(in(f), r); }
int xFileControl(sqlite3_file* f, int op, void* a) { return in(f)->pMethods->xFileControl(in(f), op, a); }
int xSectorSize(sqlite3_file* f) { return in(f)->pMethods->xSectorSize(in(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return in(f)->pMethods->xDeviceCharacteristics(in(f)); }
// The shared-memory calls are needed for the write-ahead log. They are passed on without counting,
// as are the locks.
int xShmMap(sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
  return in(f)->pMethods->xShmMap(in(f), pg, sz, ext, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return in(f)->pMethods->xShmLock(in(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { in(f)->pMethods->xShmBarrier(in(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return in(f)->pMethods->xShmUnmap(in(f), d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return in(f)->pMethods->xFetch(in(f), o, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return in(f)->pMethods->xUnfetch(in(f), o, p); }

// The leading 3 is the version of the method table. It tells SQLite that the shared-memory and
// fetch entries are present, so all of them need a forwarder.
const sqlite3_io_methods methods = {3,
                                    xClose,
                                    xRead,
                                    xWrite,
                                    xTruncate,
                                    xSync,
                                    xFileSize,
                                    xLock,
                                    xUnlock,
                                    xCheckReservedLock,
                                    xFileControl,
                                    xSectorSize,
                                    xDeviceCharacteristics,
                                    xShmMap,
                                    xShmLock,
                                    xShmBarrier,
                                    xShmUnmap,
                                    xFetch,
                                    xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  // SQLite calls xClose on a file whose pMethods is set, even when the open failed. Keeping it
  // null until success means that inner, freed on the failure path below, is not freed a second
  // time.
  file->base.pMethods = nullptr;
  file->inner = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
  if (!file->inner) return SQLITE_NOMEM;
  std::memset(file->inner, 0, size_t(real->szOsFile));
  const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
  if (rc != SQLITE_OK || !file->inner->pMethods) {
    sqlite3_free(file->inner);
    return rc;
  }
  file->base.pMethods = &methods;
  return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  // Deletions count too: removing a journal or a log is a change on disk that a kill can fall
  // before.
  step();
  return real->xDelete(real, name, syncDir);
}

// Makes the shim SQLite's default VFS in this process.
void install(int at) {
  killAt = at;
  count = 0;
  armed = false;
  // The real VFS has to be looked up before the shim is registered as the default, or the shim
  // would find itself and call itself without end.
  real = sqlite3_vfs_find(nullptr);
  // The copy keeps the methods that are not replaced, such as path handling and random numbers,
  // along with the data they rely on.
  shim = *real;
  shim.zName = "killshim";
  // Tells SQLite how much memory to allocate for each file. With the real VFS's size left in
  // place, it would not match the wrapper that xOpen fills in.
  shim.szOsFile = int(sizeof(File));
  shim.xOpen = xOpen;
  shim.xDelete = xDelete;
  sqlite3_vfs_register(&shim, 1);
}

}  // namespace killshim

// The nine keys of a first launch, written as one group into a fresh store; the child is
// killed before the n-th file operation after the store opened (the group's writes, its
// commit and the checkpoint at close). Every run must leave all nine keys or none of them.
TEST(PrefsGroup, KilledAtEveryFileOperationLeavesAllOrNone) {
  const std::vector<std::string> keys = {"Slow",   "sens",  "Level1", "quality", "olum",
                                         "ilkBas", "money", "dil",    "kontrol"};
  int none = 0, all = 0;
  // Each round moves the kill one operation further. The loop has no fixed end, as the number of
  // operations is not known beforehand: if there were 12, round 13 would be the first to finish
  // unharmed and break out.
  for (int at = 1;; ++at) {
    ASSERT_LT(at, 1000) << "the group never finished";
    testsupport::TempDir dir;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Installed in the child and before the open, since SQLite picks the default VFS when it
      // opens a file. The parent keeps the real one for its check.
      killshim::install(at);
      std::string error;
      auto prefs = Prefs::open(dir.path(), error);
      if (!prefs) _exit(2);
      killshim::armed = true;
      {
        // The group commits when this object leaves the inner scope, so the kill can fall before,
        // during or after the commit.
        Prefs::Transaction group(*prefs);
        for (size_t i = 0; i < keys.size(); ++i) prefs->setInt(keys[i], int(i) + 1);
      }
      // Closes the store while the shim is still armed, which brings the checkpoint into the
      // count. _exit would skip the destructor.
      prefs.reset();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const bool finished = WIFEXITED(status);
    // Two outcomes are accepted: a clean exit or the planned SIGKILL. A failed open (status 2) or
    // a crash by another signal stops the test.
    ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL) << "at " << at;
    auto prefs = openOrFail(dir.path());
    ASSERT_NE(prefs, nullptr);
    size_t stored = 0;
    for (size_t i = 0; i < keys.size(); ++i)
      if (prefs->hasKey(keys[i])) {
        ++stored;
        // The stored values run from 1 to 9, so a key that is present but reads 0 would be caught.
        EXPECT_EQ(prefs->getInt(keys[i]), int(i) + 1) << keys[i] << " at " << at;
      }
    EXPECT_TRUE(stored == 0 || stored == keys.size()) << stored << " of the keys after a kill at operation " << at;
    if (finished) {
      // The round without a kill must hold the complete group; an empty store would satisfy the
      // all-or-none check above but fail here.
      EXPECT_EQ(stored, keys.size());
      break;
    }
    (stored == 0 ? none : all) += 1;
  }
  // Kills both before and after the commit were seen: the loop did cover the group.
  EXPECT_GT(none, 0);
  EXPECT_GT(all, 0);
}

// Writes of a group are live at once; nested groups commit with the outermost one; an
// exception rolls the group back, in memory and in the file.
TEST_F(PrefsTest, GroupNestsAndRollsBackOnException) {
  auto prefs = openOrFail(dir.path());
  prefs->setInt("money", 10);
  {
    Prefs::Transaction outer(*prefs);
    prefs->setInt("money", 250);
    {
      // The end of the inner group must not commit by itself. Its key belongs to the outer group
      // and is stored with it.
      Prefs::Transaction inner(*prefs);
      prefs->setInt("dil", 3);
    }
    EXPECT_EQ(prefs->getInt("money"), 250);
    EXPECT_EQ(prefs->getInt("dil"), 3);
  }
  try {
    Prefs::Transaction group(*prefs);
    prefs->setInt("money", 1);
    prefs->setInt("kontrol", 2);
    // The exception unwinds through the group object, and that makes its destructor roll back
    // instead of committing.
    throw std::runtime_error("in the middle");
  } catch (const std::runtime_error&) {}
  // Back to 250, the value of the last committed group, and not to the 10 written before it. A key
  // first written in the failed group must be gone altogether.
  EXPECT_EQ(prefs->getInt("money"), 250);
  EXPECT_FALSE(prefs->hasKey("kontrol"));
  prefs.reset();
  // Repeats the checks on the file, since a rollback in memory alone would look right until the
  // next start.
  auto again = openOrFail(dir.path());
  EXPECT_EQ(again->getInt("money"), 250);
  EXPECT_EQ(again->getInt("dil"), 3);
  EXPECT_FALSE(again->hasKey("kontrol"));
}
