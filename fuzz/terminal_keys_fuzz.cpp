// Any bytes from a terminal, cut into pieces at any byte, with the lone-Esc
// timeout falling between some of them. The keys must not depend on where
// the reads were cut: each stretch between timeouts gives what it gives
// read in one piece, and a timeout leaves no byte waiting.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/terminal/terminal_keys.h"

namespace {

[[noreturn]] void Fail(const std::vector<std::string>& stretches, const char* what) {
  std::fprintf(stderr, "%s; the stretches between timeouts:\n", what);
  for (const std::string& stretch : stretches) {
    for (unsigned char c : stretch) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  host::TerminalKeyDecoder decoder;
  std::vector<uint16_t> keys;
  std::vector<std::string> stretches(1);
  while (input.remaining_bytes() > 0) {
    const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    const bool timeoutAfter = input.ConsumeBool();
    const std::string piece = input.ConsumeBytesAsString(length);
    decoder.Feed(piece, &keys);
    stretches.back() += piece;
    if (timeoutAfter) {
      decoder.Timeout(&keys);
      if (decoder.pending()) Fail(stretches, "bytes still wait after a timeout");
      stretches.emplace_back();
    }
  }
  decoder.Timeout(&keys);
  if (decoder.pending()) Fail(stretches, "bytes still wait after the last timeout");

  std::vector<uint16_t> whole;
  for (const std::string& stretch : stretches) {
    host::TerminalKeyDecoder fresh;
    fresh.Feed(stretch, &whole);
    fresh.Timeout(&whole);
  }
  if (whole != keys) Fail(stretches, "the keys depend on where the reads were cut");
  return 0;
}
