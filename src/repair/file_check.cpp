// Reading the release's file list and comparing the folder with it.
#include "repair/file_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plat/text.h"
#include "update/release_manifest.h"

namespace {

// Each list line starts with a SHA-256 digest as 64 lowercase hex characters, then kSeparator's
// two spaces, then the path.
constexpr size_t kDigestDigits = 64;
constexpr const char* kSeparator = "  ";
// A real list holds a few thousand lines; a file far larger is no list.
constexpr uint64_t kMaxListBytes = 16u << 20;

bool isLowerHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A path the check may open: relative, inside the release, no drive or
// backslash, no empty, "." or ".." part. The list lies in the folder it
// describes, and a list that named ../../elsewhere would read outside it.
bool isSafeRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // The part runs from start to the next slash, or to the end, so "a//b" and a trailing slash
    // each yield an empty part and refuse the path.
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Joins part by part with plat::joinPath, so the result uses that join's separator. The only
// caller passes paths that parseFileList accepted.
std::string joinListed(const std::string& releaseDir, const std::string& path) {
  std::string out = releaseDir;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    out = plat::joinPath(out, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) return out;
    start = slash + 1;
  }
}

}  // namespace

std::string fileListPath(const std::string& releaseDir) {
  return plat::joinPath(plat::joinPath(releaseDir, "source"), "files.sha256");
}

bool parseFileList(const std::string& text, std::vector<ListedFile>& files, std::string& error) {
  files.clear();
  size_t start = 0;
  // number counts lines from 1 for the error text. A final newline ends the loop without an extra
  // line, but an empty line in the middle has no digest and refuses the list.
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Drops a trailing carriage return, so a list with CRLF line ends reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string digest = line.substr(0, kDigestDigits);
    // More than 66 characters, so at least one path character follows the two spaces.
    const bool separated = line.size() > kDigestDigits + 2 && line.compare(kDigestDigits, 2, kSeparator) == 0;
    const std::string path = separated ? line.substr(kDigestDigits + 2) : std::string();
    if (digest.size() != kDigestDigits || !isLowerHex(digest) || !separated || !isSafeRelativePath(path)) {
      error = "line " + std::to_string(number) + " is not a SHA-256 and a path inside the release";
      // Drops the lines already taken, so a refused list leaves files empty.
      files.clear();
      return false;
    }
    files.push_back({path, digest});
  }
  error.clear();
  return true;
}

bool checkReleaseFiles(const std::string& releaseDir, FileCheck& result, std::string& error,
                       const std::atomic<bool>* stop, std::atomic<size_t>* filesDone) {
  result = {};
  const std::string listPath = fileListPath(releaseDir);
  FILE* f = plat::openFile(listPath, "rb");
  if (!f) {
    error = "cannot open " + listPath + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char block[1 << 14];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0 && text.size() <= kMaxListBytes) text.append(block, n);
  const bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError || text.size() > kMaxListBytes) {
    error = readError ? "cannot read " + listPath : listPath + " is too large to be a file list";
    return false;
  }
  std::vector<ListedFile> files;
  if (!parseFileList(text, files, error)) {
    error = listPath + ": " + error;
    return false;
  }
  result.listed = files.size();
  for (const ListedFile& listed : files) {
    // Checked before each file, so a stop waits for the file being hashed. The lists in result
    // then stay partial.
    if (stop && stop->load()) {
      error = "stopped";
      return false;
    }
    const std::string path = joinListed(releaseDir, listed.path);
    if (!plat::pathExists(path)) {
      result.missing.push_back(listed.path);
    } else {
      FILE* file = plat::openFile(path, "rb");
      std::string sha;
      uint64_t size = 0;
      // A file that exists but cannot be opened or hashed counts as changed, not missing.
      const bool hashed = file && streamSha256(file, sha, size);
      if (file) std::fclose(file);
      if (!hashed || sha != listed.sha256) result.changed.push_back(listed.path);
    }
    // Missing and changed files both count, so after a whole run this equals result.listed.
    if (filesDone) filesDone->fetch_add(1);
  }
  error.clear();
  return true;
}
