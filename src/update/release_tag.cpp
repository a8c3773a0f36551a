// Reading the latest-release answer: the tag scan and the failure texts. Kept
// apart from the check's thread so they stand alone.
#include <cstring>
#include <ctime>

#include "plat/http.h"
#include "update/update_check.h"

namespace {
const char* const tagCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-+";

bool acceptableTag(const std::string& value) {
  if (value.empty() || value.size() > 63) return false;
  // The '\0' test is needed because strchr finds the terminator when asked for '\0'; the length
  // must be 1 to 63.
  for (char c : value)
    if (c == '\0' || !std::strchr(tagCharacters, c)) return false;
  return true;
}

}  // namespace

bool findTagName(const std::string& body, std::string& tag) {
  size_t name = body.find("\"tag_name\"");
  if (name == std::string::npos) return false;
  // The search starts after the 10 characters of "\"tag_name\"", and only the first occurrence of
  // that key is used.
  size_t colon = body.find(':', name + 10);
  if (colon == std::string::npos) return false;
  size_t i = colon + 1;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n')) ++i;
  if (i >= body.size() || body[i] != '"') return false;
  // No escapes are handled; a backslash is not a tag character, so an escaped value is refused by
  // acceptableTag.
  size_t close = body.find('"', i + 1);
  if (close == std::string::npos) return false;
  std::string value = body.substr(i + 1, close - i - 1);
  if (!acceptableTag(value)) return false;
  tag = value;
  return true;
}

CheckFailure classifyCheckFailure(bool transferOk, int status) {
  if (!transferOk) return CheckFailure::Transfer;
  if (status == 404) return CheckFailure::NoRelease;
  return CheckFailure::HttpStatus;
}

bool tagFromLatestLocation(const std::string& location, std::string& tag) {
  const std::string marker = "/releases/tag/";
  size_t at = location.find(marker);
  if (at == std::string::npos) return false;
  std::string value = location.substr(at + marker.size());
  // ".../releases/tag/v0.1.7?x=1" gives "v0.1.7"; a trailing slash leaves a '/' that acceptableTag
  // refuses.
  value = value.substr(0, value.find_first_of("?#"));
  if (!acceptableTag(value)) return false;
  tag = value;
  return true;
}

namespace {
// The whole leading decimal number of a header's value; -1 when there is none.
int64_t leadingSeconds(const std::string& value) {
  // Any non-digit, such as a date, gives -1; at most 18 digits keeps stoll from overflowing.
  if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(value);
}
}  // namespace

int64_t retryTimeFrom(const std::string& headers, int64_t now) {
  int64_t at = 0;
  const int64_t after = leadingSeconds(plat::headerValue(headers, "Retry-After"));
  // With now 1000 and Retry-After 60 this gives 1060; an X-RateLimit-Reset of 1200 then wins as
  // the later time; with neither header the result stays 0.
  if (after >= 0) at = now + after;
  const int64_t reset = leadingSeconds(plat::headerValue(headers, "X-RateLimit-Reset"));
  if (reset > at) at = reset;
  return at;
}

bool isRateLimited(int status, const std::string& headers) {
  // A 403 counts only with X-RateLimit-Remaining "0" or any Retry-After value.
  if (status == 429) return true;
  return status == 403 && (plat::headerValue(headers, "X-RateLimit-Remaining") == "0" ||
                           !plat::headerValue(headers, "Retry-After").empty());
}
