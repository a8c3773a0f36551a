// The disc check's output: the verdict keeps the last "OK" line, a reason only
// from what the script wrote, and every reason maps to one of the four kinds
// the user may see.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "prepare/disc_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = fuzzLines(fuzzText(data, size));
  const DiscVerdict verdict = readDiscCheckOutput(lines);
  std::string lastOk;
  for (const std::string& l : lines)
    if (l.compare(0, 2, "OK") == 0) lastOk = l;
  FUZZ_CHECK(verdict.okLine == lastOk);
  if (!verdict.reason.empty()) {
    bool from = false;
    for (const std::string& l : lines)
      from = from || l == verdict.reason || l == "ERROR verify " + verdict.reason;
    FUZZ_CHECK(from);
    FUZZ_CHECK(verdict.reason.compare(0, 2, "OK") != 0 || lines.end() != std::find(lines.begin(), lines.end(),
                                                                                    "ERROR verify " + verdict.reason));
  }
  // Whatever the script wrote, the reason is one of the four kinds the user
  // may see, each worded where it is drawn.
  const DiscRejection kind = classifyDiscRejection(verdict.reason);
  FUZZ_CHECK(kind == DiscRejection::AnotherGame || kind == DiscRejection::Modified || kind == DiscRejection::Missing ||
             kind == DiscRejection::NotAnImage);
  return 0;
}
