// A small reader for the kit manifest's JSON: whole values are parsed (so a
// string holding braces cannot fool it), but only the "needs" fields are kept.
#include "preflight/kit_needs.h"

#include <cmath>
#include <map>
#include <memory>

#include "plat/text.h"

namespace {

// number also holds a Bool's 1 or 0. Only the field that kind names is filled.
struct Value {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;
};

struct Reader {
  // The reader keeps a reference, so the text must outlive it. pos is the next unread byte and
  // depth the current nesting.
  const std::string& s;
  size_t pos = 0;
  int depth = 0;

  void blanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  }
  bool take(char c) {
    blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (pos < s.size() && s[pos] != '"') {
      if (s[pos] == '\\') {
        if (++pos >= s.size()) return false;
        const char e = s[pos];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;  // \uXXXX is not needed by any field kept
      } else {
        out += s[pos];
      }
      ++pos;
    }
    // False when the closing quote is missing; otherwise it steps past the quote.
    return pos++ < s.size();
  }
  bool value(Value& v) {
    // A value nested deeper than 32 levels fails the whole parse instead of recursing further.
    if (++depth > 32) return false;
    blanks();
    bool ok = false;
    // The literals below are matched by prefix only; whatever follows them is left to the
    // enclosing array or object to accept or refuse.
    if (pos >= s.size()) ok = false;
    else if (s[pos] == '{') ok = object(v);
    else if (s[pos] == '[') ok = array(v);
    else if (s[pos] == '"') ok = (v.kind = Value::String, string(v.text));
    else if (s.compare(pos, 4, "true") == 0) ok = (v.kind = Value::Bool, v.number = 1, pos += 4, true);
    else if (s.compare(pos, 5, "false") == 0) ok = (v.kind = Value::Bool, pos += 5, true);
    else if (s.compare(pos, 4, "null") == 0) ok = (pos += 4, true);
    else ok = number(v);
    --depth;
    return ok;
  }
  bool number(Value& v) {
    // Takes the whole run of number characters and lets parseLeadingNumber keep its valid prefix:
    // "12.5," gives 12.5, "1e" gives 1, and "-" gives 0.
    const size_t start = pos;
    while (pos < s.size() && std::string_view("+-.0123456789eE").find(s[pos]) != std::string_view::npos) ++pos;
    if (pos == start) return false;
    v.kind = Value::Number;
    v.number = plat::parseLeadingNumber(s.substr(start, pos - start));
    return true;
  }
  bool array(Value& v) {
    v.kind = Value::Array;
    // value has already seen the bracket; take only consumes it.
    take('[');
    if (take(']')) return true;
    do {
      v.items.emplace_back();
      if (!value(v.items.back())) return false;
    } while (take(','));
    return take(']');
  }
  bool object(Value& v) {
    v.kind = Value::Object;
    take('{');
    if (take('}')) return true;
    do {
      std::string key;
      Value member;
      if (!string(key) || !take(':') || !value(member)) return false;
      // A repeated key keeps its last value.
      v.members[key] = std::move(member);
    } while (take(','));
    return take('}');
  }
};

const Value* member(const Value& v, const char* name, Value::Kind kind) {
  const auto it = v.members.find(name);
  return it != v.members.end() && it->second.kind == kind ? &it->second : nullptr;
}

uint64_t gigabytes(const Value& needs, const char* name) {
  const Value* v = member(needs, name, Value::Number);
  // Zero, negatives and anything over a million GB count as no requirement, and that cap keeps the
  // byte count far inside uint64_t. 12 gives 12884901888 bytes, and 1.5 gives 1610612736.
  if (!v || !(v->number > 0) || v->number > 1e6) return 0;
  return uint64_t(std::llround(v->number * 1073741824.0));
}

}  // namespace

bool parseGlVersion(const std::string& text, int& major, int& minor) {
  // Non-digits before the first number are skipped, so "OpenGL ES 3.2" gives 3 and 2. "10" without
  // a dot fails, and on failure major and minor keep what they held.
  size_t i = 0;
  while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
  int a = 0, b = 0;
  size_t p = i;
  if (!plat::scanInt(text, p, a) || p >= text.size() || text[p] != '.') return false;
  ++p;
  if (!plat::scanInt(text, p, b)) return false;
  major = a;
  minor = b;
  return true;
}

KitNeeds parseKitNeeds(const std::string& json) {
  KitNeeds needs;
  Value root;
  Reader reader{json};
  // Only the first value is parsed and text after it is not examined. Any parse failure, or a root
  // that is not an object, means no requirements at all.
  if (!reader.value(root) || root.kind != Value::Object) return needs;
  const Value* n = member(root, "needs", Value::Object);
  if (!n) return needs;
  needs.buildBytes = gigabytes(*n, "buildSpaceGB");
  needs.gameBytes = gigabytes(*n, "gameSpaceGB");
  needs.memoryBytes = gigabytes(*n, "memoryGB");
  if (const Value* f = member(*n, "cpuFeatures", Value::Array))
    for (const Value& item : f->items)
      if (item.kind == Value::String && !item.text.empty()) needs.cpuFeatures.push_back(item.text);
  if (const Value* gl = member(*n, "openGL", Value::String)) parseGlVersion(gl->text, needs.glMajor, needs.glMinor);
  // Values below 1 are dropped, and the cast truncates, so 150.9 gives 150.
  if (const Value* p = member(*n, "longestReleasePath", Value::Number))
    if (p->number >= 1 && p->number < 1e6) needs.longestReleasePath = size_t(p->number);
  return needs;
}

KitNeeds readKitNeeds(const std::string& manifestPath) {
  std::string text;
  if (!plat::readWholeFile(manifestPath, text)) return {};
  return parseKitNeeds(text);
}
