/*
 * Reads one language's texts from an XML asset into a map in the constructor; lookups then use
 * only that map. When loading or parsing fails, the constructor logs a warning and returns early,
 * leaving the map empty but usable.
 */
#include "platform/resources/string_table.h"

#include <iostream>

#include "platform/resources/resources.h"
#include "platform/resources/xml_records.h"
#include "platform/log/log.h"

namespace platform {

StringTable::StringTable(const Resources& resources, std::string_view path, std::string language)
    : language_(std::move(language)) {
  std::string name(path.empty() ? kDefaultPath : path);
  std::optional<std::string> text = resources.loadText(name);
  if (!text) {
    log::warning("string table", "no text asset \"%s\"", name.c_str());
    return;
  }
  // Only the key and this language's attribute matter; other languages are ignored.
  XmlRecordShape shape{"StringTable", "Texts", "Text", {"key", language_}, {}};
  XmlReadReport report;
  std::vector<XmlRecordValues> rows = readXmlRecords(*text, shape, report);
  if (!report.ok()) {
    log::warning("string table", "\"%s\": %s", name.c_str(), report.error.c_str());
    return;
  }
  // A row without this language's attribute adds no entry; of rows with the same key, the last one
  // wins.
  for (const XmlRecordValues& row : rows)
    if (row[0] && row[1]) texts_[*row[0]] = *row[1];
}

std::string StringTable::get(std::string_view key) const {
  auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

}  // namespace platform
