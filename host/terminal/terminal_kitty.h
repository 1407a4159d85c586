// Graphics screens in kitty's graphics protocol, for kitty and the
// terminals that speak it (WezTerm, Konsole, ghostty, ...): the image of
// terminal_image.h as RGB rows, compressed with zlib, in base64 chunks of
// at most 4096 bytes (ESC _ G keys;data ESC \), placed from the cursor's
// cell without moving the cursor, the terminal's answers to them turned
// off. kitty itself replaces a part of an image it shows (an edit of the
// image's root frame, kitty 0.20 on); its kin are sent the whole image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/terminal_image.h"

namespace host {

// The id of the one image kurvo shows.
constexpr uint32_t kKittyImageId = 1;

// The whole image sent as image `id` and placed at the cursor.
std::string KittyImage(const ScaledImage& image, uint32_t id);

// The part `rect` of the image put in place of the same part of image
// `id`, which the terminal shows already.
std::string KittyFrameEdit(const ScaledImage& image, const ImageRect& rect, uint32_t id);

// Image `id` taken off the screen, its data let go.
std::string KittyDelete(uint32_t id);

// Whether the terminal replaces a part of an image: kitty itself, which
// names itself in TERM (xterm-kitty).
bool KittyEditsParts(std::string_view term);

}  // namespace host
