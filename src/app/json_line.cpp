// The JSON lines of the headless commands.
#include "app/json_line.h"

#include "plat/console.h"

// key() opens the object with "{" before the first field and writes a comma before each later one;
// the closing brace is added only by object(), so fields can still be appended. After field("a",
// 1) and field("b", true), body is {"a":1,"b":true.
JsonLine& JsonLine::key(const char* name) {
  body += body.empty() ? "{" : ",";
  body += jsonString(name) + ":";
  return *this;
}

JsonLine& JsonLine::field(const char* name, const std::string& value) {
  key(name).body += jsonString(value);
  return *this;
}

JsonLine& JsonLine::field(const char* name, const char* value) { return field(name, std::string(value)); }

JsonLine& JsonLine::field(const char* name, bool value) {
  key(name).body += value ? "true" : "false";
  return *this;
}

// An int is widened to long long, so every integer is written by one overload.
JsonLine& JsonLine::field(const char* name, int value) { return field(name, static_cast<long long>(value)); }

JsonLine& JsonLine::field(const char* name, long long value) {
  key(name).body += std::to_string(value);
  return *this;
}

// The value is printed with exactly this many decimals: 2 with decimals 1 gives 2.0, and 2.46 with
// decimals 1 gives 2.5.
JsonLine& JsonLine::field(const char* name, double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  key(name).body += text;
  return *this;
}

JsonLine& JsonLine::field(const char* name, const std::vector<std::string>& values) {
  key(name).body += "[";
  for (size_t i = 0; i < values.size(); i++) body += (i ? "," : "") + jsonString(values[i]);
  body += "]";
  return *this;
}

// Each nested object is written closed by object() and without the line end that text() adds.
JsonLine& JsonLine::field(const char* name, const std::vector<JsonLine>& objects) {
  key(name).body += "[";
  for (size_t i = 0; i < objects.size(); i++) body += (i ? "," : "") + objects[i].object();
  body += "]";
  return *this;
}

JsonLine& JsonLine::fieldOrNull(const char* name, const std::string& value) {
  return value.empty() ? null(name) : field(name, value);
}

JsonLine& JsonLine::null(const char* name) {
  key(name).body += "null";
  return *this;
}

// A JsonLine with no fields gives {}.
std::string JsonLine::object() const { return (body.empty() ? std::string("{") : body) + "}"; }

std::string JsonLine::text() const { return object() + "\n"; }

void JsonLine::write(FILE* out) const { plat::writeText(out, text()); }

std::string jsonString(const std::string& utf8) {
  std::string out = "\"";
  const size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
          } else {
            out += char(c);
          }
      }
      i++;
      continue;
    }
    // A well-formed sequence is copied; anything else (a stray continuation,
    // an overlong form, a surrogate, a cut-off end) is replaced byte by byte.
    size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    // The whole sequence must fit before the end of the text, and each byte after the lead must be
    // a continuation byte (10xxxxxx).
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; k++) ok = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    // Only the lead and the second byte decide these four cases, e.g. ED A0 80 would encode
    // U+D800, a surrogate.
    if (ok && len >= 3) {
      const unsigned char d = static_cast<unsigned char>(utf8[i + 1]);
      if (c == 0xE0 && d < 0xA0) ok = false;  // overlong
      if (c == 0xED && d >= 0xA0) ok = false;  // surrogate
      if (c == 0xF0 && d < 0x90) ok = false;  // overlong
      if (c == 0xF4 && d >= 0x90) ok = false;  // beyond U+10FFFF
    }
    if (ok) {
      out.append(utf8, i, len);
      i += len;
    } else {
      // U+FFFD is written as its UTF-8 bytes. Only one byte is consumed, so the next byte is
      // examined afresh: E2 41 gives U+FFFD then "A".
      out += "\xEF\xBF\xBD";
      i++;
    }
  }
  return out + "\"";
}
