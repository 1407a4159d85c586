/*
 * Works out the picture that kurvo's output leaves on a terminal. Feed walks through the escape
 * sequences, follows cursor moves and screen clears, paints sixel images and joins chunked kitty
 * graphics commands. Command carries out each joined command: it decodes the payload, keeps images
 * by id and paints them on the canvas. The cursor is kept in cells and the canvas in pixels, with
 * the cell size converting between them. Feed expects the whole output so far on each call, since
 * at_ is a position in it.
 */
#include "tests/terminal_canvas.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "tests/sixel_reader.h"

namespace kurvo_tests {
namespace {

constexpr char kEsc = '\x1b';

// Splits "a=T,f=24,i=7" into a, f and i with their values. A piece without '=' is skipped, and a
// repeated key keeps its last value.
std::map<std::string, std::string> Keys(const std::string& control) {
  std::map<std::string, std::string> keys;
  std::size_t at = 0;
  while (at < control.size()) {
    std::size_t end = control.find(',', at);
    if (end == std::string::npos) end = control.size();
    const std::string pair = control.substr(at, end - at);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) keys[pair.substr(0, equals)] = pair.substr(equals + 1);
    at = end + 1;
  }
  return keys;
}

// The fallback is for a missing key only; a value that is no number gives 0 through atoi.
int Number(const std::map<std::string, std::string>& keys, const std::string& key, int otherwise) {
  auto found = keys.find(key);
  return found == keys.end() ? otherwise : std::atoi(found->second.c_str());
}

std::string Key(const std::map<std::string, std::string>& keys, const std::string& key) {
  auto found = keys.find(key);
  return found == keys.end() ? "" : found->second;
}

// Each character adds six bits, and a byte is taken off as soon as eight are there. "TQ==" gives
// 19 and 16, twelve bits in all: the upper eight are 77, 'M', and the other four are dropped.
bool Base64(const std::string& text, std::string* bytes, std::string* error) {
  bytes->clear();
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else if (c == '=') {
      // Decoding ends at the first '=', so padding may stand only at the end of the joined chunks.
      break;
    } else {
      *error = "a byte that is no base64 in a graphics payload";
      return false;
    }
    // Bits already used move out at the top; fewer than eight unread ones remain before each step,
    // so 32 bits are enough.
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes->push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return true;
}

// The size must be known beforehand. Data that is longer makes uncompress fail for lack of room,
// and shorter data is caught by comparing length.
bool Inflate(const std::string& packed, std::size_t size, std::string* bytes, std::string* error) {
  bytes->assign(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(bytes->data()), &length,
                 reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      length != size) {
    *error = "graphics data that does not inflate to its size";
    return false;
  }
  return true;
}

// The pixels of a transmission: f=24 RGB, f=32 RGBA, f=100 PNG; o=z
// compressed.
bool Pixels(const std::map<std::string, std::string>& keys, const std::string& payload,
            RgbImage* image, std::string* error) {
  std::string data;
  if (!Base64(payload, &data, error)) return false;
  // Without f the data counts as RGBA.
  const int format = Number(keys, "f", 32);
  const int width = Number(keys, "s", 0);
  const int height = Number(keys, "v", 0);
  // A PNG carries its own size, so s and v are not looked at.
  if (format == 100) {
    if (Key(keys, "o") == "z") {
      *error = "compressed PNG data";
      return false;
    }
    return ReadPngRgbFromMemory(data, image, error);
  }
  if ((format != 24 && format != 32) || width <= 0 || height <= 0) {
    *error = "pixel data without its format or size";
    return false;
  }
  const int channels = format / 8;
  // The first factor is widened so that the product is not computed in int. For 2 x 3 pixels in
  // RGB it is 18 bytes.
  const std::size_t size = static_cast<std::size_t>(width) * height * channels;
  if (Key(keys, "o") == "z") {
    // Inflate fills data while it reads the packed bytes, so the two need separate strings.
    std::string packed = std::move(data);
    if (!Inflate(packed, size, &data, error)) return false;
  }
  if (data.size() != size) {
    *error = "pixel data of another size than s x v";
    return false;
  }
  image->width = width;
  image->height = height;
  image->rgb.resize(static_cast<std::size_t>(width) * height * 3);
  // Of four channels only the first three are copied: pixel 1 of RGBA comes from bytes 4 to 6.
  // Alpha is ignored, so a transparent pixel is painted in its full colour.
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    for (int k = 0; k < 3; ++k)
      image->rgb[i * 3 + k] = static_cast<uint8_t>(data[i * channels + k]);
  }
  return true;
}

}  // namespace

// The canvas starts black. With 80 x 25 cells of 10 x 20 pixels it is 800 x 500.
TerminalCanvas::TerminalCanvas(int columns, int rows, int cellWidth, int cellHeight)
    : cellWidth_(cellWidth), cellHeight_(cellHeight) {
  canvas_.width = columns * cellWidth;
  canvas_.height = rows * cellHeight;
  canvas_.rgb.assign(static_cast<std::size_t>(canvas_.width) * canvas_.height * 3, 0);
}

// What passes the right or bottom edge is cut off. The left and top are not checked, so x0 and y0
// must not be negative.
void TerminalCanvas::Paint(const RgbImage& image, int x0, int y0) {
  for (int y = 0; y < image.height && y0 + y < canvas_.height; ++y) {
    for (int x = 0; x < image.width && x0 + x < canvas_.width; ++x) {
      const uint8_t* from = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      std::copy_n(from, 3,
                  &canvas_.rgb[(static_cast<std::size_t>(y0 + y) * canvas_.width + x0 + x) * 3]);
    }
  }
}

// An image that was sent but not placed stays off the canvas.
void TerminalCanvas::PaintKitty(const KittyImage& image) {
  if (image.placed) Paint(image.pixels, image.column * cellWidth_, image.row * cellHeight_);
}

// Takes one complete command, its chunks already joined. The checks come before any change, so on
// false the canvas and the stored images are as they were.
bool TerminalCanvas::Command(const std::string& control, const std::string& payload,
                             std::string* error) {
  const auto keys = Keys(control);
  const std::string action = Key(keys, "a").empty() ? "t" : Key(keys, "a");
  // Images sent without an id share 0, so a new one takes the place of the last.
  const auto id = static_cast<uint32_t>(Number(keys, "i", 0));
  // A query is accepted without any effect on the picture.
  if (action == "q") return true;
  if (action == "d") {
    const std::string what = Key(keys, "d");
    // Without d, or with a or A, all images go; with another value only the one whose id matches.
    // erase gives the next iterator, so only the other branch steps on.
    for (auto it = kitty_.begin(); it != kitty_.end();) {
      if (what.empty() || what == "a" || what == "A" || it->first == id) {
        // What it covered shows the ground again.
        RgbImage black = it->second.pixels;
        std::fill(black.rgb.begin(), black.rgb.end(), 0);
        // An image without a placement covered nothing.
        if (it->second.placed)
          Paint(black, it->second.column * cellWidth_, it->second.row * cellHeight_);
        it = kitty_.erase(it);
      } else {
        ++it;
      }
    }
    return true;
  }
  if (action == "t" || action == "T") {
    KittyImage image;
    if (!Pixels(keys, payload, &image.pixels, error)) return false;
    // The small t only stores the image; the capital T also places it at the cursor and counts it.
    if (action == "T") {
      image.placed = true;
      image.column = cursorColumn_;
      image.row = cursorRow_;
      ++images_;
      lastImagePixels_ = image.pixels.width * image.pixels.height;
      // Unless C=1 holds the cursor, it moves down by the rows covered, rounded up: 45 pixels in
      // cells of 20 give (45 + 19) / 20 = 3. The image's own row was taken before that.
      if (Number(keys, "C", 0) != 1) {
        cursorRow_ += (image.pixels.height + cellHeight_ - 1) / cellHeight_;
      }
    }
    // After the move the pixels are in the map, so the painting uses the stored image.
    kitty_[id] = std::move(image);
    PaintKitty(kitty_[id]);
    return true;
  }
  if (action == "p") {
    auto found = kitty_.find(id);
    if (found == kitty_.end()) {
      *error = "a placement of an image never sent";
      return false;
    }
    found->second.placed = true;
    found->second.column = cursorColumn_;
    found->second.row = cursorRow_;
    // No pixels were sent, so lastImagePixels_ keeps its value.
    ++images_;
    PaintKitty(found->second);
    return true;
  }
  if (action == "f") {
    auto found = kitty_.find(id);
    // Only edits of frame 1 of a stored image are accepted.
    if (found == kitty_.end() || Number(keys, "r", 0) != 1) {
      *error = "a frame edit of no image's root frame";
      return false;
    }
    RgbImage part;
    if (!Pixels(keys, payload, &part, error)) return false;
    const int x0 = Number(keys, "x", 0), y0 = Number(keys, "y", 0);
    RgbImage& pixels = found->second.pixels;
    // An edit may reach the edge but not pass it: a part 10 wide fits at x=90 in an image 100
    // wide, but not at x=91. The copying below does no clipping.
    if (x0 + part.width > pixels.width || y0 + part.height > pixels.height) {
      *error = "a frame edit outside its image";
      return false;
    }
    // Row by row, since the part and the image can differ in width.
    for (int y = 0; y < part.height; ++y) {
      std::copy_n(&part.rgb[static_cast<std::size_t>(y) * part.width * 3], part.width * 3,
                  &pixels.rgb[(static_cast<std::size_t>(y0 + y) * pixels.width + x0) * 3]);
    }
    ++images_;
    // Counts just the part that was sent, though the whole image is painted again.
    lastImagePixels_ = part.width * part.height;
    PaintKitty(found->second);
    return true;
  }
  *error = "a graphics command of action " + action;
  return false;
}

// A sequence not yet complete is no error: at_ stays on its ESC and true is returned, so a later
// call with more output reads it from the start.
bool TerminalCanvas::Feed(const std::string& output, std::string* error) {
  while (at_ < output.size()) {
    const std::size_t esc = output.find(kEsc, at_);
    // With ESC as the last byte its kind is not known yet.
    if (esc == std::string::npos || esc + 1 >= output.size()) {
      at_ = esc == std::string::npos ? output.size() : esc;
      return true;
    }
    const char kind = output[esc + 1];
    if (kind == '[') {
      std::size_t end = esc + 2;
      while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3F) ++end;
      if (end == output.size()) {
        at_ = esc;
        return true;
      }
      // For ESC [ 5;10H the parameters are "5;10" and the final byte is H.
      const std::string parameters = output.substr(esc + 2, end - esc - 2);
      if (output[end] == 'H') {
        const std::size_t semicolon = parameters.find(';');
        // The terminal counts from 1 and the canvas from 0, so 5;10 becomes row 4, column 9. A
        // missing number counts as 1: a bare H goes to the top left corner.
        cursorRow_ = std::max(1, std::atoi(parameters.c_str())) - 1;
        cursorColumn_ = semicolon == std::string::npos
                            ? 0
                            : std::max(1, std::atoi(parameters.c_str() + semicolon + 1)) - 1;
      } else if (output[end] == 'J' && parameters == "2") {
        // The stored images go too, so placing one afterwards without sending it again is an
        // error. The cursor stays.
        std::fill(canvas_.rgb.begin(), canvas_.rgb.end(), 0);
        kitty_.clear();
      }
      at_ = end + 1;
    } else if (kind == 'P' || kind == '_') {
      // Both kinds run up to ESC \, and nothing is decoded before that has arrived.
      const std::size_t stop = output.find("\x1b\\", esc + 2);
      if (stop == std::string::npos) {
        at_ = esc;
        return true;
      }
      if (kind == 'P') {
        RgbImage image;
        std::size_t end = 0;
        if (!ReadSixel(output, esc, &image, &end, error)) return false;
        // Painted at the cursor, which does not move. The image is not stored, so deleting kitty
        // images leaves it alone.
        Paint(image, cursorColumn_ * cellWidth_, cursorRow_ * cellHeight_);
        ++images_;
        lastImagePixels_ = image.width * image.height;
      } else if (output[esc + 2] == 'G') {
        // The body follows the three bytes ESC _ G; keys and payload are parted by the first
        // semicolon.
        const std::string body = output.substr(esc + 3, stop - esc - 3);
        const std::size_t semicolon = body.find(';');
        const std::string control = body.substr(0, semicolon);
        const std::string payload =
            semicolon == std::string::npos ? "" : body.substr(semicolon + 1);
        const auto keys = Keys(control);
        const bool more = Number(keys, "m", 0) == 1;
        // The last chunk has no m=1, so it is known by the keys still held from the first.
        if (!chunkedControl_.empty() || more) {
          // A chunk: the first holds the keys, the last has m=0; the
          // chunks of a frame's data each say a=f.
          if (chunkedControl_.empty()) {
            chunkedControl_ = control;
          } else if ((Key(Keys(chunkedControl_), "a") == "f") != (Key(keys, "a") == "f")) {
            *error = "a chunk of a frame's data without a=f, or another's with it";
            return false;
          }
          // Joined as text and decoded only when whole, since a chunk need not be a complete
          // base64 text.
          chunkedPayload_ += payload;
          if (!more) {
            // Copied out and cleared before the command runs, so the next transfer starts afresh
            // even if this one fails.
            const std::string whole = chunkedPayload_;
            const std::string first = chunkedControl_;
            chunkedControl_.clear();
            chunkedPayload_.clear();
            if (!Command(first, whole, error)) return false;
          }
        } else if (!Command(control, payload, error)) {
          return false;
        }
      }
      at_ = stop + 2;
    } else {
      // Another escape is passed over as two bytes; what follows it is skipped like plain text up
      // to the next ESC.
      at_ = esc + 2;
    }
  }
  return true;
}

// The result has the size asked for; what lies past the right or bottom edge of the canvas stays
// black. x0 and y0 must not be negative.
RgbImage TerminalCanvas::Crop(int x0, int y0, int width, int height) const {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
  for (int y = 0; y < height && y0 + y < canvas_.height; ++y) {
    for (int x = 0; x < width && x0 + x < canvas_.width; ++x) {
      std::copy_n(&canvas_.rgb[(static_cast<std::size_t>(y0 + y) * canvas_.width + x0 + x) * 3], 3,
                  &image.rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
    }
  }
  return image;
}

}  // namespace kurvo_tests
