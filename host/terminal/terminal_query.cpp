/*
 * Builds the escape sequences that question a terminal, waits for its replies and picks the
 * graphics to draw with. AskTerminal sends what TerminalQuestions makes, then collects bytes in
 * the caller's string and has ReadTerminalAnswers parse the whole string after each read, until
 * the device attributes are in or time runs out. TerminalWantsAsking and ChooseTerminalGraphics
 * are plain decisions without input or output, one on whether to ask and the other on what the
 * answers mean. Nothing is kept between calls.
 */
#include "host/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace host {
namespace {

constexpr char kEsc = '\x1b';
// kitty's graphics query: a 1x1 RGB image to be checked, not kept, with an
// id of ours for the answer.
constexpr char kGraphicsQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The id must be the one in kGraphicsQuery, or no answer would match.
constexpr char kGraphicsAnswer[] = "\x1b_Gi=31;";

// The numbers of a CSI sequence's parameters ("62;4" gives 62 and 4).
std::vector<int> Numbers(std::string_view parameters) {
  // An empty field before a semicolon counts as 0, but nothing is added for an empty end: "62;"
  // gives 62 alone. Characters other than digits and semicolons are skipped.
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      // Digits are dropped once the value has six of them, so the largest is 999999 and a long run
      // cannot overflow the int.
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  if (any) numbers.push_back(value);
  return numbers;
}

}  // namespace

TerminalAnswers ReadTerminalAnswers(std::string_view bytes) {
  TerminalAnswers answers;
  for (std::size_t at = bytes.find(kGraphicsAnswer); at != std::string_view::npos;
       at = bytes.find(kGraphicsAnswer, at + 1)) {
    // sizeof counts the closing NUL, hence the one less.
    const std::size_t text = at + sizeof kGraphicsAnswer - 1;
    // The terminator is compared too, so an OK cut off by the end of the bytes does not count yet.
    if (bytes.substr(text, 4) == "OK\x1b\\") answers.kitty = true;
  }
  for (std::size_t at = 0; at + 2 < bytes.size(); ++at) {
    if (bytes[at] != kEsc || bytes[at + 1] != '[') continue;
    std::size_t end = at + 2;
    // The cast matters where char is signed: bytes from 0x80 up would be negative there.
    while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x20 &&
           static_cast<unsigned char>(bytes[end]) <= 0x3F) {
      ++end;
    }
    // The sequence has no final byte yet; a later call with more bytes reads it whole.
    if (end == bytes.size()) break;
    const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
    const char final = bytes[end];
    if (final == 'c' && !parameters.empty() && parameters[0] == '?') {
      answers.attributes = true;
      const std::vector<int> attributes = Numbers(parameters.substr(1));
      // The first number is the terminal's class; the rest its features.
      for (std::size_t i = 1; i < attributes.size(); ++i) {
        if (attributes[i] == 4) answers.sixel = true;
      }
    } else if (final == 't') {
      const std::vector<int> numbers = Numbers(parameters);
      // Height comes before width: "6;20;10" is a cell 20 high and 10 wide. Reports that start
      // with another number are passed over.
      if (numbers.size() == 3 && numbers[0] == 6 && numbers[1] > 0 && numbers[2] > 0) {
        answers.cellHeight = numbers[1];
        answers.cellWidth = numbers[2];
      }
    }
    at = end;
  }
  return answers;
}

std::string TerminalQuestions(bool askGraphics, bool askCellSize) {
  return std::string(askGraphics ? kGraphicsQuery : "") + (askCellSize ? "\x1b[16t" : "") +
         "\x1b[c";
}

TerminalAnswers AskTerminal(int inFd, int outFd, bool askGraphics, bool askCellSize,
                            int timeoutMilliseconds, std::string* input) {
  const std::string questions = TerminalQuestions(askGraphics, askCellSize);
  // write may take only a part, so the rest is sent from where it stopped.
  for (std::size_t written = 0; written < questions.size();) {
    const ssize_t n = ::write(outFd, questions.data() + written, questions.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    written += static_cast<std::size_t>(n);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  TerminalAnswers answers;
  while (!answers.attributes) {
    // Rounded up, so that 0.4 ms left waits 1 ms instead of ending the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd fd = {inFd, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left));
    // After a signal the time left is worked out again, so interruptions do not move the deadline.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(inFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    input->append(buffer, static_cast<std::size_t>(got));
    // All of the input is parsed again, as an answer may be split between two reads.
    answers = ReadTerminalAnswers(*input);
  }
  return answers;
}

TerminalGraphics ChooseTerminalGraphics(std::optional<TerminalGraphics> asked,
                                        std::string_view term, const TerminalAnswers& answers) {
  if (asked) return *asked;
  // Tested before the answers, so the console gets blocks even if it claims sixel.
  if (term == "linux") return TerminalGraphics::kBlocks;
  if (answers.sixel) return TerminalGraphics::kSixel;
  return answers.kitty ? TerminalGraphics::kKitty : TerminalGraphics::kBraille;
}

bool TerminalWantsAsking(std::optional<TerminalGraphics> asked, std::string_view term,
                         bool pixelSizeKnown) {
  // Graphics already chosen leave only the cell size to ask for, and only sixel and kitty images
  // need that.
  if (asked) {
    return (*asked == TerminalGraphics::kSixel || *asked == TerminalGraphics::kKitty) &&
           !pixelSizeKnown;
  }
  return term != "linux";
}

}  // namespace host
