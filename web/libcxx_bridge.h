// Two gaps of the libc++ that Debian's emscripten 3.1.6 ships (libc++ 13),
// bridged for the page build only: it is force-included into every file.
// std::bit_cast came with libc++ 14, std::from_chars for double with 17.
#pragma once

#ifdef __cplusplus

#include <bit>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>
#include <version>

namespace std {

#ifndef __cpp_lib_bit_cast
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
// Decimal text in the general format. musl's strtod rounds correctly, as
// from_chars does; it is handed only the characters a decimal numeral can
// have, so that what from_chars refuses (blanks, a plus sign, hexadecimal,
// inf, nan) stays refused.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  (void)format;
  const char* end = first;
  while (end != last && ((*end >= '0' && *end <= '9') || *end == '.' || *end == 'e' ||
                         *end == 'E' || *end == '-' || *end == '+')) {
    ++end;
  }
  if (first == end || *first == '+') return {first, errc::invalid_argument};
  const string text(first, end);
  char* parsedEnd = nullptr;
  const double parsed = strtod(text.c_str(), &parsedEnd);
  if (parsedEnd == text.c_str()) return {first, errc::invalid_argument};
  value = parsed;
  return {first + (parsedEnd - text.c_str()), errc{}};
}
#endif

}  // namespace std

#endif
