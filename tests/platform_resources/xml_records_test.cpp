/*
 * Checks that XML text becomes typed records through a binding of names to struct members, and
 * that a string table loaded through Resources answers by key for one language. The record tests
 * share one binding and examine both the returned rows and the report, which carries the error or
 * the warnings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include "platform/resources/resources.h"
#include "platform/resources/string_table.h"
#include "platform/resources/xml_records.h"

#include "support/temp_dir.h"

using namespace platform;

namespace {
// The "unset" defaults make a member that was never written distinguishable from one filled with
// an empty text.
struct Row {
  std::string id = "unset";
  std::string a = "unset";
  std::string b = "unset";
};
// Three element names lead down to a record; then come the attributes and the child elements, each
// paired with its member.
const XmlRecordBinding<Row> kRows{"Root", "List", "Row", {{"id", &Row::id}}, {{"a", &Row::a}, {"b", &Row::b}}};
}  // namespace

TEST(XmlRecords, FillsFieldsByNameInDocumentOrder) {
  XmlReadReport report;
  auto rows = kRows.read(R"(<?xml version="1.0"?>
    <Root><Other/><List>
      <Row id="1"><b>bee</b><a>&lt;ay&gt; &#x41B;</a></Row>
      <Skip id="x"/>
      <Row><a/><c>ignored</c></Row>
    </List></Root>)",
                         report);
  ASSERT_TRUE(rows) << report.error;
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].id, "1");
  EXPECT_EQ((*rows)[0].a, "<ay> Л");
  EXPECT_EQ((*rows)[0].b, "bee");
  EXPECT_EQ((*rows)[1].id, "unset") << "an absent attribute leaves the default";
  EXPECT_EQ((*rows)[1].a, "") << "an empty element is an empty text";
  EXPECT_EQ((*rows)[1].b, "unset");
  ASSERT_EQ(report.warnings.size(), 2u);
  // Records are numbered from 1 and other elements are not counted: this Row is the third child of
  // List but is reported as 2. Its missing id brings no warning.
  EXPECT_EQ(report.warnings[0], "Row 2: no <b>");
  EXPECT_EQ(report.warnings[1], "unknown element <c> ignored");
}

TEST(XmlRecords, UnreadableDocumentsGiveNoRecords) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty"},
      {"  \n", "empty"},
      {"<Root><List>", "not well-formed"},
      {"plain text", "not well-formed"},
      {"<Other><List/></Other>", "root element is <Other>"},
      {"<Root/><Root/>", "not well-formed"},
  };
  for (auto [text, why] : cases) {
    XmlReadReport report;
    EXPECT_FALSE(kRows.read(text, report)) << text;
    EXPECT_NE(report.error.find(why), std::string::npos) << text << ": " << report.error;
  }
}

TEST(StringTable, MapsKeysForOneLanguage) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "strings.xml") << R"(<StringTable><Texts><Text key="hi" English="Hello" French="Bonjour"/>
                           <Text key="bye" English="Bye"/></Texts></StringTable>)";
  Resources resources({dir.path()});
  StringTable fr(resources, "", "French");
  EXPECT_EQ(fr.get("hi"), "Bonjour");
  // The bye entry has no French attribute, so the key counts as absent for that language although
  // English has it.
  EXPECT_FALSE(fr.has("bye"));
  EXPECT_EQ(fr.get("bye"), "");
  StringTable en(resources, "strings", "English");
  EXPECT_EQ(en.get("bye"), "Bye");
  // Capturing has to start before the constructor runs, since the message about the missing asset
  // is written during construction.
  testing::internal::CaptureStderr();
  StringTable none(resources, "elsewhere", "English");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no text asset \"elsewhere\""), std::string::npos);
  EXPECT_EQ(none.get("hi"), "");
}
