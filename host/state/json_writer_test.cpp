/*
 * Tests the JSON writer in two ways: exact text for Base64 and quoting, and a parse back through
 * the test reader for whole documents. The adapter that programs report through is tested with
 * unbalanced calls. Since the other tests trust ParseJson to notice broken text, the last one
 * checks that it turns malformed input down.
 */
#include "host/state/json_writer.h"

#include <gtest/gtest.h>

#include "host/state/json_state_writer.h"
#include "host/testing/json_reader.h"

namespace host {
namespace {

using host_testing::JsonValue;

// The lengths run from 0 to 6, so each remainder by three occurs: two "=", one or none.
TEST(JsonWriterTest, Base64MatchesTheStandardVectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    std::string_view plain = c.plain;
    EXPECT_EQ(EncodeBase64(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
              c.encoded);
  }
  // High bytes show that no sign extension creeps in: FFFE00h splits into the digits 63, 63, 56
  // and 0, which also reaches "/" in the table.
  const uint8_t high[] = {0xFF, 0xFE, 0x00};
  EXPECT_EQ(EncodeBase64(high, 3), "//4A");
}

TEST(JsonWriterTest, StringsEscapeQuotesControlsAndHighBytes) {
  struct Case {
    std::string bytes;
    const char* quoted;
  };
  // Cases with a NUL or an explicit length are built as std::string, because a bare C string would
  // end at its first NUL.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string(1, '\0'), "\"\\u0000\""},
      // Bytes 80h-FFh stand for U+0080-U+00FF.
      {"\xB0\xFF", "\"\xC2\xB0\xC3\xBF\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteJson(c.bytes), c.quoted);
}

TEST(JsonWriterTest, NestedDocumentReadsBack) {
  JsonWriter json;
  json.BeginObject();
  json.String("end", "exit");
  json.Null("exitCode");
  // Too big for 32 bits but below 2^53, so the reader's floating-point number holds it exactly and
  // can be compared with ==.
  json.Number("big", -1234567890123LL);
  json.Boolean("yes", true);
  json.BeginArray("ports");
  // An inline array inside an indented one, the form the dump uses for its port trace.
  json.BeginArray({}, true);
  json.String({}, "out");
  json.Number({}, 0x3CE);
  json.EndArray();
  // An empty array as second element: the comma must come from the parent, and no line break may
  // slip inside the brackets.
  json.BeginArray({}, true);
  json.EndArray();
  json.EndArray();
  json.BeginObject("empty");
  json.EndObject();
  const uint8_t bytes[] = {1, 2, 3, 4};
  json.Base64("data", bytes, 4);
  json.EndObject();

  JsonValue doc;
  std::string error;
  ASSERT_TRUE(host_testing::ParseJson(json.text(), &doc, &error)) << error << "\n" << json.text();
  EXPECT_EQ(doc.Find("end")->string, "exit");
  EXPECT_TRUE(doc.Find("exitCode")->Is(JsonValue::Type::kNull));
  EXPECT_EQ(doc.Find("big")->number, -1234567890123.0);
  EXPECT_TRUE(doc.Find("yes")->boolean);
  const JsonValue* ports = doc.Find("ports");
  // ASSERT, not EXPECT, because the lines below index into items.
  ASSERT_EQ(ports->items.size(), 2u);
  EXPECT_EQ(ports->items[0].items[0].string, "out");
  EXPECT_EQ(ports->items[0].items[1].number, 0x3CE);
  EXPECT_TRUE(ports->items[1].items.empty());
  EXPECT_TRUE(doc.Find("empty")->members.empty());
  std::vector<uint8_t> decoded;
  // Four bytes leave a remainder of one, so the padded ending goes through the round trip too.
  ASSERT_TRUE(host_testing::DecodeBase64(doc.Find("data")->string, &decoded));
  EXPECT_EQ(decoded, (std::vector<uint8_t>{1, 2, 3, 4}));
  // Inline arrays stay on one line, and the document ends with a line end.
  EXPECT_NE(json.text().find("[\"out\", 974]"), std::string::npos);
  EXPECT_EQ(json.text().back(), '\n');
}

// A program report that closes an object it never opened, or leaves some
// open, still gives whole JSON.
TEST(JsonStateWriterTest, UnbalancedReportGivesWholeJson) {
  JsonWriter json;
  json.BeginObject();
  json.BeginObject("program");
  {
    JsonStateWriter writer(json);
    // Passed on, this would end "program", and the members below would land in the outer object.
    writer.EndObject();  // nothing open: dropped
    writer.Number("scale", 10);
    writer.BeginObject("keyEvent");
    writer.Number("character", 0);
    writer.BeginObject("deeper");
    // Two objects are open here, "deeper" and "keyEvent"; both end, while "program" stays open for
    // the EndObject below.
    writer.Close();
  }
  json.EndObject();
  json.EndObject();
  JsonValue doc;
  std::string error;
  ASSERT_TRUE(host_testing::ParseJson(json.text(), &doc, &error)) << error << "\n" << json.text();
  const JsonValue* program = doc.Find("program");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->Find("scale")->number, 10);
  EXPECT_NE(program->Find("keyEvent")->Find("deeper"), nullptr);
}

TEST(JsonReaderTest, RejectsMalformedDocuments) {
  // Among them are a leading zero, trailing commas, text after the value, a cut-off literal and an
  // unknown escape.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{\"a\" 1}", "01", "\"abc", "[1] 2",
                           "{\"a\":1,}", "tru", "\"\\x\""}) {
    JsonValue doc;
    std::string error;
    EXPECT_FALSE(host_testing::ParseJson(text, &doc, &error)) << text;
  }
}

}  // namespace
}  // namespace host
