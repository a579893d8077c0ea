#pragma once
// An XML reader that fills plain records by element and attribute names: the record
// elements sit in one list element under the root (<root><list><entry .../>...</list></root>),
// and each record field is filled from the attribute or child element of its name. Elements
// and attributes not named are ignored; a named one that is absent leaves its field as the
// record's default made it. No namespaces.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The names to look for, without the record type.
struct XmlRecordShape {
  std::string root;                     // the document element
  std::string list;                     // the one list element under the root
  std::string entry;                    // a record element under the list
  std::vector<std::string> attributes;  // value i of a record
  std::vector<std::string> elements;    // value attributes.size() + j of a record
};

// What a read found besides the records.
struct XmlReadReport {
  std::string error;                  // the document could not be read at all (empty: read)
  std::vector<std::string> warnings;  // absent fields, unknown elements: "Item 2 (French): no <buy>"
  bool ok() const { return error.empty(); }
};

// One record's values by index (attributes first, then elements); nullopt where absent.
using XmlRecordValues = std::vector<std::optional<std::string>>;

// Reads every record of `text`. The document must be well-formed XML whose root is
// shape.root; otherwise no record is returned and report.error says why. A missing list
// element gives no records (and a warning). `label` names a record in warnings: the value
// of attribute 0 when there is one.
std::vector<XmlRecordValues> readXmlRecords(std::string_view text, const XmlRecordShape& shape, XmlReadReport& report);

// The same for a plain record type whose fields are strings.
template <class Record>
struct XmlRecordBinding {
  using Field = std::string Record::*;
  std::string root, list, entry;
  std::vector<std::pair<std::string, Field>> attributes;
  std::vector<std::pair<std::string, Field>> elements;

  // The records in document order, or nullopt when report.error is set.
  std::optional<std::vector<Record>> read(std::string_view text, XmlReadReport& report) const {
    XmlRecordShape shape{root, list, entry, {}, {}};
    for (auto& a : attributes) shape.attributes.push_back(a.first);
    for (auto& e : elements) shape.elements.push_back(e.first);
    std::vector<XmlRecordValues> values = readXmlRecords(text, shape, report);
    if (!report.ok()) return std::nullopt;
    std::vector<Record> records;
    records.reserve(values.size());
    for (const XmlRecordValues& v : values) {
      Record& r = records.emplace_back();
      for (size_t i = 0; i < attributes.size(); ++i)
        if (v[i]) r.*(attributes[i].second) = *v[i];
      for (size_t j = 0; j < elements.size(); ++j)
        if (const auto& s = v[attributes.size() + j]) r.*(elements[j].second) = *s;
    }
    return records;
  }
};

}  // namespace platform
