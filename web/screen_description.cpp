/*
 * Turns a picture of the screen and the program's own report into text rows, a count of curve dots
 * and a JSON object. ReadProgramFacts passes a writer through the report to collect the facts,
 * which DescribeScreen then needs to find the graph's area. In text mode the rows come straight
 * from the character cells; in graphics mode they come from glyphs recognised against the
 * commonest colour. DescriptionJson joins both results, and no state is kept between calls.
 */
#include "web/screen_description.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "host/keys/cp437.h"
#include "host/pictures/glyph_cells.h"
#include "shell/program_entry.h"

namespace web {
// Named rather than anonymous, so that web/CMakeLists.txt can name it: none
// of it ever waits for a key.
namespace description_internal {

// Takes the few members of the program's report that the page uses, by
// their place in it ("geometry.originX").
class FactsWriter : public kurvo::StateWriter {
 public:
  explicit FactsWriter(ProgramFacts* facts) : facts_(facts) {}

  // The full place is compared, so an originX outside geometry is ignored. A member the report
  // leaves out keeps its default from ProgramFacts.
  void Number(std::string_view name, int64_t value) override {
    const std::string at = Place(name);
    const int number = static_cast<int>(value);
    if (at == "scale") facts_->scale = number;
    if (at == "keyEvent.character") facts_->keyCharacter = number;
    if (at == "keyEvent.scanCode") facts_->keyScanCode = number;
    if (at == "geometry.leftMargin") facts_->leftMargin = number;
    if (at == "geometry.pixelWidth") facts_->pixelWidth = number;
    if (at == "geometry.pixelHeight") facts_->pixelHeight = number;
    if (at == "geometry.charHeight") facts_->charHeight = number;
    if (at == "geometry.originX") facts_->originX = number;
    if (at == "geometry.originY") facts_->originY = number;
  }
  void Boolean(std::string_view name, bool value) override {
    const std::string at = Place(name);
    if (at == "graphicsActive") facts_->graphicsActive = value;
    if (at == "compileOk") facts_->compileOk = value;
  }
  void Text(std::string_view name, std::string_view value) override {
    if (Place(name) == "functionText") facts_->functionText = std::string(value);
  }
  void BeginObject(std::string_view name) override { objects_.emplace_back(name); }
  void EndObject() override {
    if (!objects_.empty()) objects_.pop_back();
  }

 private:
  // With "geometry" open, "originX" becomes "geometry.originX"; with no object open, "scale" stays
  // "scale".
  std::string Place(std::string_view name) const {
    std::string place;
    for (const std::string& object : objects_) place += object + ".";
    return place + std::string(name);
  }

  ProgramFacts* facts_;
  std::vector<std::string> objects_;
};

// Codes 20h, 0 and FFh count as blanks at the end only; those between characters stay, so that
// later characters keep their column.
std::string Utf8Of(const std::vector<uint8_t>& codes) {
  std::size_t end = codes.size();
  while (end > 0 && (codes[end - 1] == ' ' || codes[end - 1] == 0 || codes[end - 1] == 0xFF)) {
    --end;
  }
  std::string text;
  for (std::size_t i = 0; i < end; ++i) host::AppendUtf8(host::Cp437ToUnicode(codes[i]), &text);
  return text;
}

// On a tie the lowest index wins, since max_element returns the first maximum; a picture without
// dots gives 0.
uint8_t CommonestIndex(const platform::IndexedPicture& picture) {
  std::array<int, 256> counts{};
  for (const uint8_t dot : picture.dots) ++counts[dot];
  return static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The graph's area lies between the Y axis' ticks on the left, the right
// edge less ten dots, the status line's row and the X axis' ticks at the
// bottom; the dotted axes cross it at the origin.
int CountCurveDots(const platform::IndexedPicture& picture, const host::GlyphGrid& glyphs,
                   uint8_t ground, const ProgramFacts& program) {
  const int left = std::max(program.leftMargin + 1, 0);
  // The limits are clamped to the picture because the program's geometry need not match its size,
  // and line[x] must stay inside dots. With the geometry left at 0, right is at most -10 and
  // nothing is counted.
  const int right = std::min(program.pixelWidth - 10, picture.width - 1);
  const int top = glyphs.cellHeight;
  // For a pixelHeight of 200 and a charHeight of 8 this is 200 - 24 + 1 = 177, if the picture is
  // that tall.
  const int bottom = std::min(program.pixelHeight - 3 * program.charHeight + 1, picture.height - 1);
  int dots = 0;
  for (int y = top; y <= bottom; ++y) {
    // The whole row of the axis is left out, so curve dots lying on it are not counted either; the
    // same goes for the column at originX.
    if (y == program.originY) continue;
    const int row = y / glyphs.cellHeight;
    const uint8_t* line = &picture.dots[static_cast<std::size_t>(y) * picture.width];
    for (int x = left; x <= right; ++x) {
      if (x == program.originX || line[x] == ground) continue;
      // Cells are 8 dots wide. The bounds are tested before at(), since dots beyond the last whole
      // cell belong to no glyph and still count.
      if (row < glyphs.rows && x / 8 < glyphs.columns && glyphs.at(x / 8, row).isText) continue;
      ++dots;
    }
  }
  return dots;
}

void AppendJsonString(std::string_view utf8, std::string* out) {
  out->push_back('"');
  for (const char c : utf8) {
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      // Quotes and backslashes get a backslash before them; the other bytes, including those of
      // multi-byte UTF-8 characters, pass through unchanged below.
      out->push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out->append(escaped);
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

}  // namespace description_internal

ProgramFacts ReadProgramFacts(const host::ProgramReport& report) {
  ProgramFacts facts;
  description_internal::FactsWriter writer(&facts);
  // An empty report leaves the defaults, such as a scale of 10.
  if (report) report(writer);
  return facts;
}

ScreenDescription DescribeScreen(const platform::IndexedPicture& picture,
                                 const ProgramFacts& program) {
  ScreenDescription screen;
  // Cells are present only for a text screen here, so graphics stays false and curveDots 0.
  if (!picture.cells.empty()) {
    for (int row = 0; row < picture.textRows; ++row) {
      std::vector<uint8_t> codes;
      for (int column = 0; column < picture.textColumns; ++column) {
        codes.push_back(
            picture.cells[static_cast<std::size_t>(row) * picture.textColumns + column].character);
      }
      screen.rows.push_back(description_internal::Utf8Of(codes));
    }
    return screen;
  }
  if (picture.width <= 0 || picture.height <= 0) return screen;
  screen.graphics = true;
  const uint8_t ground = description_internal::CommonestIndex(picture);
  const host::GlyphGrid glyphs = host::FindGlyphCells(picture, ground);
  for (int row = 0; row < glyphs.rows; ++row) {
    std::vector<uint8_t> codes;
    for (int column = 0; column < glyphs.columns; ++column) {
      const host::GlyphCell& cell = glyphs.at(column, row);
      // A cell without a glyph becomes a blank, which holds the place of the text to its right.
      codes.push_back(cell.isText ? cell.character : ' ');
    }
    screen.rows.push_back(description_internal::Utf8Of(codes));
  }
  // The geometry is applied only while the program says its graph is up; otherwise curveDots stays
  // 0.
  if (program.graphicsActive)
    screen.curveDots = description_internal::CountCurveDots(picture, glyphs, ground, program);
  return screen;
}

std::string DescriptionJson(const ScreenDescription& screen, const ProgramFacts& program) {
  std::string json = "{\"graphics\":";
  json += screen.graphics ? "true" : "false";
  json += ",\"rows\":[";
  for (std::size_t i = 0; i < screen.rows.size(); ++i) {
    if (i > 0) json += ",";
    description_internal::AppendJsonString(screen.rows[i], &json);
  }
  json += "],\"curveDots\":" + std::to_string(screen.curveDots);
  std::string functionText;
  // The function text is still in the PC's character set, unlike the rows, so each byte is
  // converted first: FDh becomes "²", two bytes in UTF-8.
  for (const char c : program.functionText) {
    host::AppendUtf8(host::Cp437ToUnicode(static_cast<uint8_t>(c)), &functionText);
  }
  json += ",\"functionText\":";
  description_internal::AppendJsonString(functionText, &json);
  json += ",\"scale\":" + std::to_string(program.scale);
  json += ",\"compileOk\":";
  json += program.compileOk ? "true" : "false";
  json += ",\"keyCharacter\":" + std::to_string(program.keyCharacter);
  json += ",\"keyScanCode\":" + std::to_string(program.keyScanCode) + "}";
  return json;
}

}  // namespace web
