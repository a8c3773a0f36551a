// One JSON object on one line, as the headless commands write them with
// --json: fields in the order given, then a line end.
//
//   JsonLine().field("event", "error").field("error", "busy").write(stdout);
//
// Numbers with a fraction take a fixed count of decimals, so a reader sees
// the same shape in every line; an empty text may be written as null.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct JsonLine {
  JsonLine& field(const char* name, const std::string& value);
  JsonLine& field(const char* name, const char* value);
  JsonLine& field(const char* name, bool value);
  JsonLine& field(const char* name, int value);
  JsonLine& field(const char* name, long long value);
  JsonLine& field(const char* name, double value, int decimals = 1);
  JsonLine& field(const char* name, const std::vector<std::string>& values);
  // A list of objects, each written as it stands (no line end inside).
  JsonLine& field(const char* name, const std::vector<JsonLine>& objects);
  // The text, or null when it is empty.
  JsonLine& fieldOrNull(const char* name, const std::string& value);
  JsonLine& null(const char* name);

  // The object and its line end.
  std::string text() const;
  // Writes text() and flushes (plat::writeText).
  void write(FILE* out) const;

 private:
  std::string body;
  JsonLine& key(const char* name);
  std::string object() const;
};

// A JSON string literal for UTF-8 text, quotes included. Bytes that are not
// valid UTF-8 become U+FFFD, so the output always parses.
std::string jsonString(const std::string& utf8);
