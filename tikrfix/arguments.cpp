/*
 * Decides from the arguments alone whether the program answers and ends or goes on to its
 * dialogue. AnswerArguments picks the case; help and version text go through Print, which turns a
 * failed write into an exit code, while usage errors go to err with the offending argument passed
 * through Printable.
 */
#include "tikrfix/arguments.h"

#include <cerrno>
#include <cstring>

namespace tikrfix {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitOutputFailed = 1;

std::string UsageText() {
  return "Usage: tikrfix [--help | --version]\n"
         "Changes a security symbol in every record of a portfolio file, in place: it asks\n"
         "for the file, the old symbol and the new one, and prints a running count of the\n"
         "records it changed. Make a backup copy of the portfolio first.\n"
         "\n"
         "  --help     show this help\n"
         "  --version  show the version, copyright and licence\n"
         "\n"
         "The manual: man tikrfix. docs/tikrfix.md is in " TIKRFIX_DOC_DIR ".\n";
}

std::string VersionText() {
  return "tikrfix " TIKRFIX_VERSION "\n" TIKRFIX_COPYRIGHT
         "\n"
         "Free software under the MIT licence; there is no warranty.\n";
}

// Every byte that could steer the terminal shown as \xHH.
std::string Printable(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    // The unsigned type matters: bytes from 0x80 up would be negative in a signed char and break
    // the table index below. A two-byte UTF-8 letter such as C3 A9 is shown as \xc3\xa9.
    if (c < 0x20 || c == 0x7F || c >= 0x80) {
      static const char kHex[] = "0123456789abcdef";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

int Print(std::ostream& out, std::ostream& err, const std::string& text) {
  // Cleared so that a stale error isn't blamed on this write; a stream that fails without setting
  // errno gets the message without a reason.
  errno = 0;
  out << text;
  // Buffered text may fail only when flushed, so the stream is tested afterwards.
  out.flush();
  if (out) return 0;
  // Saved first, as writing to err can change errno.
  const int writeErrno = errno;
  err << "tikrfix: cannot write to standard output"
      << (writeErrno != 0 ? std::string(": ") + std::strerror(writeErrno) : std::string()) << "\n";
  return kExitOutputFailed;
}

}  // namespace

int AnswerArguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return -1;
  if (args.size() == 1 && args[0] == "--help") return Print(out, err, UsageText());
  if (args.size() == 1 && args[0] == "--version") return Print(out, err, VersionText());
  const std::string& first = args[0];
  if (first == "--help" || first == "--version") {
    // args[1] exists here, because either option on its own has returned above.
    err << "tikrfix: " << first << " goes alone, without '" << Printable(args[1]) << "'\n";
  } else {
    // A lone "-" counts as an argument, not an option.
    const bool looksLikeOption = first.size() >= 2 && first[0] == '-';
    err << "tikrfix: " << (looksLikeOption ? "unknown option '" : "unexpected argument '")
        << Printable(first) << "'\n";
  }
  err << "Try 'tikrfix --help' for more information.\n";
  return kExitUsage;
}

}  // namespace tikrfix
