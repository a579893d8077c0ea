/*
 * Finds data files by trying a relative name under an ordered list of roots. Lookups go to the
 * disk each time and keep no cache, so the order of the roots alone decides which copy wins.
 * defaultRoots() gathers the executable's directory and the environment, and rootsFor() turns them
 * into that list.
 */
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef TRELVAN_ASSET_DIR
#define TRELVAN_ASSET_DIR ""
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {

bool isRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

Resources::Resources(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

bool Resources::isAcceptableName(std::string_view name) {
  // Joining a root with an absolute path would drop the root, hence the test for a leading slash.
  // Two dots are refused anywhere, so "a..b" fails too.
  return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
  if (!isAcceptableName(name)) return std::nullopt;
  for (const fs::path& root : roots_) {
    // Extensions vary fastest: items.json under the first root wins over items.xml under the
    // second.
    for (const char* ext : {"", ".xml", ".txt", ".json"}) {
      const fs::path p = root / (std::string(name) + ext);
      if (!isRegularFile(p)) continue;
      std::error_code ec;
      const auto size = fs::file_size(p, ec);
      // A file that is found but too large or unreadable ends the search; later roots are not
      // tried.
      if (ec || size > kMaxTextBytes) return std::nullopt;
      std::ifstream in(p, std::ios::binary);
      if (!in) return std::nullopt;
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) return std::nullopt;
      return text;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> Resources::find(std::string_view relative) const {
  if (!isAcceptableName(relative)) return std::nullopt;
  for (const fs::path& root : roots_) {
    fs::path p = root / relative;
    if (isRegularFile(p)) return p;
  }
  return std::nullopt;
}

std::vector<fs::path> Resources::defaultRoots(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // A successful absolute() clears the error left by read_symlink(). Without argv0 the error
  // stays, and the directory below remains empty, meaning unknown.
  if (ec && argv0 && *argv0) exe = fs::absolute(argv0, ec);
  const fs::path exeDir = (!ec && !exe.empty()) ? exe.parent_path() : fs::path();
  return rootsFor(exeDir, std::getenv("TRELVAN_ASSET_DIR"), TRELVAN_ASSET_DIR);
}

std::vector<fs::path> Resources::rootsFor(const fs::path& exeDir, const char* envDir, const fs::path& buildTree) {
  std::vector<fs::path> roots;
  const auto add = [&](const fs::path& p) {
    // A repeated root keeps its first, higher place. Paths are compared as written, so two
    // spellings of one directory both stay.
    if (!p.empty() && std::find(roots.begin(), roots.end(), p) == roots.end()) roots.push_back(p);
  };

  bool installed = false;
  if (!exeDir.empty()) {
    add(exeDir / "assets");
    // An installed game: P/bin/trelvan with its data in P/share/trelvan, wherever P is.
    const fs::path shared = exeDir.parent_path() / "share" / "trelvan";
    std::error_code ec;
    if (fs::is_directory(shared, ec)) {
      add(shared);
      installed = true;
    }
  }
  if (envDir && *envDir) add(envDir);
  // The source tree serves only a game run from its build directory: an installed copy must
  // work alone, so that a file missing from the install shows at once, not once the source
  // tree is gone.
  if (!installed) add(buildTree);
  return roots;
}

}  // namespace platform
