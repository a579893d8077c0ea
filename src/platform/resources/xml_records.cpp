/*
 * Turns an XML text into rows of optional strings, using the names in an XmlRecordShape. Checks
 * run from the outside in: empty text, parse failure, number of root elements and root name each
 * set report.error and return no rows. Past that point problems only add warnings, and the rows
 * found are still returned.
 */
#include "platform/resources/xml_records.h"

#include <pugixml.hpp>

#include <algorithm>
#include <set>

namespace platform {

namespace {

std::string recordLabel(const XmlRecordShape& shape, size_t index, const XmlRecordValues& values) {
  std::string label = shape.entry + " " + std::to_string(index + 1);
  if (!shape.attributes.empty() && values[0]) label += " (" + *values[0] + ")";
  return label;
}

}  // namespace

std::vector<XmlRecordValues> readXmlRecords(std::string_view text, const XmlRecordShape& shape, XmlReadReport& report) {
  // A reused report starts afresh, so an old error cannot make this read look failed.
  report = {};
  std::vector<XmlRecordValues> out;
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    report.error = "the document is empty";
    return out;
  }
  pugi::xml_document doc;
  // Entities and character references are expanded; whitespace-only text is dropped.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    report.error =
        std::string("not well-formed XML (") + parsed.description() + " at byte " + std::to_string(parsed.offset) + ")";
    return out;
  }
  // pugixml takes a sequence of top-level elements; a document has exactly one.
  int tops = 0;
  // Comments and declarations are also children of the document, so only element nodes count.
  for (pugi::xml_node n : doc.children())
    if (n.type() == pugi::node_element) ++tops;
  if (tops != 1) {
    report.error = tops ? "not well-formed XML (more than one root element)" : "not well-formed XML (no root element)";
    return out;
  }
  pugi::xml_node root = doc.document_element();
  if (shape.root != root.name()) {
    report.error = "the root element is <" + std::string(root.name()) + ">, not <" + shape.root + ">";
    return out;
  }
  pugi::xml_node list = root.child(shape.list.c_str());
  if (!list) {
    report.warnings.push_back("no <" + shape.list + "> under <" + shape.root + ">");
    return out;
  }
  // With two attributes and one element a row has three values: the attributes at 0 and 1, the
  // element at 2.
  const size_t fields = shape.attributes.size() + shape.elements.size();
  // A set, so a name that occurs in many records gives one warning, after those about absent
  // elements.
  std::set<std::string> unknown;
  for (pugi::xml_node e : list.children(shape.entry.c_str())) {
    XmlRecordValues& v = out.emplace_back(fields);
    for (size_t i = 0; i < shape.attributes.size(); ++i)
      if (pugi::xml_attribute a = e.attribute(shape.attributes[i].c_str())) v[i] = a.value();
    std::vector<std::string> absent;
    for (size_t j = 0; j < shape.elements.size(); ++j) {
      // An element that is present but empty gives an empty string, not nullopt, and is not
      // reported as absent.
      if (pugi::xml_node c = e.child(shape.elements[j].c_str()))
        v[shape.attributes.size() + j] = c.text().get();
      else
        absent.push_back(shape.elements[j]);
    }
    for (pugi::xml_node c : e.children())
      if (c.type() == pugi::node_element &&
          std::find(shape.elements.begin(), shape.elements.end(), c.name()) == shape.elements.end())
        unknown.insert(c.name());
    if (!absent.empty()) {
      std::string w = recordLabel(shape, out.size() - 1, v) + ": no";
      // Absent "buy" and "sell" are joined as "no <buy>, <sell>".
      for (size_t k = 0; k < absent.size(); ++k) w += (k ? ", <" : " <") + absent[k] + ">";
      report.warnings.push_back(w);
    }
  }
  for (const std::string& name : unknown) report.warnings.push_back("unknown element <" + name + "> ignored");
  return out;
}

}  // namespace platform
