#pragma once

// Shipped data files, looked up by name under a list of asset roots (first root wins).
// Names are relative and may not leave a root: "..", absolute paths and backslashes are refused.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Resources {
 public:
  explicit Resources(std::vector<std::filesystem::path> roots);

  // Content of the text asset `name`, given without extension ("items"): tries name,
  // name.xml, name.txt and name.json under each root in turn. nullopt when absent,
  // unreadable, larger than kMaxTextBytes, or the name is refused.
  std::optional<std::string> loadText(std::string_view name) const;

  // Path of the file `relative` ("sounds/crash.ogg") under the first root that has it.
  std::optional<std::filesystem::path> find(std::string_view relative) const;

  const std::vector<std::filesystem::path>& roots() const { return roots_; }

  // The roots the game uses, in order: <directory of the executable>/assets, then
  // <directory of the executable>/../share/trelvan when it exists (an installed game: P/bin
  // and P/share/trelvan), then $TRELVAN_ASSET_DIR when set, then the source
  // tree's assets/ known at build time, which an installed game leaves out.
  // argv0 serves only when /proc/self/exe cannot be read.
  static std::vector<std::filesystem::path> defaultRoots(const char* argv0);

  // defaultRoots for an executable in `exeDir` (empty: unknown), the value of
  // $TRELVAN_ASSET_DIR (null or empty: unset) and the build-time source assets `buildTree`.
  static std::vector<std::filesystem::path> rootsFor(const std::filesystem::path& exeDir, const char* envDir,
                                                     const std::filesystem::path& buildTree);

  // A name is acceptable when it is non-empty, relative, and has no "..", backslash or NUL.
  static bool isAcceptableName(std::string_view name);

  static constexpr size_t kMaxTextBytes = 64u << 20;  // 64 MiB: far above any shipped text

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace platform
