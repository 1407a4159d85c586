// kurvo in a web page: each run of the virtual PC is started by the page
// with the command line it makes of its link or its controls, and the host
// runs it as it runs a person's session on the desktop; the page frontend
// (web_start.h) stands in for the window, and a key script is typed ahead
// for the person.
#include <emscripten.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/keys/browser_keys.h"
#include "host/keys/typed_text.h"
#include "host/kurvo_program_entry.h"
#include "host/run_host.h"
#include "platform/machine.h"
#include "platform/scanout.h"
#include "web/page_bridge.h"
#include "web/screen_description.h"
#include "web/web_start.h"

namespace {

int CopyWords(const std::vector<uint16_t>& from, uint16_t* words, int capacity) {
  int written = 0;
  for (const uint16_t word : from) {
    if (written == capacity) break;
    words[written++] = word;
  }
  return written;
}

}  // namespace

// The page asks, in its key handler, what a key event gives: the BIOS key
// words (at most capacity, their number in *count) and what the page does
// with it (BrowserKey::Action as a number). Keeps no state, so the page may
// call it while the program sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE int kurvo_web_map_key(const char* code, const char* key,
                                                      int modifiers, uint16_t* words, int capacity,
                                                      int* count) {
  const host::BrowserKey mapped =
      host::MapBrowserKey(host::BrowserKeyEventOf(code, key, modifiers));
  *count = CopyWords(mapped.words, words, capacity);
  return static_cast<int>(mapped.action);
}

// The BIOS key words that type the text (UTF-8) on a US keyboard, as the
// window's text input has them: for pasted text and what a phone's keyboard
// or an input method enters. Returns their number (at most capacity); the
// characters the PC's character set lacks give none.
extern "C" EMSCRIPTEN_KEEPALIVE int kurvo_web_text_keys(const char* utf8, uint16_t* words,
                                                        int capacity) {
  return CopyWords(host::TypedTextKeyWords(utf8), words, capacity);
}

// The screen and the program in words (web/screen_description.h), as JSON
// valid until the next call; null before the first run. Reads only, so the
// page may ask while the program sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kurvo_web_describe() {
  static std::string json;
  if (!platform::HasCurrentMachine()) return nullptr;
  const web::ProgramFacts program = web::ReadProgramFacts(host::KurvoProgramEntry().reportState);
  const platform::IndexedPicture picture = platform::ScanOutIndexed(platform::CurrentMachine());
  json = web::DescriptionJson(web::DescribeScreen(picture, program), program);
  return json.c_str();
}

int main() {
  host::ProgramEntry program = host::KurvoProgramEntry();
  program.interactive = web::PageInteractiveStart();
  for (;;) {
    const std::vector<std::string> args = web::WaitForRunRequest();
    const int exitCode = host::RunHost(args, program, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    web::ReportRunEnded(exitCode);
  }
}
