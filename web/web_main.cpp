// kurvo in a web page: each run of the virtual PC is started by the page
// with the machine it names, and the host runs it as it runs a person's
// session on the desktop; the page frontend (web_start.h) stands in for
// the window.
#include <emscripten.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/keys/browser_keys.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "web/page_bridge.h"
#include "web/web_start.h"

// The page asks, in its key handler, what a key event gives: the BIOS key
// words (at most capacity, their number in *count) and what the page does
// with it (BrowserKey::Action as a number). Keeps no state, so the page may
// call it while the program sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE int kurvo_web_map_key(const char* code, const char* key,
                                                      int modifiers, uint16_t* words, int capacity,
                                                      int* count) {
  const host::BrowserKey mapped =
      host::MapBrowserKey(host::BrowserKeyEventOf(code, key, modifiers));
  int written = 0;
  for (const uint16_t word : mapped.words) {
    if (written == capacity) break;
    words[written++] = word;
  }
  *count = written;
  return static_cast<int>(mapped.action);
}

int main() {
  host::ProgramEntry program = host::KurvoProgramEntry();
  program.interactive = web::PageInteractiveStart();
  for (;;) {
    const std::vector<std::string> args = {"--machine", web::WaitForRunRequest()};
    const int exitCode = host::RunHost(args, program, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    web::ReportRunEnded(exitCode);
  }
}
