// The disc check's reading of the script's output, kept apart from the process
// handling so the line rules can be tried on their own.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "plat/process.h"

struct DiscVerdict {
  std::string okLine;  // the last line beginning with "OK"
  std::string reason;  // the script's words for a rejection
  // The last lines whatever they said: a script that fails on its own (a
  // traceback, a blocked interpreter) says why only there.
  std::deque<std::string> lastLines;
};

DiscVerdict readDiscCheckOutput(const std::vector<std::string>& lines);
// The same, one line at a time, as the lines arrive.
void readDiscCheckLine(DiscVerdict& verdict, const std::string& line);
// Keeps, for the output reader, every line that can change the verdict.
plat::KeepLine discCheckKeepLine();
// Why an image was not accepted: the check could not start, or what the
// script's words say; None while nothing was rejected.
enum class DiscRejection { None, CouldNotCheck, AnotherGame, Modified, Missing, NotAnImage };
// What a rejection means, read from the script's words; first match wins.
DiscRejection classifyDiscRejection(const std::string& reason);
