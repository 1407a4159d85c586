#include "host/terminal/terminal_kitty.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace host {
namespace {

// Base64 of the payload in chunks of at most this many bytes.
constexpr std::size_t kChunk = 4096;

std::string Base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t word = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int k = 3; k >= 0; --k) out += kDigits[(word >> (6 * k)) & 0x3F];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t word = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    out += kDigits[(word >> 18) & 0x3F];
    out += kDigits[(word >> 12) & 0x3F];
    out += two ? kDigits[(word >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

// The part's pixels as RGB rows, compressed; empty when zlib fails.
std::vector<uint8_t> PackedRows(const ScaledImage& image, const ImageRect& rect) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(rect.width) * rect.height * 3);
  uint8_t* to = rgb.data();
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const uint8_t* dots = &image.dots()[static_cast<std::size_t>(y) * image.width() + rect.x];
    for (int x = 0; x < rect.width; ++x) {
      std::copy_n(image.palette()[dots[x]], 3, to);
      to += 3;
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(size);
  // The fastest level: the pictures are runs of few colours, which it packs
  // nearly as well.
  if (compress2(packed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK) {
    return {};
  }
  packed.resize(size);
  return packed;
}

// One command with the part's pixels: the keys go with the first chunk,
// and `everyChunk` with each one (an edit of a frame says so in all).
std::string Command(const std::string& keys, const std::string& everyChunk,
                    const ScaledImage& image, const ImageRect& rect) {
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
      rect.x + rect.width > image.width() || rect.y + rect.height > image.height()) {
    return "";
  }
  const std::vector<uint8_t> packed = PackedRows(image, rect);
  if (packed.empty()) return "";
  const std::string data = Base64(packed);
  const std::string format =
      ",f=24,o=z,s=" + std::to_string(rect.width) + ",v=" + std::to_string(rect.height) + ",q=2";
  std::string out;
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys + format + ",";
    } else {
      out += everyChunk;
    }
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace

std::string KittyImage(const ScaledImage& image, uint32_t id) {
  return KittyImage(image, {0, 0, image.width(), image.height()}, id);
}

std::string KittyImage(const ScaledImage& image, const ImageRect& rect, uint32_t id) {
  return Command("a=T,i=" + std::to_string(id) + ",C=1", "", image, rect);
}

std::string KittyFrameEdit(const ScaledImage& image, const ImageRect& rect, uint32_t id) {
  return Command("a=f,i=" + std::to_string(id) + ",r=1,X=1,x=" + std::to_string(rect.x) +
                     ",y=" + std::to_string(rect.y),
                 "a=f,r=1,", image, rect);
}

std::string KittyDeleteAll() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

bool KittyEditsParts(std::string_view term) { return term == "xterm-kitty"; }

}  // namespace host
