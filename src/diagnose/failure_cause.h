// What most likely made a preparation or a disc check fail, read from the
// failed step's message and the end of its log by a table of known wordings
// (the operating systems', the interpreter's and the compilers' own texts).
#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class FailureCause {
  None,
  DiskFull,
  Permission,
  FileLocked,
  OutOfMemory,
  DiscUnreadable,
  PathTooLong,
  KitFileMissing
};

// How many of a log's last lines are searched.
constexpr size_t kLogTailLines = 200;

// One known wording: every part must appear in the same line, case included.
struct FailureSignature {
  FailureCause cause;
  std::vector<std::string_view> parts;
  const char* source;  // whose wording it is
};
const std::vector<FailureSignature>& failureSignatures();

// The cause of the first signature found, searching the message first and then
// the log's lines from the newest back: the words nearest the failure win over
// an older warning. `exitCode` 137 is a death by signal 9 (how the POSIX
// backend and every shell report it), which on a build is nearly always the
// system's out-of-memory killer.
FailureCause findFailureCause(std::string_view message, const std::vector<std::string>& lines, int exitCode = 0);

// The stable name used in JSON ("disk-full", …); empty for None.
const char* failureCauseId(FailureCause cause);

// The last `count` lines of a text file; empty when it cannot be read.
std::vector<std::string> readLogTail(const std::string& path, size_t count = kLogTailLines);
