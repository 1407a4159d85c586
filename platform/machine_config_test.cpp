/*
 * Checks how a --machine list becomes cards, without installing a machine. One table holds lists
 * the parser must accept, with the cards they give in order; another holds lists it must refuse,
 * with a piece of the expected message. The names from MachineNames are fed back to the parser, so
 * a listed name that it does not know fails here.
 */
#include "platform/machine_config.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The pairs stand in list order, because the first card is the one in use at start; an empty
// vector means the list parses to no adapter.
struct NameCase {
  const char* list;
  std::vector<std::pair<CardKind, DisplayKind>> cards;
};

TEST(ParseMachineList, NamesGiveTheirCards) {
  const NameCase cases[] = {
      {"vga", {{CardKind::kVga, DisplayKind::kAnalogColour}}},
      {"vga-mono", {{CardKind::kVga, DisplayKind::kAnalogMonochrome}}},
      {"mcga", {{CardKind::kMcga, DisplayKind::kAnalogColour}}},
      {"ega", {{CardKind::kEga, DisplayKind::kEnhancedColour}}},
      {"ega-cd", {{CardKind::kEga, DisplayKind::kCgaColour}}},
      {"ega-mono", {{CardKind::kEga, DisplayKind::kMonochrome}}},
      {"cga", {{CardKind::kCga, DisplayKind::kCgaColour}}},
      {"mda", {{CardKind::kMda, DisplayKind::kMonochrome}}},
      {"hgc", {{CardKind::kHgc, DisplayKind::kMonochrome}}},
      {"hgc-plus", {{CardKind::kHgcPlus, DisplayKind::kMonochrome}}},
      {"incolor", {{CardKind::kInColor, DisplayKind::kEnhancedColour}}},
      {"none", {}},
      {"vga+hgc",
       {{CardKind::kVga, DisplayKind::kAnalogColour}, {CardKind::kHgc, DisplayKind::kMonochrome}}},
      {"mda+cga",
       {{CardKind::kMda, DisplayKind::kMonochrome}, {CardKind::kCga, DisplayKind::kCgaColour}}},
      {"ega-mono+cga",
       {{CardKind::kEga, DisplayKind::kMonochrome}, {CardKind::kCga, DisplayKind::kCgaColour}}},
  };
  for (const NameCase& c : cases) {
    MachineConfig config;
    std::string error;
    ASSERT_TRUE(ParseMachineList(c.list, &config, &error)) << c.list << ": " << error;
    // The loop below indexes config.cards by the expected count, so a wrong size has to stop the
    // test here.
    ASSERT_EQ(config.cards.size(), c.cards.size()) << c.list;
    for (size_t i = 0; i < c.cards.size(); ++i) {
      EXPECT_EQ(config.cards[i].kind, c.cards[i].first) << c.list;
      EXPECT_EQ(config.cards[i].display, c.cards[i].second) << c.list;
    }
  }
}

// A bad list is refused with a reason, and the configuration is left alone.
TEST(ParseMachineList, RefusesBadListsWithAReason) {
  const struct {
    const char* list;
    // A fragment that tells which rule refused the list: "cga+mda+vga" must fail on its three
    // cards, not on having two colour ones.
    const char* mentions;
  } cases[] = {
      {"svga", "unknown adapter \"svga\""},   {"", "empty adapter name"},
      {"vga+", "empty adapter name"},         {"cga+vga", "two colour adapters"},
      {"mda+hgc", "two monochrome adapters"}, {"hgc+incolor", "two monochrome adapters"},
      {"vga+ega-mono", "EGA/VGA-class"},      {"none+cga", "\"none\" cannot be combined"},
      {"cga+mda+vga", "at most two"},         {"VGA", "unknown adapter"},
  };
  for (const auto& c : cases) {
    MachineConfig config;
    // With one card already present, a parser that cleared or appended to the configuration before
    // failing would leave a size other than 1.
    config.cards.push_back(CardConfig{});
    std::string error;
    EXPECT_FALSE(ParseMachineList(c.list, &config, &error)) << c.list;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.list << ": " << error;
    EXPECT_EQ(config.cards.size(), 1u) << c.list;
  }
}

TEST(MachineNames, ListsEveryName) {
  const std::vector<std::string> names = MachineNames();
  // Eleven adapter names and "none" make 12.
  EXPECT_EQ(names.size(), 12u);
  for (const std::string& name : names) {
    MachineConfig config;
    std::string error;
    EXPECT_TRUE(ParseMachineList(name, &config, &error)) << name;
  }
}

// The display alone does not decide: an InColor has a colour display but sits at the monochrome
// addresses, and an MCGA stays at the colour ones even with a monochrome display. For an EGA or
// VGA the display does settle it.
TEST(IsMonochromeCard, FollowsTheAddressesTheCardUses) {
  EXPECT_TRUE(IsMonochromeCard({CardKind::kInColor, DisplayKind::kEnhancedColour}));
  EXPECT_TRUE(IsMonochromeCard({CardKind::kVga, DisplayKind::kAnalogMonochrome}));
  EXPECT_FALSE(IsMonochromeCard({CardKind::kEga, DisplayKind::kCgaColour}));
  EXPECT_FALSE(IsMonochromeCard({CardKind::kMcga, DisplayKind::kAnalogMonochrome}));
}

}  // namespace
}  // namespace platform
