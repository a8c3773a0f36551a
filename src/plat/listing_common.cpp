// The parts of folder listing both systems share: the order a picker shows a
// folder in (natural, with case and the common accents folded, so "Disc 2"
// comes before "Disc 10" and "Édith" sits beside "Edith") and the path
// arithmetic around it. The folding is a small table for Latin, Greek and
// Cyrillic letters, enough for names; other scripts keep code point order.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "plat/listing.h"
#include "plat/text.h"

namespace plat {

namespace {

// Latin Extended-A (U+0100 to U+017F) by its base letter; the ligatures
// there (Ĳ, Œ) are spelt out in fold().
constexpr char kLatinExtendedA[] =
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "iiiijjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oooorrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";
// Latin-1's letters (U+00C0 to U+00FF) by base letter; '*' marks the two
// signs (× ÷) and '+' the letters spelt out in fold().
constexpr char kLatin1[] =
    "aaaaaa+ceeeeiiii"
    "dnooooo*ouuuuy+s"
    "aaaaaa+ceeeeiiii"
    "dnooooo*ouuuuy+y";

void fold(uint32_t c, std::u32string& out) {
  if (c >= 'A' && c <= 'Z') {
    out.push_back(c - 'A' + 'a');
  } else if (c >= 0xC0 && c <= 0xFF && kLatin1[c - 0xC0] != '*') {
    switch (c) {
      case 0xC6:
      case 0xE6:
        out += U"ae";
        break;
      case 0xDE:
      case 0xFE:
        out += U"th";
        break;
      case 0xDF:
        out += U"ss";
        break;
      default:
        out.push_back(char32_t(kLatin1[c - 0xC0]));
    }
  } else if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x132 || c == 0x133) out += U"ij";
    else if (c == 0x152 || c == 0x153) out += U"oe";
    else out.push_back(char32_t(kLatinExtendedA[c - 0x100]));
  } else if (c >= 0x300 && c <= 0x36F) {
    // A combining accent, as names written decomposed carry them.
  } else if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
    out.push_back(c + 0x20);  // Greek and Cyrillic capitals
  } else if (c >= 0x400 && c <= 0x40F) {
    out.push_back(c == 0x401 ? 0x435 : c + 0x50);  // Ё sorts with Е
  } else if (c == 0x451) {
    out.push_back(0x435);
  } else {
    out.push_back(c);
  }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Keys compared with runs of digits as numbers: "2" before "10", "007" equal
// to "7" (the bytes decide that tie).
int compareKeys(const std::u32string& a, const std::u32string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      for (; i < ei; ++i, ++j)
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i, ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

std::u32string nameKey(std::string_view name) {
  std::u32string out;
  out.reserve(name.size());
  const WideString wide = utf16FromWtf8(name);
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    fold(c, out);
  }
  return out;
}

bool naturalLess(std::string_view a, std::string_view b) {
  const int order = compareKeys(nameKey(a), nameKey(b));
  return order != 0 ? order < 0 : a < b;
}

void sortFolderEntries(std::vector<FolderEntry>& entries) {
  // Keys made once: a big folder would fold each name some twenty times.
  std::vector<std::pair<std::u32string, FolderEntry>> keyed;
  keyed.reserve(entries.size());
  for (FolderEntry& e : entries) keyed.emplace_back(nameKey(e.name), std::move(e));
  std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    if (x.second.folder != y.second.folder) return x.second.folder;
    const int order = compareKeys(x.first, y.first);
    return order != 0 ? order < 0 : x.second.name < y.second.name;
  });
  for (size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

std::string parentFolder(const std::string& folder) {
  std::filesystem::path p = pathFromUtf8(folder);
  // "/home/me/" names the same folder as "/home/me".
  if (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  if (!p.has_relative_path()) return {};
  return pathToUtf8(p.parent_path());
}

}  // namespace plat
