/*
 * Turns a list of adapter names joined by '+', such as "vga+mda", into a MachineConfig, and
 * decides which cards count as monochrome. One table gives each name its card and display, and
 * also feeds the list of known names quoted in errors. Parsing splits the list, looks up the parts
 * in order and then checks whether two cards can live together.
 */
#include "platform/machine_config.h"

#include <array>

namespace platform {

namespace {

struct NamedCard {
  const char* name;
  CardKind kind;
  DisplayKind display;
};

// The size must match the number of rows: with a row too few, the last entry would have a null
// name, which the comparisons and string copies below cannot take.
constexpr std::array<NamedCard, 11> kNamedCards = {{
    {"vga", CardKind::kVga, DisplayKind::kAnalogColour},
    {"vga-mono", CardKind::kVga, DisplayKind::kAnalogMonochrome},
    {"mcga", CardKind::kMcga, DisplayKind::kAnalogColour},
    {"ega", CardKind::kEga, DisplayKind::kEnhancedColour},
    {"ega-cd", CardKind::kEga, DisplayKind::kCgaColour},
    {"ega-mono", CardKind::kEga, DisplayKind::kMonochrome},
    {"cga", CardKind::kCga, DisplayKind::kCgaColour},
    {"mda", CardKind::kMda, DisplayKind::kMonochrome},
    {"hgc", CardKind::kHgc, DisplayKind::kMonochrome},
    {"hgc-plus", CardKind::kHgcPlus, DisplayKind::kMonochrome},
    {"incolor", CardKind::kInColor, DisplayKind::kEnhancedColour},
}};

bool UsesEgaVgaRegisters(const CardConfig& card) {
  return card.kind == CardKind::kEga || card.kind == CardKind::kVga || card.kind == CardKind::kMcga;
}

// What a message quotes of the list: a long one by its first and last 20
// bytes, cut between UTF-8 characters, so that the message stays a line.
std::string Excerpt(std::string_view text) {
  // Up to 40 bytes are quoted whole. The head cut moves back and the tail cut moves forward, so
  // neither part grows beyond 20 bytes.
  constexpr std::size_t kHalf = 20;
  if (text.size() <= 2 * kHalf) return std::string(text);
  const auto continues = [&](std::size_t at) {
    // UTF-8 continuation bytes have the form 10xxxxxx; a cut in front of one would split a
    // character.
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  std::size_t headEnd = kHalf;
  while (headEnd > 0 && continues(headEnd)) --headEnd;
  std::size_t tailStart = text.size() - kHalf;
  while (tailStart < text.size() && continues(tailStart)) ++tailStart;
  return std::string(text.substr(0, headEnd)) + "..." + std::string(text.substr(tailStart));
}

std::string KnownNames() {
  std::string names;
  for (const std::string& name : MachineNames()) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

}  // namespace

std::vector<std::string> MachineNames() {
  std::vector<std::string> names;
  names.reserve(std::size(kNamedCards));
  for (const NamedCard& card : kNamedCards) names.emplace_back(card.name);
  // Has no row in the table because it fits no card; the parser handles it by itself.
  names.emplace_back("none");
  return names;
}

// For EGA and VGA the attached display decides: "ega-mono" is monochrome, "ega-cd" is not. The
// InColor card counts as monochrome whatever its display.
bool IsMonochromeCard(const CardConfig& card) {
  switch (card.kind) {
    case CardKind::kMda:
    case CardKind::kHgc:
    case CardKind::kHgcPlus:
    case CardKind::kInColor:
      return true;
    case CardKind::kEga:
    case CardKind::kVga:
      return card.display == DisplayKind::kMonochrome ||
             card.display == DisplayKind::kAnalogMonochrome;
    case CardKind::kCga:
    case CardKind::kMcga:
      return false;
  }
  return false;
}

// On failure *error is set and *config keeps its old value, since the result is built in a local
// and moved over only at the end. Both pointers must be valid.
bool ParseMachineList(std::string_view list, MachineConfig* config, std::string* error) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t plus = list.find('+', start);
    // A trailing '+' leaves an empty last part, and an empty list is one empty part; both end in
    // the error for an empty name.
    parts.push_back(list.substr(start, plus == std::string_view::npos ? plus : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (parts.size() > 2) {
    *error = "at most two adapters can be fitted: \"" + Excerpt(list) + "\"";
    return false;
  }

  MachineConfig parsed;
  for (std::string_view part : parts) {
    if (part == "none") {
      if (parts.size() != 1) {
        *error = "\"none\" cannot be combined with another adapter";
        return false;
      }
      // Alone, "none" is valid and leaves the list of cards empty.
      continue;
    }
    const NamedCard* found = nullptr;
    for (const NamedCard& card : kNamedCards) {
      if (part == card.name) found = &card;
    }
    if (found == nullptr) {
      *error = part.empty()
                   ? "empty adapter name in \"" + Excerpt(list) + "\""
                   : "unknown adapter \"" + Excerpt(part) + "\" (known: " + KnownNames() + ")";
      return false;
    }
    CardConfig card;
    card.kind = found->kind;
    card.display = found->display;
    parsed.cards.push_back(card);
  }

  // "vga+cga" fails the first check as two colour cards. "vga+ega-mono" passes it, with one of
  // each, but fails the second because both use the EGA/VGA registers. "vga+mda" passes both.
  if (parsed.cards.size() == 2) {
    const CardConfig& a = parsed.cards[0];
    const CardConfig& b = parsed.cards[1];
    if (IsMonochromeCard(a) == IsMonochromeCard(b)) {
      *error = std::string("\"") + std::string(list) + "\" fits two " +
               (IsMonochromeCard(a) ? "monochrome" : "colour") +
               " adapters; at most one colour and one monochrome adapter can be fitted";
      return false;
    }
    // Both would answer at the same EGA/VGA register ports (3C0h-3CFh) and
    // bring their own video BIOS.
    if (UsesEgaVgaRegisters(a) && UsesEgaVgaRegisters(b)) {
      *error = std::string("\"") + std::string(list) +
               "\" fits two EGA/VGA-class adapters; they would share the ports 3C0h-3CFh";
      return false;
    }
  }
  *config = std::move(parsed);
  return true;
}

}  // namespace platform
