/*
 * Checks asset lookup against real files in temporary folders: how a name turns into a path or a
 * text, which of several roots wins, which names are refused, and how the list of roots is put
 * together. The fixture tests write files with put, build a Resources over one or more folders and
 * compare what comes back. The last two tests look only at the computed root lists. One of them
 * goes through the process environment and has to restore it, the other passes its inputs in
 * directly.
 */
#include "platform/resources/resources.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using platform::Resources;

// Parent folders are made first because an ofstream does not create them. Binary mode keeps the
// bytes unchanged, and the temporary stream closes at the end of its statement, so the file is
// complete before any lookup.
void put(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

class ResourcesTest : public testing::Test {
 protected:
  testsupport::TempDir tmp;
  // One level below the temporary folder, so a test can place files outside the root that are
  // still cleaned up with it. Nothing creates this folder in advance; put or the test does.
  fs::path root() const { return tmp.path() / "root"; }
};

struct LookupCase {
  const char* name;
  std::vector<std::string> files;  // created under the root, each holding its own name
  std::vector<std::string> dirs;   // created under the root
  std::string asked;
  std::optional<std::string> expected;  // file whose content comes back
};

TEST_F(ResourcesTest, LoadTextTriesNameThenExtensionsInOrder) {
  const LookupCase cases[] = {
      {"xml", {"items.xml"}, {}, "items", "items.xml"},
      {"bare name first", {"items", "items.xml"}, {}, "items", "items"},
      {"xml before txt", {"items.txt", "items.xml"}, {}, "items", "items.xml"},
      {"txt before json", {"items.json", "items.txt"}, {}, "items", "items.txt"},
      {"json", {"items.json"}, {}, "items", "items.json"},
      {"name with its extension", {"items.xml"}, {}, "items.xml", "items.xml"},
      {"subdirectory", {"lang/items.xml"}, {}, "lang/items", "lang/items.xml"},
      {"directory is not a text", {"items.xml"}, {"items"}, "items", "items.xml"},
      {"case matters", {"Items.xml"}, {}, "items", std::nullopt},
      {"absent", {"other.xml"}, {}, "items", std::nullopt},
      {"other extension not tried", {"items.csv"}, {}, "items", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one temporary folder. Without this wipe an items.xml left by an earlier case
    // would satisfy "absent", which expects nothing.
    fs::remove_all(root());
    fs::create_directories(root());
    for (const auto& f : c.files) put(root() / f, f);
    // With a folder called items beside items.xml, the bare name exists but is no file, so the
    // lookup has to go on to the extensions.
    for (const auto& d : c.dirs) fs::create_directories(root() / d);
    EXPECT_EQ(Resources({root()}).loadText(c.asked), c.expected);
  }
}

TEST_F(ResourcesTest, EmptyFileIsAnEmptyText) {
  put(root() / "empty.txt", "");
  // An optional holding "" differs from an empty optional, which keeps an empty file distinct from
  // a missing one.
  EXPECT_EQ(Resources({root()}).loadText("empty"), std::optional<std::string>(""));
}

TEST_F(ResourcesTest, BinaryContentComesBackWhole) {
  // The explicit length of 6 counts a, NUL, b, CR, LF and 0xFF. Without it the string would end at
  // the NUL and hold one byte.
  const std::string bytes("a\0b\r\n\xff", 6);
  put(root() / "blob", bytes);
  EXPECT_EQ(Resources({root()}).loadText("blob"), bytes);
}

TEST_F(ResourcesTest, EarlierRootWins) {
  const fs::path first = tmp.path() / "first";
  const fs::path second = tmp.path() / "second";
  put(first / "a.xml", "first a");
  put(second / "a.xml", "second a");
  put(second / "b.txt", "second b");
  put(second / "sounds/crash.ogg", "ogg");
  // The folder exists in the first root but lacks the file, so finding crash.ogg in the second
  // shows that roots are tried per file, not per folder.
  fs::create_directories(first / "sounds");
  const Resources res({tmp.path() / "missing", first, second});
  EXPECT_EQ(res.loadText("a"), "first a");
  EXPECT_EQ(res.loadText("b"), "second b");
  EXPECT_EQ(res.find("a.xml"), first / "a.xml");
  EXPECT_EQ(res.find("sounds/crash.ogg"), second / "sounds/crash.ogg");
}

TEST_F(ResourcesTest, FindReturnsFilesOnly) {
  put(root() / "sounds/crash.ogg", "ogg");
  const Resources res({root()});
  EXPECT_EQ(res.find("sounds/crash.ogg"), root() / "sounds/crash.ogg");
  EXPECT_EQ(res.find("sounds"), std::nullopt);
  EXPECT_EQ(res.find("sounds/crash"), std::nullopt);  // no extension guessing for binaries
  EXPECT_EQ(res.find("sounds/missing.ogg"), std::nullopt);
}

TEST_F(ResourcesTest, NamesLeavingTheRootAreRefused) {
  // Every refused name below would reach a real file if it were followed.
  put(tmp.path() / "x", "outside");
  put(tmp.path() / "x.xml", "outside");
  put(root() / "a/b.xml", "inside");
  // On Linux a backslash is an ordinary file name character, so this is one file directly under
  // the root, and refusing its name cannot be put down to absence.
  put(root() / "a\\b.xml", "inside");
  const Resources res({root()});
  const std::string absolute = (tmp.path() / "x").string();
  // The last name is 8 bytes long with a NUL after "a/b". Cut at the NUL it would become "a/b",
  // the name that succeeds below.
  const std::string refused[] = {"../x",   "a/../../x", "..",       "a/..", "../x.xml",
                                 absolute, "a\\b",      "a\\b.xml", "",     std::string("a/b\0.xml", 8)};
  for (const auto& name : refused) {
    EXPECT_EQ(res.loadText(name), std::nullopt) << name;
    EXPECT_EQ(res.find(name), std::nullopt) << name;
    EXPECT_FALSE(Resources::isAcceptableName(name)) << name;
  }
  EXPECT_EQ(res.loadText("a/b"), "inside");  // the legitimate neighbour still works
}

TEST(ResourcesRoots, ExecutableDirThenEnvironmentThenBuildTree) {
  const char* saved = std::getenv("TRELVAN_ASSET_DIR");
  // Copied at once, because later setenv calls may invalidate the pointer from getenv. After this,
  // the pointer serves only to tell unset from set.
  const std::string savedValue = saved ? saved : "";
  const fs::path exeAssets = fs::read_symlink("/proc/self/exe").parent_path() / "assets";

  setenv("TRELVAN_ASSET_DIR", "/opt/trelvan-test-assets", 1);
  EXPECT_EQ(Resources::defaultRoots("ignored"),
            (std::vector<fs::path>{exeAssets, "/opt/trelvan-test-assets", TRELVAN_SOURCE_ASSETS}));

  unsetenv("TRELVAN_ASSET_DIR");
  EXPECT_EQ(Resources::defaultRoots(nullptr), (std::vector<fs::path>{exeAssets, TRELVAN_SOURCE_ASSETS}));

  setenv("TRELVAN_ASSET_DIR", "", 1);  // set but empty: not a root
  EXPECT_EQ(Resources::defaultRoots(nullptr), (std::vector<fs::path>{exeAssets, TRELVAN_SOURCE_ASSETS}));

  setenv("TRELVAN_ASSET_DIR", TRELVAN_SOURCE_ASSETS, 1);  // the same place is listed once
  EXPECT_EQ(Resources::defaultRoots(nullptr), (std::vector<fs::path>{exeAssets, TRELVAN_SOURCE_ASSETS}));

  // EXPECT_EQ does not leave the function on failure, so this restoring step runs even after a
  // mismatch. A variable that was unset is removed again, not left empty.
  if (saved)
    setenv("TRELVAN_ASSET_DIR", savedValue.c_str(), 1);
  else
    unsetenv("TRELVAN_ASSET_DIR");
}

// Where an executable finds its data, by the layout around it. "$" stands for the temporary
// folder; the source tree is "/src/assets".
TEST(ResourcesRoots, LayoutAroundTheExecutable) {
  struct Case {
    const char* what;
    std::vector<std::string> dirs;  // folders made under $ before the lookup
    const char* file;               // a plain file made under $ (nullptr: none)
    std::string exeDir;             // "" for an executable of unknown place
    const char* env;
    std::vector<std::string> expected;
  };
  // The expected order is executable folder, share folder, environment, source tree. For
  // "installed", $/p/bin leads to its sibling $/p/share/trelvan; as that is a folder, it takes the
  // place of /src/assets. The assets folder is listed although no case creates it.
  const Case cases[] = {
      {"build directory", {"build"}, nullptr, "$/build", nullptr, {"$/build/assets", "/src/assets"}},
      {"build directory, environment",
       {"build"},
       nullptr,
       "$/build",
       "/env",
       {"$/build/assets", "/env", "/src/assets"}},
      {"installed", {"p/bin", "p/share/trelvan"}, nullptr, "$/p/bin", nullptr, {"$/p/bin/assets", "$/p/share/trelvan"}},
      {"installed, environment",
       {"p/bin", "p/share/trelvan"},
       nullptr,
       "$/p/bin",
       "/env",
       {"$/p/bin/assets", "$/p/share/trelvan", "/env"}},
      {"installed, empty environment",
       {"p/bin", "p/share/trelvan"},
       nullptr,
       "$/p/bin",
       "",
       {"$/p/bin/assets", "$/p/share/trelvan"}},
      {"bin without share/trelvan",
       {"p/bin", "p/share"},
       nullptr,
       "$/p/bin",
       nullptr,
       {"$/p/bin/assets", "/src/assets"}},
      {"share/trelvan is a file",
       {"p/bin", "p/share"},
       "p/share/trelvan",
       "$/p/bin",
       nullptr,
       {"$/p/bin/assets", "/src/assets"}},
      {"unknown executable", {}, nullptr, "", "/env", {"/env", "/src/assets"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's share/trelvan from changing the layout of the
    // next.
    testsupport::TempDir tmp;
    // Only a leading "$" is replaced: "$/p/bin" becomes the temporary path plus "/p/bin", while
    // "/env" stays as it is.
    const auto expand = [&](const std::string& s) {
      return s.rfind("$", 0) == 0 ? fs::path(tmp.path().string() + s.substr(1)) : fs::path(s);
    };
    for (const auto& d : c.dirs) fs::create_directories(expand("$/" + d));
    if (c.file) put(expand(std::string("$/") + c.file), "not a folder");
    std::vector<fs::path> expected;
    for (const auto& e : c.expected) expected.push_back(expand(e));
    EXPECT_EQ(Resources::rootsFor(expand(c.exeDir), c.env, "/src/assets"), expected) << c.what;
  }
}

}  // namespace
