// A whole headless kurvo run on any machine profile, from a key script that
// the bytes pick (at most kMostKeys tokens; a byte names a key, a typed
// character, a dump: or snap: point, or with the two after it any BIOS key
// word). Every dump written must be valid JSON with the members of a dump.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "host/testing/json_reader.h"
#include "platform/machine_config.h"

namespace {

// Counts script tokens, not typed characters or input bytes: a quoted text such as "(x/2) +
// Sin(x)" counts once, and so does a key word that takes three bytes.
constexpr int kMostKeys = 64;

// A byte picks its entry by remainder, so entries listed twice, such as Enter and Alt-P, come up
// about twice as often. Adding, removing or moving an entry changes what saved inputs mean. Each
// entry must be valid in a key script, because a usage error fails the run.
const char* const kTokens[] = {"Enter",
                               "Enter",
                               "Esc",
                               "Tab",
                               "Backspace",
                               "Space",
                               "Left",
                               "Right",
                               "Up",
                               "Down",
                               "Home",
                               "End",
                               "PgUp",
                               "PgDn",
                               "Ins",
                               "Del",
                               "F1",
                               "F10",
                               "Alt-F",
                               "Alt-F",
                               "Alt-P",
                               "Alt-P",
                               "Alt-S",
                               "Alt-C",
                               "Alt-L",
                               "Alt-M",
                               "Alt-O",
                               "Alt-H",
                               "Alt-Q",
                               "Alt-X",
                               "Alt-1",
                               "Ctrl-C",
                               "Ctrl-Break",
                               "\"0\"",
                               "\"1\"",
                               "\"2\"",
                               "\"3\"",
                               "\"4\"",
                               "\"x\"",
                               "\"+\"",
                               "\"-\"",
                               "\"*\"",
                               "\"/\"",
                               "\"^\"",
                               "\"(\"",
                               "\")\"",
                               "\".\"",
                               "\"f\"",
                               "\"b\"",
                               "\"Sin\"",
                               "\"Exp\"",
                               "\"Ln\"",
                               "\"Tan\"",
                               "\"9\"",
                               "\" \"",
                               "\"(x/2) + Sin(x)\"",
                               "\"1/x\"",
                               "\"2^x\"",
                               "@3 Esc",
                               "@0 Esc",
                               "dump:mid.json",
                               "snap:mid.png",
                               "Ctrl-A"};
constexpr std::size_t kTokenCount = std::size(kTokens);

// Every --machine list there is: each name, and each pair that fits.
std::vector<std::string> MachineLists() {
  // Each name is paired with every name, itself included and in both orders, and ParseMachineList
  // decides which pairs stay. The config it fills is scratch space here; only the text of the list
  // is kept.
  std::vector<std::string> lists;
  const std::vector<std::string> names = platform::MachineNames();
  platform::MachineConfig config;
  std::string error;
  for (const std::string& first : names) {
    lists.push_back(first);
    for (const std::string& second : names) {
      if (platform::ParseMachineList(first + "+" + second, &config, &error)) {
        lists.push_back(first + "+" + second);
      }
    }
  }
  return lists;
}

[[noreturn]] void Fail(const std::vector<std::string>& args, const std::string& what) {
  // Single quotes around each argument keep the script, with its spaces and double quotes, in one
  // piece when the line is pasted into a shell.
  std::fprintf(stderr, "kurvo");
  for (const std::string& arg : args) std::fprintf(stderr, " '%s'", arg.c_str());
  std::fprintf(stderr, "\n%s\n", what.c_str());
  std::abort();
}

void CheckDump(const std::vector<std::string>& args, const char* path, bool mustExist) {
  std::string text;
  // A file that cannot be read fails the run only when mustExist is set; one that can be read is
  // checked in full either way.
  if (!fuzz::ReadWholeFile(path, &text)) {
    if (mustExist) Fail(args, std::string(path) + " was not written");
    return;
  }
  host_testing::JsonValue dump;
  std::string error;
  if (!host_testing::ParseJson(text, &dump, &error)) {
    Fail(args, std::string(path) + " is not JSON: " + error);
  }
  // Only the presence of these members is checked, not their values or types.
  for (const char* member : {"end", "exitCode", "biosMode", "printerBytes", "program", "memory"}) {
    if (dump.Find(member) == nullptr) Fail(args, std::string(path) + " has no " + member);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::vector<std::string> lists = MachineLists();
  fuzz::EnterPrivateFolder();
  // The first byte picks the machine and the second the switches, so fewer than two bytes make no
  // run. Returning -1 tells libFuzzer to keep the input out of its corpus.
  if (size < 2) return -1;
  std::vector<std::string> args = {"--machine", lists[data[0] % lists.size()], "--dump",
                                   "end.json"};
  // The three lowest bits are independent switches and the others are ignored: 5 gives
  // --trace-ports and --screenshot but no --printer.
  if (data[1] & 1) args.push_back("--trace-ports");
  if (data[1] & 2) args.insert(args.end(), {"--printer", "print.png"});
  if (data[1] & 4) args.insert(args.end(), {"--screenshot", "end.png"});
  std::string script;
  int keys = 0;
  for (std::size_t i = 2; i < size && keys < kMostKeys; ++i, ++keys) {
    // The bytes F0 1E 61 become "key:1E61 "; i moves on by two here and by one more in the loop,
    // past the whole group. With fewer than two bytes after it, F0 falls through to the table
    // instead: 240 % 63 is 51, the "Ln" entry.
    if (data[i] >= 0xF0 && i + 2 < size) {
      char word[16];
      std::snprintf(word, sizeof word, "key:%02X%02X ", data[i + 1], data[i + 2]);
      script += word;
      i += 2;
    } else {
      script += std::string(kTokens[data[i] % kTokenCount]) + " ";
    }
  }
  // Added even when the script is empty, as it is for an input of two bytes, so that the run stays
  // headless.
  args.insert(args.end(), {"--keys", script});

  host::ProgramEntry program = host::KurvoProgramEntry();
  std::ostringstream out;
  std::ostringstream err;
  const int code = host::RunHost(args, program, out, err);
  // The arguments are put together from valid pieces only, so a usage error means that the table
  // or the switches disagree with the host's parsers. Other exit codes are accepted.
  if (code == host::kExitUsage) Fail(args, "a usage error: " + err.str());
  CheckDump(args, "end.json", true);
  // This dump exists only if the script picked the dump: token and the run got that far, so its
  // absence is no failure.
  CheckDump(args, "mid.json", false);
  // Without this, a dump left by one run could be read as the next run's, hiding an end.json that
  // was never written.
  fuzz::EmptyPrivateFolder();
  return 0;
}
