// Text helpers shared by both backends.
#include "plat/text.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace plat {

namespace {

// Encodes a code point as one UTF-16 unit or as a surrogate pair. For U+1F600, 0xF600 is left
// after the subtraction, so the units are 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00. A
// surrogate value below 0x10000 is written as the single unit it is, which is how a kept lone
// surrogate comes back.
void appendUtf16(WideString& out, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(char16_t(cp));
  }
}

// Bytes are laid out by range: U+00E9 gives 0xC3 0xA9. A surrogate value takes the three-byte
// branch, so 0xD800 becomes ED A0 80.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// A high surrogate is combined only when a low one directly follows it. Any other surrogate is
// written as its own three bytes when keepLoneSurrogates is set, else as U+FFFD.
std::string fromUtf16(std::u16string_view w, bool keepLoneSurrogates) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); i++) {
    const uint32_t u = w[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (w[i + 1] - 0xDC00));
      i++;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, keepLoneSurrogates ? u : 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

// White space, a sign and the digits' span, as scanf sees them.
bool scanDigits(const std::string& text, size_t& pos, bool& negative, size_t& start, size_t& end) {
  // Skips white space and one sign but never moves the caller's pos, so a failed scan leaves it
  // where it was. For " -12x", negative is true and the digits span [2, 4).
  size_t i = pos;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  end = i;
  return end > start;
}

}  // namespace

// Lead bytes C2–DF, E0–EF and F0–F4 open two-, three- and four-byte forms; every other byte is
// invalid. An invalid sequence gives one U+FFFD and advances a single byte, so the next byte is
// read afresh. E0 80 80 is below min 0x800 and becomes three U+FFFD. Surrogates are not refused,
// so ED A0 80 gives the unit 0xD800.
WideString utf16FromWtf8(std::string_view s) {
  WideString out;
  // The output never needs more UTF-16 units than the input has bytes.
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = (unsigned char)s[i];
    if (c < 0x80) {
      out.push_back(c);
      i++;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, min = 0x10000;
    }
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; k++) {
      const unsigned char cc = (unsigned char)s[i + k];
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // A surrogate's own three bytes stand for itself (see wtf8FromUtf16).
    if (ok && (cp < min || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      i++;
      continue;
    }
    appendUtf16(out, cp);
    i += len;
  }
  return out;
}

std::string wtf8FromUtf16(std::u16string_view wide) { return fromUtf16(wide, true); }

WideString widen(std::string_view utf8) { return utf16FromWtf8(utf8); }

std::string narrow(std::u16string_view wide) { return fromUtf16(wide, false); }

bool scanInt(const std::string& text, size_t& pos, int& value) {
  bool negative;
  size_t start, end;
  if (!scanDigits(text, pos, negative, start, end)) return false;
  unsigned long long magnitude = 0;
  auto r = std::from_chars(text.data() + start, text.data() + end, magnitude);
  // A negative number may reach one further than a positive one: the limit is 2147483648 after "-"
  // and 2147483647 otherwise. Unsigned arithmetic gives INT_MIN's magnitude without a signed
  // negation.
  const unsigned long long limit = negative ? 0ull - static_cast<unsigned long long>(INT_MIN) : INT_MAX;
  if (r.ec != std::errc() || magnitude > limit) return false;
  // Negating in long long keeps -2147483648 representable before the cast to int.
  value = negative ? static_cast<int>(0ll - static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
  pos = end;
  return true;
}

bool scanUnsigned(const std::string& text, size_t& pos, unsigned long long& value) {
  bool negative;
  size_t start, end;
  if (!scanDigits(text, pos, negative, start, end) || negative) return false;
  unsigned long long v = 0;
  // from_chars reports result_out_of_range above 18446744073709551615, so such a number is refused
  // and pos stays put.
  if (std::from_chars(text.data() + start, text.data() + end, v).ec != std::errc()) return false;
  value = v;
  pos = end;
  return true;
}

double parseLeadingNumber(const std::string& text) {
  // The settings files and the command line both want the prefix strtod
  // reads; a value such as "nan" or "inf" is not a number a user means there.
  const char* s = text.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // v != v holds only for NaN, and infinity fails the range test.
  if (end == s || v != v || v > 1e300 || v < -1e300) return 0;
  return v;
}

std::string joinPath(std::string_view base, std::string_view name) {
  return pathToUtf8(pathFromUtf8(base) / pathFromUtf8(name));
}

double nowSeconds() {
  using namespace std::chrono;
  // steady_clock's epoch is unspecified, so only the difference between two readings means
  // anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string trimSystemMessage(std::string text) {
  // System messages end in ".\r\n" on Windows; a space stops the stripping so
  // a message that deliberately ends in ". " keeps it.
  while (!text.empty()) {
    char c = text.back();
    if (c != '\r' && c != '\n' && c != '.') break;
    text.pop_back();
  }
  return text;
}

bool pathExists(const std::string& utf8Path) {
  if (utf8Path.empty()) return false;
  std::error_code ec;
  // This overload of exists does not throw: a failure such as denied access sets ec and counts as
  // absent.
  return std::filesystem::exists(pathFromUtf8(utf8Path), ec) && !ec;
}

bool readWholeFile(const std::string& utf8Path, std::string& content) {
  FILE* f = openFile(utf8Path, "rb");
  if (!f) return false;
  // content is cleared only after the open succeeds, so a failed call leaves the caller's string
  // as it was.
  content.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  std::fclose(f);
  return true;
}

bool readFileLines(const std::string& utf8Path, std::vector<std::string>& lines) {
  std::string content;
  if (!readWholeFile(utf8Path, content)) return false;
  size_t start = 0;
  while (start < content.size()) {
    // Lines are appended to what the vector already holds. "a\r\n\nb" gives "a", "" and "b". A
    // final LF ends the loop without an empty line, and an empty file adds none.
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

}  // namespace plat
