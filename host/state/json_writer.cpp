/*
 * Appends JSON to one string while a stack holds the objects and arrays still open. Each value
 * goes through BeginValue, which writes the comma, indentation and name that the innermost level
 * calls for; the value's own text follows. Begin calls push a level and Close pops it, so calls
 * have to nest, and the text is whole JSON only when the stack is empty again.
 */
#include "host/state/json_writer.h"

namespace host {

void JsonWriter::Indent() {
  text_ += '\n';
  text_.append(levels_.size() * 2, ' ');
}

void JsonWriter::BeginValue(std::string_view name) {
  // The outermost value has no separator or indentation, and a name given for it is dropped.
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) text_ += level.isInline ? ", " : ",";
  if (!level.isInline) Indent();
  level.empty = false;
  if (!level.isArray) {
    text_ += QuoteJson(name);
    text_ += ": ";
  }
}

void JsonWriter::BeginObject(std::string_view name, bool isInline) {
  BeginValue(name);
  // Inline passes down: a container inside an inline one stays on its line whatever the caller
  // asked.
  bool inlineHere = isInline || (!levels_.empty() && levels_.back().isInline);
  text_ += '{';
  // Pushed after BeginValue, so that the comma and name were settled by the parent's level.
  levels_.push_back({false, inlineHere, true});
}

void JsonWriter::BeginArray(std::string_view name, bool isInline) {
  BeginValue(name);
  bool inlineHere = isInline || (!levels_.empty() && levels_.back().isInline);
  text_ += '[';
  levels_.push_back({true, inlineHere, true});
}

void JsonWriter::Close(char bracket) {
  // Needs an open level, as back() on an empty vector is undefined.
  Level level = levels_.back();
  levels_.pop_back();
  // The level is already popped, so the bracket lines up with the line that opened it. An empty
  // container gets no line break and reads {} or [].
  if (!level.empty && !level.isInline) Indent();
  text_ += bracket;
  if (levels_.empty()) text_ += '\n';
}

void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Number(std::string_view name, int64_t value) {
  BeginValue(name);
  text_ += std::to_string(value);
}

void JsonWriter::Boolean(std::string_view name, bool value) {
  BeginValue(name);
  text_ += value ? "true" : "false";
}

void JsonWriter::Null(std::string_view name) {
  BeginValue(name);
  text_ += "null";
}

void JsonWriter::String(std::string_view name, std::string_view bytes) {
  BeginValue(name);
  text_ += QuoteJson(bytes);
}

void JsonWriter::Base64(std::string_view name, const uint8_t* data, std::size_t size) {
  BeginValue(name);
  text_ += '"';
  text_ += EncodeBase64(data, size);
  text_ += '"';
}

std::string EncodeBase64(const uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every started group of three bytes makes four digits: 4 bytes give 6 / 3 * 4 = 8.
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += kDigits[(group >> 6) & 63];
    out += kDigits[group & 63];
  }
  if (std::size_t rest = size - i; rest > 0) {
    // Missing bytes count as zero bits. "fo" is 66h 6Fh, group 666F00h, with digits 25, 38 and 60:
    // "Zm8", then one "=".
    uint32_t group = (data[i] << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
    out += kDigits[group >> 18];
    out += kDigits[(group >> 12) & 63];
    out += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string QuoteJson(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    // Plain char may be signed; bytes from 80h up would then be negative and fail the range tests
    // below.
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else if (byte >= 0x80) {
          // UTF-8 of U+0080..U+00FF.
          out += static_cast<char>(0xC0 | (byte >> 6));
          // B0h, for example, becomes C2h B0h.
          out += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace host
