/*
 * Turns JSON text into a tree of JsonValue by recursive descent, and base64 text into bytes.
 * ParseJson empties the result and hands the text to a Parser made for that one call, whose
 * Document reads a value and then insists on the end of the text. Value picks a reader by the next
 * character, and Array and Object call Value again for what they hold. The readers share one
 * position, which only moves forward, and one failure reason, which a false return carries up to
 * Document.
 */
#include "host/testing/json_reader.h"

#include <cstdlib>

namespace host_testing {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
// Being noexcept lets a growing vector of values move its elements instead of copying whole
// subtrees.
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The comma runs SkipBlanks before the end is tested, so blanks after the value are allowed. The
  // error is written only on failure; the value may then hold the part read so far.
  bool Document(JsonValue* value, std::string* error) {
    SkipBlanks();
    bool ok =
        Value(value, 0) && (SkipBlanks(), pos_ == text_.size() || Fail("text after the value"));
    if (!ok) *error = reason_ + " at offset " + std::to_string(pos_);
    return ok;
  }

 private:
  // Keeps the first reason only and returns false, so a reader can fail in one statement. Callers
  // pass the false on without moving the position, which therefore still marks the place of the
  // failure.
  bool Fail(const std::string& reason) {
    if (reason_.empty()) reason_ = reason;
    return false;
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return Fail("bad literal");
    pos_ += word.size();
    return true;
  }
  // Expects the position on the value's first character, blanks already skipped, and a freshly
  // made value to fill.
  bool Value(JsonValue* value, int depth) {
    // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65 arrays
    // can be nested, but a value inside the 65th is refused.
    if (depth > 64) return Fail("nested too deeply");
    if (pos_ >= text_.size()) return Fail("value expected");
    char c = text_[pos_];
    if (c == '{') return Object(value, depth);
    if (c == '[') return Array(value, depth);
    if (c == '"') {
      value->type = JsonValue::Type::kString;
      return String(&value->string);
    }
    if (c == 't' || c == 'f') {
      value->type = JsonValue::Type::kBoolean;
      value->boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value->type = JsonValue::Type::kNull;
      return Literal("null");
    }
    // Whatever starts no other kind ends up here, so a stray character or a closing bracket fails
    // in Number as "value expected".
    return Number(value);
  }
  bool Number(JsonValue* value) {
    std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    // Takes a run of digits and tells whether there was at least one.
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    // A leading zero stands alone: of "01" only the 0 is taken, and the caller then fails on the
    // 1.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return Fail("value expected");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return Fail("digits expected after the point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail("digits expected in the exponent");
    }
    value->type = JsonValue::Type::kNumber;
    // The syntax is checked by now. strtod needs a terminated string, which a view is not, hence
    // the copy.
    value->number = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
    return true;
  }
  // Packs the code into one, two or three bytes by its size. 0xE9 takes two: 0xC0 | 3 and 0x80 |
  // 0x29, which are C3 A9.
  static void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Appends to the text already in out, so callers pass an empty string. The position must be on
  // the opening quote and ends up after the closing one.
  bool String(std::string* out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        *out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      // A backslash as the last character has nothing to escape, so the string counts as not
      // closed.
      if (pos_ + 1 >= text_.size()) break;
      char e = text_[pos_ + 1];
      pos_ += 2;
      switch (e) {
        case '"':
          *out += '"';
          break;
        case '\\':
          *out += '\\';
          break;
        case '/':
          *out += '/';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
          char* end = nullptr;
          std::string hex(text_.substr(pos_, 4));
          unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
          // strtoul stops at the first character that is no hex digit, so an end short of four
          // means a bad one.
          if (end != hex.c_str() + 4) return Fail("bad \\u escape");
          AppendUtf8(static_cast<uint32_t>(cp), out);
          pos_ += 4;
          break;
        }
        default:
          return Fail("bad escape");
      }
    }
    return Fail("string not closed");
  }
  bool Array(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kArray;
    ++pos_;
    SkipBlanks();
    // The empty array is dealt with before the loop, because after a comma the loop demands
    // another value: "[1,]" fails.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // The item is made first and filled in place. The pointer to it stays good, as the nested
      // call adds only to the item's own vectors.
      value->items.emplace_back();
      if (!Value(&value->items.back(), depth + 1)) return false;
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }
  bool Object(JsonValue* value, int depth) {
    value->type = JsonValue::Type::kObject;
    ++pos_;
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // Also reached after a comma, so a trailing one as in {"a":1,} is refused.
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("member name expected");
      std::string name;
      if (!String(&name)) return false;
      SkipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      SkipBlanks();
      // A repeated name is not an error: both members are kept, in order.
      value->members.emplace_back(std::move(name), JsonValue());
      if (!Value(&value->members.back().second, depth + 1)) return false;
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  // A view, not a copy: the caller's text must outlive the parser.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::string reason_;
};

// The digit's value from 0 to 63, or -1 for any other character, '=' included.
int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  // Searches in document order, so the first of several members with the same name is found. The
  // pointer is into this value and lasts only while its members are unchanged.
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  return Parser(text).Document(value, error);
}

// Empty text is valid and gives no bytes. On a bad character the groups before it are already in
// bytes.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (text.size() % 4 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int d[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        d[k] = 0;
        ++pad;
        continue;
      }
      // Nothing but padding may follow padding, so "AB=C" fails.
      if (pad > 0) return false;
      d[k] = Base64Digit(c);
      if (d[k] < 0) return false;
    }
    // Four digits of 6 bits make 24 bits, or three bytes, less one for each '='. "TWE=" has digits
    // 19, 22 and 4, which make 0x4D6100; with one '=' the bytes 4D and 61 are kept.
    uint32_t group = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
    bytes->push_back(static_cast<uint8_t>(group >> 16));
    if (pad < 2) bytes->push_back(static_cast<uint8_t>(group >> 8));
    if (pad < 1) bytes->push_back(static_cast<uint8_t>(group));
  }
  return true;
}

}  // namespace host_testing
