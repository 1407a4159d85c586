// Converts PC-style console fonts (PSF1 or PSF2, gzip-compressed) into the
// code page 437 character sets of the virtual PC's video ROMs.
//
//   make_fonts OUTPUT.cpp FONT8.psf.gz FONT14.psf.gz FONT16.psf.gz
//
// Each code page 437 code is mapped to its Unicode character and the glyph
// is found through the font's Unicode table.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Code page 437 as the PC's character ROM draws it: 0 blank, 01h-1Fh and 7Fh
// the graphic symbols, FFh a no-break space. Each entry lists acceptable
// Unicode characters, best first.
const std::vector<std::vector<uint32_t>>& Cp437() {
  static const std::vector<std::vector<uint32_t>> table = [] {
    std::vector<std::vector<uint32_t>> t(256);
    static const uint32_t kLow[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    static const uint32_t kHigh[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
        0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
        0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
        0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
        0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
        0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
        0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
        0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
        0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
        0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
        0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    for (int c = 0; c < 32; ++c) t[c] = {kLow[c]};
    for (int c = 32; c < 127; ++c) t[c] = {static_cast<uint32_t>(c)};
    t[127] = {0x2302};
    for (int c = 128; c < 256; ++c) t[c] = {kHigh[c - 128]};
    // Alternatives some fonts use for the same shapes.
    t[0x10].push_back(0x25B6);
    t[0x11].push_back(0x25C0);
    t[0xE1].push_back(0x03B2);
    t[0xE6].push_back(0x03BC);
    t[0xEE].push_back(0x2208);
    t[0xF9].push_back(0x00B7);
    t[0xFF].push_back(0x0020);
    return t;
  }();
  return table;
}

struct Font {
  int width = 0;
  int height = 0;
  int bytesPerGlyph = 0;
  std::vector<uint8_t> glyphs;
  std::map<uint32_t, int> glyphOf;  // Unicode -> glyph number
};

bool ReadGzip(const std::string& path, std::vector<uint8_t>* data) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    data->insert(data->end(), buffer, buffer + n);
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

bool ParsePsf(const std::vector<uint8_t>& d, Font* font, std::string* error) {
  size_t glyphStart = 0;
  size_t count = 0;
  bool hasTable = false;
  bool psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    hasTable = (d[2] & 6) != 0;
    font->height = d[3];
    font->width = 8;
    font->bytesPerGlyph = d[3];
    glyphStart = 4;
  } else if (d.size() >= 32 && Le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    glyphStart = Le32(d, 8);
    hasTable = (Le32(d, 12) & 1) != 0;
    count = Le32(d, 16);
    font->bytesPerGlyph = static_cast<int>(Le32(d, 20));
    font->height = static_cast<int>(Le32(d, 24));
    font->width = static_cast<int>(Le32(d, 28));
  } else {
    *error = "not a PSF font";
    return false;
  }
  if (font->width != 8) {
    *error = "glyphs are not 8 dots wide";
    return false;
  }
  const size_t tableStart = glyphStart + count * font->bytesPerGlyph;
  if (tableStart > d.size() || !hasTable) {
    *error = "truncated font or no Unicode table";
    return false;
  }
  font->glyphs.assign(d.begin() + static_cast<std::ptrdiff_t>(glyphStart),
                      d.begin() + static_cast<std::ptrdiff_t>(tableStart));
  size_t at = tableStart;
  for (size_t glyph = 0; glyph < count && at < d.size(); ++glyph) {
    bool inSequence = false;
    if (!psf2) {
      while (at + 1 < d.size()) {
        const uint32_t value = d[at] | (d[at + 1] << 8);
        at += 2;
        if (value == 0xFFFF) break;
        if (value == 0xFFFE) inSequence = true;
        if (!inSequence) font->glyphOf.emplace(value, static_cast<int>(glyph));
      }
    } else {
      while (at < d.size()) {
        const uint8_t lead = d[at];
        if (lead == 0xFF) {
          ++at;
          break;
        }
        if (lead == 0xFE) {
          inSequence = true;
          ++at;
          continue;
        }
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
        ++at;
        for (; extra > 0 && at < d.size(); --extra) value = (value << 6) | (d[at++] & 0x3F);
        if (!inSequence) font->glyphOf.emplace(value, static_cast<int>(glyph));
      }
    }
  }
  return true;
}

bool LoadFont(const std::string& path, int height, Font* font) {
  std::vector<uint8_t> data;
  std::string error;
  if (!ReadGzip(path, &data)) {
    std::fprintf(stderr, "make_fonts: cannot read %s\n", path.c_str());
    return false;
  }
  if (!ParsePsf(data, font, &error)) {
    std::fprintf(stderr, "make_fonts: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  if (font->height != height) {
    std::fprintf(stderr, "make_fonts: %s has %d-row glyphs, %d expected\n", path.c_str(),
                 font->height, height);
    return false;
  }
  return true;
}

const uint8_t* FindGlyph(const Font& font, int code) {
  for (uint32_t unicode : Cp437()[code]) {
    auto found = font.glyphOf.find(unicode);
    if (found != font.glyphOf.end()) return &font.glyphs[found->second * font.bytesPerGlyph];
  }
  return nullptr;
}

// A code's glyph in a set: from its own font, else from the nearest size
// of the others that has it, its rows stretched or squeezed to this height
// (the fonts of one family do not all carry the same symbols).
bool GlyphFor(const Font fonts[3], int set, int code, uint8_t* rows) {
  if (code == 0) {
    for (int r = 0; r < fonts[set].height; ++r) rows[r] = 0;
    return true;
  }
  const int order[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 1, 0}};
  for (int source : order[set]) {
    const uint8_t* glyph = FindGlyph(fonts[source], code);
    if (glyph == nullptr) continue;
    const int from = fonts[source].height;
    const int to = fonts[set].height;
    for (int r = 0; r < to; ++r) rows[r] = glyph[(2 * r + 1) * from / (2 * to)];
    return true;
  }
  return false;
}

bool WriteSet(std::FILE* out, const char* name, const Font fonts[3], int set) {
  const int height = fonts[set].height;
  std::fprintf(out, "const uint8_t %s[256 * %d] = {\n", name, height);
  for (int code = 0; code < 256; ++code) {
    uint8_t rows[32];
    if (!GlyphFor(fonts, set, code, rows)) {
      std::fprintf(stderr,
                   "make_fonts: no font has a glyph for code page 437 code %02Xh (U+%04X)\n", code,
                   Cp437()[code][0]);
      return false;
    }
    std::fprintf(out, "   ");
    for (int row = 0; row < height; ++row) std::fprintf(out, " 0x%02X,", rows[row]);
    std::fprintf(out, "  // %02Xh\n", code);
  }
  std::fprintf(out, "};\n\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_fonts OUTPUT.cpp FONT8.psf.gz FONT14.psf.gz FONT16.psf.gz\n");
    return 2;
  }
  const int heights[3] = {8, 14, 16};
  const char* names[3] = {"kFont8x8", "kFont8x14", "kFont8x16"};
  Font fonts[3];
  for (int i = 0; i < 3; ++i) {
    if (!LoadFont(argv[2 + i], heights[i], &fonts[i])) return 1;
  }
  const std::string output = argv[1];
  const std::string temporary = output + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "make_fonts: cannot write %s\n", temporary.c_str());
    return 1;
  }
  std::fprintf(out,
               "// Generated by make_fonts from the system's console fonts. Do not edit.\n"
               "#include \"platform/fonts.h\"\n\nnamespace platform {\n\n");
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) ok = WriteSet(out, names[i], fonts, i);
  std::fprintf(out, "}  // namespace platform\n");
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
