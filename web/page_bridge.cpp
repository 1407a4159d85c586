/*
 * Joins the C++ program to the JavaScript object Module.kurvoPage. Each exported function calls a
 * small JavaScript body that reads or writes the program's memory directly. Waiting for input or
 * for a run suspends the program until the page's promise resolves, while the other calls return
 * at once. Byte buffers and strings stay owned by the C++ side.
 */
#include "web/page_bridge.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// The page object handed to createKurvo as Module.kurvoPage.
// clang-format off
EM_ASYNC_JS(void, kurvo_page_wait, (int timeout), {
  await Module.kurvoPage.waitForInput(timeout);
});
EM_JS(int, kurvo_page_peek, (), {
  return Module.kurvoPage.peekInput();
});
EM_JS(int, kurvo_page_take, (), {
  return Module.kurvoPage.takeInput();
});
// subarray is a view of the program's memory, not a copy, so its dots hold only until the program
// changes them.
EM_JS(void, kurvo_page_show, (const uint8_t* rgba, int width, int height), {
  Module.kurvoPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// slice copies the bytes, because the vector behind data is freed as soon as OfferDownload
// returns.
EM_JS(void, kurvo_page_offer, (const char* name, const uint8_t* data, int size), {
  Module.kurvoPage.offerDownload(UTF8ToString(name), HEAPU8.slice(data, data + size));
});
EM_ASYNC_JS(int, kurvo_page_next_run, (), {
  return await Module.kurvoPage.waitForRunRequest();
});
EM_JS(int, kurvo_page_run_argument_size, (int index), {
  return lengthBytesUTF8(Module.kurvoPage.runArguments[index]);
});
EM_JS(void, kurvo_page_run_argument, (int index, char* out, int capacity), {
  stringToUTF8(Module.kurvoPage.runArguments[index], out, capacity);
});
EM_JS(void, kurvo_page_ended, (int exitCode), {
  Module.kurvoPage.runEnded(exitCode);
});
// clang-format on

namespace web {

void WaitForPageInput(int timeoutMilliseconds) { kurvo_page_wait(timeoutMilliseconds); }

int PeekPageInput() { return kurvo_page_peek(); }

int TakePageInput() { return kurvo_page_take(); }

void ShowOnPage(const uint8_t* rgba, int width, int height) {
  kurvo_page_show(rgba, width, height);
}

bool OfferDownload(const std::string& path, const std::string& name, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[8192];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // fread returns 0 both at the end and on an error, so ferror tells them apart, and must be asked
  // before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = path + ": cannot be read back";
    return false;
  }
  kurvo_page_offer(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  return true;
}

std::vector<std::string> WaitForRunRequest() {
  const int count = kurvo_page_next_run();
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    // lengthBytesUTF8 leaves out the terminating zero that stringToUTF8 writes, hence the extra
    // byte: "é" needs 2 + 1 = 3.
    std::vector<char> text(static_cast<std::size_t>(kurvo_page_run_argument_size(i)) + 1);
    kurvo_page_run_argument(i, text.data(), static_cast<int>(text.size()));
    arguments.emplace_back(text.data());
  }
  return arguments;
}

void ReportRunEnded(int exitCode) { kurvo_page_ended(exitCode); }

}  // namespace web
