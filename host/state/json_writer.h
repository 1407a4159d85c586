// A small streaming JSON writer for the state dump: objects and arrays
// indented two blanks a level, or kept on one line when opened as inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonWriter {
 public:
  // Names are given for members of an object and left empty in arrays.
  void BeginObject(std::string_view name = {}, bool isInline = false);
  void EndObject();
  void BeginArray(std::string_view name = {}, bool isInline = false);
  void EndArray();
  void Number(std::string_view name, int64_t value);
  void Boolean(std::string_view name, bool value);
  void Null(std::string_view name);
  // Each byte stands for the code point of the same number, so program
  // texts in the PC's 8-bit character set come through without loss.
  void String(std::string_view name, std::string_view bytes);
  void Base64(std::string_view name, const uint8_t* data, std::size_t size);

  // The text so far, with a final line end once everything is closed.
  const std::string& text() const { return text_; }

 private:
  struct Level {
    bool isArray = false;
    bool isInline = false;
    bool empty = true;
  };
  void BeginValue(std::string_view name);
  void Close(char bracket);
  void Indent();

  std::string text_;
  std::vector<Level> levels_;
};

std::string EncodeBase64(const uint8_t* data, std::size_t size);
// A JSON string literal, quotes included, bytes taken as code points.
std::string QuoteJson(std::string_view bytes);

}  // namespace host
