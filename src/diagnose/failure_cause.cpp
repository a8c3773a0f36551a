// The table of known failure wordings and the search over a failed step's
// message and log. Each entry notes whose wording it is, so a text that one
// system changes can be traced back to where it came from.
#include "diagnose/failure_cause.h"

#include <deque>
#include <fstream>

#include "plat/text.h"

namespace {

// A death by signal 9, as the POSIX backend and shells report an exit code.
constexpr int kKilledBySignal9 = 128 + 9;

}  // namespace

const std::vector<FailureSignature>& failureSignatures() {
  using C = FailureCause;
  // Order matters only where two wordings can meet in one line: the more
  // specific cause comes first (an antivirus refusal also says "Access is denied").
  static const std::vector<FailureSignature> table = {
      // A full drive.
      {C::DiskFull, {"No space left on device"}, "glibc strerror(ENOSPC)"},
      {C::DiskFull, {"Disk quota exceeded"}, "glibc strerror(EDQUOT)"},
      {C::DiskFull, {"There is not enough space on the disk"}, "Windows ERROR_DISK_FULL (112)"},
      {C::DiskFull, {"The disk is full"}, "Windows ERROR_HANDLE_DISK_FULL (39)"},
      {C::DiskFull, {"No space"}, "the build script's own message for a full drive"},
      {C::DiskFull, {"free space"}, "the build script's own message for a full drive"},
      // A file held by another program, or taken away by antivirus software.
      {C::FileLocked, {"being used by another process"}, "Windows ERROR_SHARING_VIOLATION (32)"},
      {C::FileLocked, {"another process has locked a portion of the file"}, "Windows ERROR_LOCK_VIOLATION (33)"},
      {C::FileLocked,
       {"contains a virus or potentially unwanted software"},
       "Windows ERROR_VIRUS_INFECTED (225), ERROR_VIRUS_DELETED (226)"},
      {C::FileLocked, {"Text file busy"}, "glibc strerror(ETXTBSY)"},
      // Out of memory.
      {C::OutOfMemory, {"MemoryError"}, "Python's exception name"},
      {C::OutOfMemory, {"Cannot allocate memory"}, "glibc strerror(ENOMEM)"},
      {C::OutOfMemory, {"bad_alloc"}, "libstdc++ std::bad_alloc::what()"},
      {C::OutOfMemory, {"out of memory allocating"}, "GCC (libiberty xmalloc_failed)"},
      {C::OutOfMemory, {"Killed signal terminated program"}, "GCC driver, a compiler killed by signal 9"},
      {C::OutOfMemory, {"<Signals.SIGKILL: 9>"}, "Python subprocess.CalledProcessError"},
      {C::OutOfMemory, {"compiler is out of heap space"}, "MSVC fatal error C1060"},
      {C::OutOfMemory, {"LLVM ERROR: out of memory"}, "LLVM/Clang"},
      {C::OutOfMemory, {"Not enough memory resources are available"}, "Windows ERROR_NOT_ENOUGH_MEMORY (8)"},
      {C::OutOfMemory, {"The paging file is too small"}, "Windows ERROR_COMMITMENT_LIMIT (1455)"},
      // The disc image cannot be read.
      {C::DiscUnreadable, {"Input/output error"}, "glibc strerror(EIO)"},
      {C::DiscUnreadable, {"Data error (cyclic redundancy check)"}, "Windows ERROR_CRC (23)"},
      {C::DiscUnreadable, {"because of an I/O device error"}, "Windows ERROR_IO_DEVICE (1117)"},
      {C::DiscUnreadable, {"No medium found"}, "glibc strerror(ENOMEDIUM)"},
      // A path too long for the tools.
      {C::PathTooLong, {"File name too long"}, "glibc strerror(ENAMETOOLONG)"},
      {C::PathTooLong, {"The filename or extension is too long"}, "Windows ERROR_FILENAME_EXCED_RANGE (206)"},
      {C::PathTooLong,
       {"The filename, directory name, or volume label syntax is incorrect"},
       "Windows ERROR_INVALID_NAME (123)"},
      {C::PathTooLong, {"Invalid name"}, "seen from the disc check in a 337-character release folder on Windows"},
      // A file of the kit is missing.
      {C::KitFileMissing, {"can't open file"}, "Python, a script file that is not there"},
      {C::KitFileMissing, {"No module named"}, "Python ModuleNotFoundError"},
      {C::KitFileMissing, {"fatal error:", "No such file or directory"}, "GCC, a missing header or source"},
      {C::KitFileMissing, {"fatal error:", "file not found"}, "Clang, a missing header or source"},
      {C::KitFileMissing, {"Cannot open include file"}, "MSVC fatal error C1083"},
      {C::KitFileMissing, {"cannot find -l"}, "GNU ld, a missing library"},
      {C::KitFileMissing, {"is not recognized as an internal or external command"}, "Windows cmd.exe"},
      {C::KitFileMissing, {"command not found"}, "bash"},
      // Not allowed: last, since the causes above often say so as well.
      {C::Permission, {"Permission denied"}, "glibc strerror(EACCES)"},
      {C::Permission, {"Operation not permitted"}, "glibc strerror(EPERM)"},
      {C::Permission, {"Read-only file system"}, "glibc strerror(EROFS)"},
      {C::Permission, {"Access is denied"}, "Windows ERROR_ACCESS_DENIED (5)"},
      {C::Permission, {"blocked by group policy"}, "Windows ERROR_ACCESS_DISABLED_BY_POLICY (1260)"},
  };
  return table;
}

namespace {

FailureCause matchLine(std::string_view line) {
  for (const FailureSignature& sig : failureSignatures()) {
    bool all = true;
    for (std::string_view part : sig.parts) all = all && line.find(part) != std::string_view::npos;
    if (all) return sig.cause;
  }
  return FailureCause::None;
}

}  // namespace

FailureCause findFailureCause(std::string_view message, const std::vector<std::string>& lines, int exitCode) {
  FailureCause cause = matchLine(message);
  if (cause != FailureCause::None) return cause;
  const size_t first = lines.size() > kLogTailLines ? lines.size() - kLogTailLines : 0;
  for (size_t i = lines.size(); i-- > first;) {
    cause = matchLine(lines[i]);
    if (cause != FailureCause::None) return cause;
  }
  return exitCode == kKilledBySignal9 ? FailureCause::OutOfMemory : FailureCause::None;
}

const char* failureCauseId(FailureCause cause) {
  switch (cause) {
    case FailureCause::DiskFull:
      return "disk-full";
    case FailureCause::Permission:
      return "permission";
    case FailureCause::FileLocked:
      return "file-locked";
    case FailureCause::OutOfMemory:
      return "out-of-memory";
    case FailureCause::DiscUnreadable:
      return "disc-unreadable";
    case FailureCause::PathTooLong:
      return "path-too-long";
    case FailureCause::KitFileMissing:
      return "kit-file-missing";
    case FailureCause::None:
      break;
  }
  return "";
}

std::vector<std::string> readLogTail(const std::string& path, size_t count) {
  std::ifstream in(plat::pathFromUtf8(path), std::ios::binary);
  std::deque<std::string> tail;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    tail.push_back(std::move(line));
    if (tail.size() > count) tail.pop_front();
  }
  return {tail.begin(), tail.end()};
}
