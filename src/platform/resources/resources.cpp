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
  return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
  if (!isAcceptableName(name)) return std::nullopt;
  for (const fs::path& root : roots_) {
    for (const char* ext : {"", ".xml", ".txt", ".json"}) {
      const fs::path p = root / (std::string(name) + ext);
      if (!isRegularFile(p)) continue;
      std::error_code ec;
      const auto size = fs::file_size(p, ec);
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
  std::vector<fs::path> roots;
  const auto add = [&](const fs::path& p) {
    if (!p.empty() && std::find(roots.begin(), roots.end(), p) == roots.end()) roots.push_back(p);
  };

  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0 && *argv0) exe = fs::absolute(argv0, ec);
  if (!ec && !exe.empty()) add(exe.parent_path() / "assets");

  if (const char* env = std::getenv("TRELVAN_ASSET_DIR"); env && *env) add(env);
  add(TRELVAN_ASSET_DIR);
  return roots;
}

}  // namespace platform
