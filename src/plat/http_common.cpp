// The two public HTTP operations, built on each backend's httpRequest, and the
// watch both backends use to end transfers that drip or crawl.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "plat/http.h"
#include "plat/text.h"

namespace plat {

namespace {
// Rounds to whole seconds for error texts, so a deadline of 29.6 reads as "30 s".
std::string seconds(double s) { return std::to_string(std::llround(s)) + " s"; }
}  // namespace

// Both the total deadline and the first throughput window start at construction, so time spent
// connecting and waiting for headers counts against them.
TransferWatch::TransferWatch(const HttpLimits& l) : limits(l) {
  started = windowStart = nowSeconds();
}

// The total deadline is tested first; the throughput floor is judged only once a whole window has
// passed. With largeDownloadLimits (1024 bytes per 30 s), a check at 31 s that finds 800 bytes
// since the window began fails; 5000 bytes passes and opens a new window from now. A zero deadline
// or a zero floor turns that test off.
bool TransferWatch::check(uint64_t bytesSoFar, std::string& error) {
  double now = nowSeconds();
  if (limits.totalDeadlineSeconds > 0 && now - started > limits.totalDeadlineSeconds) {
    error = "no complete answer within " + seconds(limits.totalDeadlineSeconds);
    return false;
  }
  if (limits.minBytesPerWindow > 0 && now - windowStart >= limits.windowSeconds) {
    if (bytesSoFar - windowBytesStart < limits.minBytesPerWindow) {
      error = "fewer than " + std::to_string(limits.minBytesPerWindow) + " bytes in " +
              seconds(limits.windowSeconds);
      return false;
    }
    windowStart = now;
    windowBytesStart = bytesSoFar;
  }
  return true;
}

// Only the first line whose lowercased start is "name:" counts. Lines are split at '\n', so the
// trailing '\r' is trimmed with the spaces: "ETag:  \"x1\"\r\n" gives "\"x1\"". A matching line
// with nothing after the colon returns empty without searching further.
std::string headerValue(const std::string& headers, const std::string& name) {
  auto lower = [](std::string t) {
    for (char& c : t) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  };
  const std::string wanted = lower(name) + ":";
  for (size_t at = 0; at < headers.size();) {
    size_t end = headers.find('\n', at);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(at, end - at);
    at = end + 1;
    if (lower(line.substr(0, wanted.size())) != wanted) continue;
    size_t first = line.find_first_not_of(" \t", wanted.size());
    size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
  }
  return {};
}

// The size test runs after appending, so the body may exceed maxBytes by up to one chunk before
// the transfer is ended with "response too large".
bool httpGet(const std::string& url, const std::string& userAgent, std::string& body, int& status, std::string& error,
             uint64_t maxBytes, HttpExtras* extras) {
  body.clear();
  uint64_t contentLength = 0;
  return httpRequest(
      url, userAgent, "Accept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28\r\n", httpGetLimits,
      status, contentLength, error,
      [&](const char* data, size_t size) {
        body.append(data, size);
        if (body.size() > maxBytes) {
          error = "response too large";
          return false;
        }
        return true;
      },
      extras);
}

// The counters are reset and the file truncated before any request, so a failed call never leaves
// stale progress or old bytes.
bool httpDownload(const std::string& url, const std::string& userAgent, const std::string& path,
                  std::atomic<uint64_t>& done, std::atomic<uint64_t>& total, const std::atomic<bool>& stop,
                  std::string& error, uint64_t maxBytes, const HttpLimits& limits) {
  done.store(0);
  total.store(0);
  FILE* file = openFile(path, "wb");
  if (!file) {
    error = lastErrorText();
    return false;
  }
  int status = 0;
  uint64_t contentLength = 0;
  bool first = true;
  std::string failure;
  HttpExtras extras;
  extras.stop = &stop;
  bool ok = httpRequest(
      url, userAgent, "Accept: application/octet-stream\r\n", limits, status, contentLength, failure,
      [&](const char* data, size_t size) {
        // The length becomes known with the headers, so the first chunk is the earliest point at
        // which total can be published.
        if (first) {
          first = false;
          total.store(contentLength);
        }
        // Any status other than 200 refuses the first chunk, so an error page's body never reaches
        // the file.
        if (status != 200) return false;
        if (fwrite(data, 1, size, file) != size) {
          failure = lastErrorText();
          return false;
        }
        // fetch_add returns the value before the addition, so adding size gives the running total
        // including this chunk.
        uint64_t now = done.fetch_add(size) + size;
        if (now > maxBytes) {
          failure = "download too large";
          return false;
        }
        return true;
      },
      &extras);
  // Buffered bytes reach the disk only here, so a full disk may show now.
  if (fclose(file) != 0 && ok && status == 200) {
    ok = false;
    failure = lastErrorText();
  }
  // A completed transfer with a status other than 200 reports "HTTP <status>"; a failure without
  // its own text is described by the status. Every failure removes the file.
  if (ok && status == 200) return true;
  if (ok) failure = "HTTP " + std::to_string(status);
  else if (failure.empty()) failure = status == 200 ? "download failed" : "HTTP " + std::to_string(status);
  error = failure;
  std::error_code ec;
  std::filesystem::remove(pathFromUtf8(path), ec);
  return false;
}

namespace {

// Reads at most 512 bytes; a missing file gives an empty string, which downloadAttempt treats as
// having no validator.
std::string readSmallFile(const std::string& path) {
  std::string text;
  if (FILE* f = openFile(path, "rb")) {
    char buf[512];
    const size_t n = fread(buf, 1, sizeof buf, f);
    text.assign(buf, n);
    fclose(f);
  }
  return text;
}

// True only when every byte was written and the close succeeded.
bool writeSmallFile(const std::string& path, const std::string& text) {
  FILE* f = openFile(path, "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(pathFromUtf8(path), ec);
  return ec ? 0 : uint64_t(n);
}

// Done: the part is complete; Retry: worth another request; Fail: give up now.
enum class Attempt { Done, Retry, Fail };

// One request of a resumable download.
Attempt downloadAttempt(const std::string& url, const std::string& userAgent, const std::string& part,
                        const std::string& idPath, std::atomic<uint64_t>& done, std::atomic<uint64_t>& total,
                        const std::atomic<bool>& stop, std::string& error, uint64_t maxBytes, const HttpLimits& limits,
                        bool& keepPart) {
  // A part is resumed only when a validator was saved. With a 1,000,000-byte part, the request
  // asks for "bytes=1000000-" with If-Range, so a changed file comes back whole (200).
  const std::string validator = readSmallFile(idPath);
  uint64_t have = validator.empty() ? 0 : fileSize(part);
  if (have > maxBytes) have = 0;
  std::string headers = "Accept: application/octet-stream\r\n";
  if (have > 0) headers += "Range: bytes=" + std::to_string(have) + "-\r\nIf-Range: " + validator + "\r\n";
  done.store(have);
  total.store(0);
  HttpExtras extras;
  extras.stop = &stop;
  FILE* file = nullptr;
  int status = 0;
  uint64_t contentLength = 0;
  std::string failure;
  bool ours = false;  // we ended it: stopped, too large, or the disk
  const bool ok = httpRequest(
      url, userAgent, headers, limits, status, contentLength, failure,
      [&](const char* data, size_t size) {
        // The first chunk decides: a 206 to a range request appends, a 200 truncates and starts
        // over from zero, anything else ends the transfer. A fresh start saves the ETag, or
        // Last-Modified when there is none, as the new validator.
        if (!file) {
          const bool resumed = status == 206 && have > 0;
          if (status != 200 && !resumed) return false;
          if (!resumed) have = 0;
          file = openFile(part, resumed ? "ab" : "wb");
          if (!file) {
            failure = lastErrorText();
            ours = true;
            return false;
          }
          const std::string id = headerValue(extras.headers, "ETag").empty()
                                     ? headerValue(extras.headers, "Last-Modified")
                                     : headerValue(extras.headers, "ETag");
          if (!resumed && !writeSmallFile(idPath, id)) {
            failure = lastErrorText();
            ours = true;
            return false;
          }
          done.store(have);
          // A 206's Content-Length counts only the remaining bytes: 1,000,000 kept plus 500,000
          // sent gives a total of 1,500,000.
          total.store(have + contentLength);
        }
        if (fwrite(data, 1, size, file) != size) {
          failure = lastErrorText();
          ours = true;
          return false;
        }
        if (done.fetch_add(size) + size > maxBytes) {
          failure = "download too large";
          ours = true;
          return false;
        }
        return true;
      },
      &extras);
  // A failure seen together with a stop request is treated as ours, so the part is discarded
  // rather than resumed.
  if (!ok && stop.load()) {
    failure = "stopped";  // the transfer heard it (HttpExtras::stop)
    ours = true;
  }
  if (file && fclose(file) != 0 && ok) {
    error = lastErrorText();
    keepPart = false;
    return Attempt::Fail;
  }
  // A 200 with an empty body never opens the file, so an empty part is created for the rename that
  // follows.
  if (ok && (status == 200 || status == 206) && (file || status == 200)) {
    if (!file) writeSmallFile(part, "");  // an empty archive
    return Attempt::Done;
  }
  // Dropping ".part" (5 characters) recovers the target path, so both the part and its validator
  // are removed before the retry.
  if (status == 416) {
    // The kept part no longer fits what the server has: start afresh.
    removePartialDownload(part.substr(0, part.size() - 5));
    error = "HTTP 416";
    return Attempt::Retry;
  }
  // Reached by a completed transfer whose body was never accepted or by a non-success status: 5xx
  // keeps the part and retries, every other status fails and discards it.
  if (ok || (status != 0 && status != 200 && status != 206)) {
    error = "HTTP " + std::to_string(status);
    keepPart = status >= 500;
    return status >= 500 ? Attempt::Retry : Attempt::Fail;
  }
  error = failure.empty() ? "download failed" : failure;
  if (ours) {
    keepPart = false;  // stopped by the player, too large, or the disk: nothing worth resuming
    return Attempt::Fail;
  }
  return Attempt::Retry;  // a time-out or a reset: the part so far is kept
}

}  // namespace

// Errors are ignored, so removing files that do not exist is harmless.
void removePartialDownload(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(pathFromUtf8(path + ".part"), ec);
  std::filesystem::remove(pathFromUtf8(path + ".part.id"), ec);
}

// With attempts = 3, a failing download is tried, paused 1 s, tried, paused 2 s, tried once more,
// and returns the last error.
bool httpDownloadResumable(const std::string& url, const std::string& userAgent, const std::string& path,
                           std::atomic<uint64_t>& done, std::atomic<uint64_t>& total, const std::atomic<bool>& stop,
                           std::string& error, uint64_t maxBytes, const HttpLimits& limits, int attempts) {
  const std::string part = path + ".part", idPath = path + ".part.id";
  for (int attempt = 1;; ++attempt) {
    bool keepPart = true;
    const Attempt a =
        downloadAttempt(url, userAgent, part, idPath, done, total, stop, error, maxBytes, limits, keepPart);
    if (a == Attempt::Done) {
      // The existing target is removed first so the finished part can take its name.
      std::error_code ec;
      std::filesystem::remove(pathFromUtf8(path), ec);
      std::filesystem::rename(pathFromUtf8(part), pathFromUtf8(path), ec);
      if (ec) {
        error = ec.message();
        return false;
      }
      std::filesystem::remove(pathFromUtf8(idPath), ec);
      return true;
    }
    // Runs before the give-up test, so a failure that must not be resumed leaves no part behind.
    if (!keepPart) removePartialDownload(path);
    if (a == Attempt::Fail || attempt >= attempts || stop.load()) return false;
    // 1 s, then 2 s, ... between tries, cut short by a stop request.
    const double until = nowSeconds() + double(1 << (attempt - 1));
    while (nowSeconds() < until && !stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A stop during the pause ends the download without another attempt.
    if (stop.load()) {
      error = "stopped";
      return false;
    }
  }
}

}  // namespace plat
