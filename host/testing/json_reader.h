// A tiny JSON reader for tests that check the state dump and other JSON
// output: strict syntax, whole-document parse, lookups by member name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host_testing {

struct JsonValue {
  // Out of line: clang with libstdc++ cannot make them here, where the
  // members' pair type holds an incomplete JsonValue.
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  enum class Type { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Type type = Type::kNull;
  bool boolean = false;
  double number = 0;
  std::string string;  // UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in document order

  // The member of that name, or nullptr (also for a value that is no object).
  const JsonValue* Find(std::string_view name) const;
  bool Is(Type t) const { return type == t; }
};

// Parses a whole document. On failure returns false with the reason and the
// byte offset in *error.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);

// Decodes standard base64 (with padding); false on a bad character or length.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* bytes);

}  // namespace host_testing
