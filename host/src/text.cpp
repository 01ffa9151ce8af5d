/*
 * Converts text between UTF-8 and single bytes through the Windows-1252 table, upper-cases Latin-1
 * letters, compares strings, and parses and formats numbers. The UTF-8 encoder and decoder are
 * shared by every conversion, and input that is all ASCII is returned as it is without decoding.
 * Decoding never fails: each bad sequence becomes U+FFFD and the decoder moves on one byte, so any
 * byte string is accepted.
 */
#include "host/text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the encoding leaves undefined,
// which map to the C1 control of the same number, as the system conversion does.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// Picks one to four bytes by range; for example U+00E9 is below 0x800, so it gives 0xC3 then 0xA9.
// Every caller here passes a value no higher than 0x10FFFF.
void appendUtf8(String& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at i; an invalid sequence gives U+FFFD and consumes one byte.
char32_t decodeUtf8(std::string_view s, size_t& i) {
  const auto b0 = uint8_t(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte fixes how many continuation bytes follow and the least value that length may
  // encode.
  int extra;
  char32_t c;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // There must be more than `extra` bytes left from i. For example, with size 2, i 0 and extra 2,
  // only one continuation byte exists, so the sequence is rejected.
  if (s.size() - i <= size_t(extra)) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, such as C0 80 decoding to 0, which is below 0x80. It also rejects
  // values past Unicode and surrogates. Consuming one byte lets the next byte start a fresh
  // sequence.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += size_t(extra) + 1;
  return c;
}

bool isAscii(std::string_view s) {
  for (char ch : s)
    if (uint8_t(ch) >= 0x80) return false;
  return true;
}

// Only spaces and tabs are trimmed; newlines stay.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

String stringFromUtf8(std::string_view bytes) {
  if (isAscii(bytes)) return String(bytes);
  String out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) appendUtf8(out, decodeUtf8(bytes, i));
  return out;
}

String stringFrom8Bit(std::string_view bytes) {
  if (isAscii(bytes)) return String(bytes);
  String out;
  // A first guess at the size, since each high byte becomes two or three bytes; appending still
  // grows the string if it is short.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = uint8_t(ch);
    char32_t c = b;
    // Bytes from 0xA0 up, and the table's undefined slots, keep their own value as the code point.
    if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) c = kCp1252High[b - 0x80];
    appendUtf8(out, c);
  }
  return out;
}

std::string stringTo8Bit(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = decodeUtf8(text, i);
    // These code points equal their byte, so they are written directly.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += char(c);
      continue;
    }
    char mapped = '?';
    // A reverse search of the table; an undefined slot matches the C1 control of its own number,
    // and anything found nowhere becomes '?'.
    for (int k = 0; k < 32; ++k) {
      if (kCp1252High[k] == c || (kCp1252High[k] == 0 && c == char32_t(0x80 + k))) {
        mapped = char(0x80 + k);
        break;
      }
    }
    out += mapped;
  }
  return out;
}

String toUpper(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = decodeUtf8(text, i);
    // Only ASCII and Latin-1 small letters change; every other code point passes through
    // unchanged.
    if (c >= 'a' && c <= 'z') {
      c -= 32;
    } else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
      c -= 32;  // Latin-1 small letters; U+00F7 is the division sign
    } else if (c == 0xFF) {
      c = 0x178;
    }
    appendUtf8(out, c);
  }
  return out;
}

int compareStrings(std::string_view a, std::string_view b) {
  // Byte order of UTF-8 is code-point order.
  const int r = a.compare(b);
  // Normalises the compare result to exactly -1, 0 or 1.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int32_t toInt32(std::string_view text, bool* outError) {
  const std::string_view s = trimSpaces(text);
  std::string_view digits = s;
  // from_chars takes a minus sign but not a plus sign, so a leading '+' is stripped first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole trimmed text must be a number. " 42 " gives 42, while "42x" or an out-of-range value
  // sets the error and returns 0.
  const bool bad = digits.empty() || ec != std::errc() || end != digits.data() + digits.size();
  if (outError) *outError = bad;
  return bad ? 0 : value;
}

double toReal(std::string_view text, bool* outError) {
  // strtod needs a NUL-terminated string, hence the copy. errno is cleared so that only this
  // call's ERANGE counts.
  const std::string s(trimSpaces(text));
  char* end = nullptr;
  errno = 0;
  const double value = s.empty() ? 0.0 : std::strtod(s.c_str(), &end);
  const bool bad = s.empty() || end != s.c_str() + s.size() || errno == ERANGE;
  if (outError) *outError = bad;
  return bad ? 0.0 : value;
}

String int32ToString(int32_t value) {
  return std::to_string(value);
}

String realToString(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Rounds to three decimals and then strips zeros: 2.5 gives "2.500" and then "2.5", and 3.0
  // gives "3". -0.0004 gives "-0.000", then "-0", which becomes "0".
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  String out(buffer);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

}  // namespace host
