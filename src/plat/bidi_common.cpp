// Putting right-to-left runs in visual order through the library's one call;
// text with nothing right to left never reaches it.
#include <vector>

#include "plat/bidi.h"
#include "plat/bidi_internal.h"
#include "plat/text.h"

namespace plat {

namespace {

// Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic and their
// presentation forms and supplements: the scripts written right to left.
bool rightToLeft(uint32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

std::vector<uint32_t> codePoints(std::string_view text) {
  const WideString w = widen(text);
  std::vector<uint32_t> out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

std::string utf8Of(const std::vector<uint32_t>& cps) {
  WideString w;
  w.reserve(cps.size());
  for (uint32_t c : cps) {
    if (c >= 0x10000) {
      w.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      w.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      w.push_back(char16_t(c));
    }
  }
  return narrow(w);
}

Log2VisFn log2Vis() {
  static const Log2VisFn fn = loadLog2Vis();  // thread-safe once
  return fn;
}

}  // namespace

bool visualOrderAvailable() { return log2Vis() != nullptr; }

std::string visualOrder(std::string_view text) {
  std::vector<uint32_t> logical = codePoints(text);
  bool any = false;
  for (uint32_t c : logical) any = any || rightToLeft(c);
  const Log2VisFn fn = any ? log2Vis() : nullptr;
  if (!fn) return std::string(text);
  std::vector<uint32_t> visual(logical.size() + 1, 0);
  uint32_t direction = kParagraphLeftToRight;
  if (fn(logical.data(), int(logical.size()), &direction, visual.data(), nullptr, nullptr, nullptr) == 0)
    return std::string(text);
  visual.resize(logical.size());
  // Shaping leaves a joined-away letter as a zero-width mark; the font has no glyph for it.
  std::erase_if(visual, [](uint32_t c) { return c == 0xFEFF || c == 0x200B || c == 0x200D || c == 0x200C; });
  return utf8Of(visual);
}

}  // namespace plat
