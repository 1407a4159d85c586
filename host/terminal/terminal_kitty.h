// Graphics screens in kitty's graphics protocol, for kitty and the
// terminals that speak it (WezTerm, Konsole, ghostty, ...): the image of
// terminal_image.h as RGB rows, compressed with zlib, in base64 chunks of
// at most 4096 bytes (ESC _ G keys;data ESC \), placed from the cursor's
// cell without moving the cursor, the terminal's answers to them turned
// off. kitty itself replaces a part of an image it shows (an edit of the
// image's root frame, kitty 0.20 on). Its kin, which may not edit images,
// get each changed part as an image of its own over the one before (a
// later id lies above), and the whole image again after kKittyMostParts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/terminal_image.h"

namespace host {

// The id of the whole image; the parts over it take the ids after it.
constexpr uint32_t kKittyImageId = 1;
constexpr uint32_t kKittyMostParts = 64;

// The part `rect` of the image (all of it by default) sent as image `id`
// and placed at the cursor.
std::string KittyImage(const ScaledImage& image, uint32_t id);
std::string KittyImage(const ScaledImage& image, const ImageRect& rect, uint32_t id);

// The part `rect` of the image put in place of the same part of image
// `id`, which the terminal shows already.
std::string KittyFrameEdit(const ScaledImage& image, const ImageRect& rect, uint32_t id);

// Every image taken off the screen, its data let go.
std::string KittyDeleteAll();

// Whether the terminal replaces a part of an image: kitty itself, which
// names itself in TERM (xterm-kitty).
bool KittyEditsParts(std::string_view term);

}  // namespace host
