// Any bytes as tikrfix's input (prompt answers, the Another key, the end of
// input anywhere), run against portfolios in the private folder. Nothing
// may crash, and no byte may change but the length and symbol of records
// it counted as changed.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_folder.h"
#include "platform/exit.h"
#include "platform/machine.h"
#include "tikrfix/terminal_console.h"
#include "tikrfix/tikrfix.h"

namespace {

using tikrfix::kRecordSize;

// Records with symbols to find (upper and lower case, other length bytes),
// and a fragment of a record at the end of some.
std::string Portfolio(int records, int fragment) {
  static const char* const kSymbols[] = {"VFIAX ", "ABC   ", "abc   ",
                                         "$VFIAX", "XYZ   ", "A     "};
  std::string file;
  for (int n = 0; n < records; ++n) {
    std::string record(kRecordSize, '\0');
    for (int i = 0; i < kRecordSize; ++i) record[i] = static_cast<char>(n * 31 + i * 7);
    record[tikrfix::kSymbolLengthOffset] = static_cast<char>(n % 7 == 3 ? 5 : 6);
    record.replace(tikrfix::kSymbolOffset, 6, kSymbols[n % 6]);
    file += record;
  }
  return file + std::string(static_cast<std::size_t>(fragment), 'F');
}

const std::vector<std::pair<std::string, std::string>>& Portfolios() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"A.DAT", Portfolio(12, 0)}, {"B", Portfolio(7, 69)}, {"E", ""}, {"C.DAT", Portfolio(1, 3)}};
  return files;
}

int FileWith(const char* name, const uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) ||
      ::lseek(fd, 0, SEEK_SET) != 0) {
    std::perror("tikrfix_fuzz: memfd");
    std::abort();
  }
  return fd;
}

std::string Contents(int fd) {
  std::string text;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// The count lines of the output: one per changed record. Without echo the
// prompts share a line, and the first count of a file follows the last.
int CountLines(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  int counts = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string prompt = "New Symbol: ";
    const std::size_t at = line.rfind(prompt);
    if (at != std::string::npos) line.erase(0, at + prompt.size());
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ++counts;
  }
  return counts;
}

[[noreturn]] void Fail(const std::string& file, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  for (const auto& [name, content] : Portfolios()) {
    std::ofstream(name, std::ios::binary) << content;
  }
  ::mkdir("D", 0755);
  // A typed name stays in the private folder: '/' cannot be typed.
  std::vector<uint8_t> typed(data, data + size);
  for (uint8_t& c : typed) c = c == '/' ? '_' : c;
  const int input = FileWith("input", typed.data(), typed.size());
  const int output = FileWith("output", nullptr, 0);

  platform::InstallMachine({});
  tikrfix::ResetTikrfix();
  tikrfix::SetConsoleFiles(input, output);
  platform::RunProgram(tikrfix::RunTikrfix);
  tikrfix::FinishConsole();
  tikrfix::SetConsoleFiles(0, 1);
  const std::string printed = Contents(output);
  const int counts = CountLines(printed);
  ::close(input);
  ::close(output);

  int changed = 0;
  for (const auto& [name, before] : Portfolios()) {
    std::string after;
    if (!fuzz::ReadWholeFile(name, &after)) Fail(name, "cannot be read back");
    if (after.size() != before.size()) Fail(name, "changed size");
    for (std::size_t record = 0; record * kRecordSize < before.size(); ++record) {
      const std::size_t start = record * kRecordSize;
      const std::size_t end = std::min(start + kRecordSize, before.size());
      if (before.compare(start, end - start, after, start, end - start) == 0) continue;
      if (end - start < kRecordSize) Fail(name, "the fragment at the end changed");
      ++changed;
      for (std::size_t i = start; i < end; ++i) {
        const std::size_t at = i - start;
        if (at >= tikrfix::kSymbolLengthOffset &&
            at < tikrfix::kSymbolOffset + tikrfix::kSymbolSize) {
          continue;
        }
        if (before[i] != after[i]) Fail(name, "byte " + std::to_string(i) + " changed");
      }
      if (before[start + tikrfix::kSymbolLengthOffset] != tikrfix::kSymbolSize) {
        Fail(name, "record " + std::to_string(record) + " changed without a six-letter symbol");
      }
    }
  }
  if (changed > counts) {
    Fail("portfolios",
         std::to_string(changed) + " records changed, " + std::to_string(counts) + " counted");
  }
  fuzz::EmptyPrivateFolder();
  return 0;
}
