// Blocking HTTP GET, into memory or streamed into a file. Runs on worker
// threads only. Failures return false with an error text: the launcher's own
// short English words or the system's message.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

using ChunkConsumer = std::function<bool(const char* data, size_t size)>;

// How long a transfer may take. The receive time-out bounds each wait for
// bytes, which a server sending one byte every few seconds never trips; so a
// small answer also gets a total deadline, and a large one a throughput floor.
struct HttpLimits {
  int receiveTimeoutMs = 8000;
  double totalDeadlineSeconds = 0;  // 0 = none
  uint64_t minBytesPerWindow = 0;   // 0 = no throughput floor
  double windowSeconds = 30;
};

inline constexpr HttpLimits httpGetLimits{8000, 30, 0, 30};
inline constexpr HttpLimits smallDownloadLimits{30000, 30, 0, 30};
inline constexpr HttpLimits largeDownloadLimits{30000, 0, 1024, 30};

// What a caller may ask of a request beyond its body, and learn of its answer.
struct HttpExtras {
  bool followRedirects = true;  // false: a 3xx answer is the answer, its Location in `headers`
  // Set from another thread: the transfer ends at once with "stopped", even
  // while it waits on a server gone quiet.
  const std::atomic<bool>* stop = nullptr;
  std::string headers;          // filled: the final answer's header lines, each ending in "\r\n"
};
// The value of the first header `name` (any case) in `headers`, without the
// spaces around it; empty when absent.
std::string headerValue(const std::string& headers, const std::string& name);

bool httpRequest(const std::string& url, const std::string& userAgent, const std::string& extraHeaders,
                 const HttpLimits& limits, int& status, uint64_t& contentLength, std::string& error,
                 const ChunkConsumer& consumer, HttpExtras* extras = nullptr);

bool httpGet(const std::string& url, const std::string& userAgent, std::string& body, int& status, std::string& error,
             uint64_t maxBytes, HttpExtras* extras = nullptr);

bool httpDownload(const std::string& url, const std::string& userAgent, const std::string& path,
                  std::atomic<uint64_t>& done, std::atomic<uint64_t>& total, const std::atomic<bool>& stop,
                  std::string& error, uint64_t maxBytes, const HttpLimits& limits = largeDownloadLimits);

// A download that survives cuts and restarts: the bytes go to `path`.part
// (its validator, the answer's ETag or Last-Modified, in `path`.part.id), and
// a later call goes on from there with Range and If-Range. A server that
// ignores the range (200) or refuses it (416) gets a fresh start. Time-outs,
// resets and 5xx answers are tried again, up to `attempts` in all, after a
// growing pause. `done` counts the resumed part as done. On success the file
// is renamed to `path`; on failure the .part stays for the next try, except
// after a stop request, a refusal of ours (`maxBytes`, the disk) or a 4xx answer.
bool httpDownloadResumable(const std::string& url, const std::string& userAgent, const std::string& path,
                           std::atomic<uint64_t>& done, std::atomic<uint64_t>& total, const std::atomic<bool>& stop,
                           std::string& error, uint64_t maxBytes, const HttpLimits& limits = largeDownloadLimits,
                           int attempts = 3);
// Removes what httpDownloadResumable keeps between tries.
void removePartialDownload(const std::string& path);

// Shared by both backends: applies the total deadline and the throughput floor
// of `limits` to a running transfer. Call `check` whenever control returns;
// false means the transfer must end with `error`.
struct TransferWatch {
  HttpLimits limits;
  double started = 0, windowStart = 0;
  uint64_t windowBytesStart = 0;

  explicit TransferWatch(const HttpLimits& l);
  bool check(uint64_t bytesSoFar, std::string& error);
};

// Host and path length limits of a URL, in UTF-16 units as Windows counts them.
inline constexpr size_t maxUrlHostUnits = 255, maxUrlPathUnits = 2047;

}  // namespace plat
