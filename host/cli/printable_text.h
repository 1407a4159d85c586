// Text from outside (arguments, key scripts, file names) made safe to show in
// a message on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The text with every byte that could steer a terminal written as \xHH: the
// control characters (00h to 1Fh and 7Fh), the C1 controls U+0080 to U+009F,
// and bytes that are not part of a UTF-8 character. Everything else,
// UTF-8 letters included, stands as it is, so a text that was printable
// comes out unchanged.
std::string PrintableText(std::string_view text);

// At most this many bytes of an input are quoted in a message: a message
// stays one line that can be read, however long the name or argument.
constexpr std::size_t kMostQuotedBytes = 40;

// The text as PrintableText shows it; a text longer than kMostQuotedBytes
// is shown by its first and last 20 bytes (a name's folder and its file)
// with "..." between them, cut between UTF-8 characters.
std::string PrintableExcerpt(std::string_view text);

}  // namespace host
