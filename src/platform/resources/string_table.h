#pragma once
// A string table that maps keys to texts for one language name. The table is the text asset
// "strings" (or another asset by path): one <Text> per key with an attribute per language,
//   <StringTable><Texts><Text key="singleplayer" English="Single Player" French="Solo"/></Texts></StringTable>
// A key without a text in the language, or an asset that cannot be read, gives an empty
// text; the reason goes to stderr once, when the table is made.

#include <map>
#include <string>
#include <string_view>

namespace platform {

class Resources;

class StringTable {
 public:
  // `path` empty: the shipped "strings".
  StringTable(const Resources& resources, std::string_view path, std::string language);

  const std::string& language() const { return language_; }
  // The text of `key`, or empty when the table has none.
  std::string get(std::string_view key) const;
  bool has(std::string_view key) const { return texts_.find(key) != texts_.end(); }

  static constexpr std::string_view kDefaultPath = "strings";

 private:
  std::string language_;
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace platform
