/*
 * Turns the text of a key script into a list of steps (key presses, screenshots, dumps and waits)
 * or into an error that says which token failed and where. The text is first cut into tokens at
 * blanks, then the tokens are parsed in order, each adding its steps to one script. The only state
 * carried from token to token is the count of an @N, which the next key takes up. The caller's
 * script is replaced only when the last token has passed.
 */
#include "host/cli/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "host/cli/path_names.h"
#include "host/cli/printable_text.h"
#include "platform/key_codes.h"

namespace host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because std::tolower is undefined for a negative char, which a byte above
    // 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

struct Token {
  std::string raw;  // as written, quotes and escapes included
  int number = 0;
  std::size_t offset = 0;  // of its first byte in the script
};

// Splits the script at blanks. A token that opens a quote runs to the
// closing quote, blanks included; \" and \\ do not close it. False when the
// last token's quote is not closed.
bool SplitTokens(std::string_view text, std::vector<Token>* tokens) {
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    // A script that is empty or all blanks ends here with no tokens, and so parses to no steps.
    if (i == text.size()) return true;
    Token token;
    token.number = static_cast<int>(tokens->size()) + 1;
    token.offset = i;
    bool inQuote = false;
    // A quote may also open in mid-token, so snap:"my file.png" stays one token.
    while (i < text.size() && (inQuote || !IsBlank(text[i]))) {
      char c = text[i];
      // Both bytes of the pair are taken at once so that an escaped quote does not flip inQuote;
      // they stay in raw for Unquote to undo. Outside quotes a backslash is an ordinary character.
      if (inQuote && c == '\\' && i + 1 < text.size()) {
        token.raw += c;
        token.raw += text[i + 1];
        i += 2;
        continue;
      }
      if (c == '"') inQuote = !inQuote;
      token.raw += c;
      ++i;
    }
    // Stored before the quote check, so that after a failure the last token is the unclosed one,
    // which ParseKeyScript reports.
    tokens->push_back(std::move(token));
    if (inQuote) return false;
  }
}

// The text between the quotes of a token that is quoted as a whole, with \"
// and \\ undone. Any other backslash sequence, or anything after the
// closing quote, is an error.
bool Unquote(std::string_view raw, std::string* text, std::string* reason) {
  text->clear();
  // Starts behind the opening quote; callers check that raw[0] is one.
  std::size_t i = 1;
  while (i < raw.size()) {
    char c = raw[i];
    if (c == '"') {
      if (i + 1 != raw.size()) {
        *reason = "text after the closing quote";
        return false;
      }
      return true;
    }
    if (c == '\\') {
      // A backslash as the last byte yields '\0' here, which the check below rejects without
      // reading past the end.
      char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
      if (next != '"' && next != '\\') {
        *reason = "only \\\" and \\\\ may follow a backslash";
        return false;
      }
      *text += next;
      i += 2;
      continue;
    }
    *text += c;
    ++i;
  }
  *reason = "the quote is not closed";
  return false;
}

struct NamedKey {
  std::string_view name;
  uint16_t word;
};

// Names match as a whole, in any case. Ctrl-Break has to be listed because the Ctrl- form below
// takes a single letter.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", platform::kEnterKey},
    {"Esc", platform::kEscKey},
    {"Tab", platform::kTabKey},
    {"Backspace", platform::kBackspaceKey},
    {"Space", platform::KeyWord(platform::scan::kSpace, ' ')},
    {"Left", platform::kLeftKey},
    {"Right", platform::kRightKey},
    {"Up", platform::kUpKey},
    {"Down", platform::kDownKey},
    {"Home", platform::kHomeKey},
    {"End", platform::kEndKey},
    {"PgUp", platform::KeyWord(platform::scan::kPageUp, 0)},
    {"PgDn", platform::KeyWord(platform::scan::kPageDown, 0)},
    {"Ins", platform::KeyWord(platform::scan::kInsert, 0)},
    {"Del", platform::kDelKey},
    {"Ctrl-Break", platform::kCtrlBreakKey},
};

std::optional<int> ParseDecimal(std::string_view digits, int maximum) {
  if (digits.empty()) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value at or below maximum before the next multiplication, so
    // long input cannot overflow: with 1000000 the largest intermediate value is 10000009. Leading
    // zeros are accepted.
    if (value > maximum) return std::nullopt;
  }
  return value;
}

// A key name or key:HHHH; nullopt when the token names no key.
std::optional<uint16_t> NamedKeyWord(std::string_view token, std::string* reason) {
  for (const NamedKey& key : kNamedKeys) {
    if (EqualsIgnoringCase(token, key.name)) return key.word;
  }
  if (token.size() >= 2 && (token[0] == 'F' || token[0] == 'f')) {
    // F12 parses as 12 and gets the message about function keys; F100 or Foo gives no number and
    // falls through to "unknown key".
    if (std::optional<int> n = ParseDecimal(token.substr(1), 99)) {
      if (*n >= 1 && *n <= 10) return platform::FunctionKeyWord(*n);
      *reason = "function keys are F1 to F10";
      return std::nullopt;
    }
  }
  // Five bytes are the prefix and one character, so Alt-F1 is not handled here and ends as an
  // unknown key.
  if (StartsWithIgnoringCase(token, "Alt-") && token.size() == 5) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[4])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return platform::AltKeyWord(c);
    *reason = "Alt goes with a letter or a digit";
    return std::nullopt;
  }
  if (StartsWithIgnoringCase(token, "Ctrl-") && token.size() == 6) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(token[5])));
    if (c >= 'A' && c <= 'Z') return platform::CtrlKeyWord(c);
    *reason = "Ctrl goes with a letter";
    return std::nullopt;
  }
  if (StartsWithIgnoringCase(token, "key:")) {
    std::string_view hex = token.substr(4);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // from_chars stops quietly at the first byte that is no hex digit, so 12G4 is caught only by
    // comparing end. The length of exactly four keeps the value within 16 bits for the cast below.
    if (hex.size() != 4 || ec != std::errc() || end != hex.data() + hex.size()) {
      *reason = "key: takes four hexadecimal digits";
      return std::nullopt;
    }
    return static_cast<uint16_t>(value);
  }
  *reason = "unknown key";
  return std::nullopt;
}

// The longest wait: token, ten minutes.
constexpr int kMostWaitMilliseconds = 600000;

// The file of a snap: or dump: token; it may be quoted to hold blanks.
bool OutputPath(std::string_view rest, std::string* path, std::string* reason) {
  if (!rest.empty() && rest[0] == '"') {
    if (!Unquote(rest, path, reason)) return false;
  } else {
    *path = std::string(rest);
  }
  // Catches both a bare snap: and snap:"".
  if (path->empty()) {
    *reason = "no file name";
    return false;
  }
  return true;
}

// Appends the steps of one token. pendingTests is the @N waiting for its key.
bool ParseToken(const Token& token, int* pendingTests, KeyScript* script, std::string* reason) {
  std::string_view raw = token.raw;
  // The first key takes the count and clears it: after @5, "ab" gives a testsBefore of 5 and b
  // gets -1.
  auto addKey = [&](uint16_t word) {
    ScriptStep step;
    step.keyWord = word;
    step.testsBefore = *pendingTests;
    step.token = token.number;
    *pendingTests = -1;
    script->steps.push_back(step);
  };
  auto addOutput = [&](ScriptStep::Kind kind, std::string_view rest) {
    if (*pendingTests >= 0) {
      *reason = "@N must stand before a key";
      return false;
    }
    ScriptStep step;
    step.kind = kind;
    step.token = token.number;
    if (!OutputPath(rest, &step.path, reason)) return false;
    // A screenshot is a PNG file, as for --screenshot.
    if (kind == ScriptStep::Kind::kSnapshot && step.path != "-" && !HasPngSuffix(step.path)) {
      *reason = "the name does not end in .png (screenshots are PNG files)";
      return false;
    }
    script->steps.push_back(std::move(step));
    return true;
  };

  // raw is never empty, because SplitTokens starts a token at a byte that is not blank.
  if (raw[0] == '"') {
    std::string text;
    if (!Unquote(raw, &text, reason)) return false;
    // An empty text has no key to take the count, which would otherwise slip through to a later
    // token. Without a count, "" is accepted and adds nothing.
    if (text.empty() && *pendingTests >= 0) {
      *reason = "@N must stand before a key";
      return false;
    }
    // Works byte by byte, so a character of several UTF-8 bytes is looked up in pieces, and the
    // message gives the value of the byte that failed.
    for (char c : text) {
      uint16_t word = platform::TypedKeyWord(c);
      if (word == 0) {
        *reason = "no key on a US keyboard types character " +
                  std::to_string(static_cast<unsigned char>(c));
        return false;
      }
      addKey(word);
    }
    return true;
  }
  if (raw[0] == '@') {
    // A second @N is an error and does not replace the first.
    if (*pendingTests >= 0) {
      *reason = "@N must stand before a key";
      return false;
    }
    std::optional<int> n = ParseDecimal(raw.substr(1), 1000000);
    if (!n) {
      *reason = "@ takes a count of tests from 0 to 1000000";
      return false;
    }
    *pendingTests = *n;
    return true;
  }
  if (StartsWithIgnoringCase(raw, "snap:")) {
    return addOutput(ScriptStep::Kind::kSnapshot, raw.substr(5));
  }
  if (StartsWithIgnoringCase(raw, "dump:")) {
    return addOutput(ScriptStep::Kind::kDump, raw.substr(5));
  }
  if (StartsWithIgnoringCase(raw, "wait:")) {
    if (*pendingTests >= 0) {
      *reason = "@N must stand before a key";
      return false;
    }
    std::optional<int> n = ParseDecimal(raw.substr(5), kMostWaitMilliseconds);
    if (!n) {
      *reason = "wait: takes milliseconds from 0 to " + std::to_string(kMostWaitMilliseconds);
      return false;
    }
    ScriptStep step;
    step.kind = ScriptStep::Kind::kWait;
    step.milliseconds = *n;
    step.token = token.number;
    script->steps.push_back(std::move(step));
    return true;
  }
  // Comes last, so whatever matched no form above is reported with the reason set by NamedKeyWord.
  std::optional<uint16_t> word = NamedKeyWord(raw, reason);
  if (!word) return false;
  addKey(*word);
  return true;
}

// Where a token stands, for the message: line and byte counted from 1.
void PlaceError(std::string_view text, const Token& token, std::string reason, ScriptError* error) {
  std::string_view before = text.substr(0, token.offset);
  std::size_t lineStart = before.rfind('\n');
  lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
  std::size_t lineEnds = 0;
  for (char c : before) lineEnds += c == '\n';
  error->token = token.number;
  error->text = token.raw;
  error->reason = std::move(reason);
  error->line = static_cast<int>(lineEnds) + 1;
  error->column = static_cast<int>(token.offset - lineStart) + 1;
}

// At most this many bytes of a token are quoted in a message.
constexpr std::size_t kTokenExcerpt = 40;

// The start of a token, up to its first line end and kTokenExcerpt bytes (not
// cutting a UTF-8 character), with "..." where something was left out.
std::string Excerpt(std::string_view token) {
  // When there is no line end, find_first_of gives npos, which is larger than the other two and
  // never wins.
  std::size_t length = std::min({token.size(), token.find_first_of("\r\n"), kTokenExcerpt});
  if (length == token.size()) return std::string(token);
  // The token is longer than the excerpt here, so token[length] exists. If a two-byte character
  // sits at bytes 39 and 40, byte 40 is a continuation byte and the cut moves back to 39, leaving
  // the character out.
  if (length == kTokenExcerpt) {
    while (length > 0 && (static_cast<unsigned char>(token[length]) & 0xC0) == 0x80) --length;
  }
  return std::string(token.substr(0, length)) + "...";
}

}  // namespace

// Writes script only on success and error only on failure.
bool ParseKeyScript(std::string_view text, KeyScript* script, ScriptError* error) {
  std::vector<Token> tokens;
  // Splitting finishes before any token is parsed, so an unclosed quote at the end is reported
  // ahead of a mistake in an earlier token.
  if (!SplitTokens(text, &tokens)) {
    PlaceError(text, tokens.back(), "the quote is not closed", error);
    return false;
  }
  KeyScript parsed;
  int pendingTests = -1;
  for (const Token& token : tokens) {
    std::string reason;
    if (!ParseToken(token, &pendingTests, &parsed, &reason)) {
      PlaceError(text, token, std::move(reason), error);
      return false;
    }
  }
  // The last token is the @N itself, since any token after it would have used the count or failed.
  if (pendingTests >= 0) {
    PlaceError(text, tokens.back(), "@N must stand before a key", error);
    return false;
  }
  *script = std::move(parsed);
  return true;
}

std::string DescribeScriptError(const ScriptError& error) {
  return PrintableText("key script token " + std::to_string(error.token) + " '" +
                       Excerpt(error.text) + "' (line " + std::to_string(error.line) + ", column " +
                       std::to_string(error.column) + "): " + error.reason);
}

}  // namespace host
