// HTTP requests through WinHTTP. The platform follows redirects (never from
// https down to http) and validates certificates with its own defaults.
#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/http.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

// Closes the request, connection and session handles in that order.
struct Handles {
  HINTERNET session = nullptr, connection = nullptr, request = nullptr;
  ~Handles() {
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
    if (session) WinHttpCloseHandle(session);
  }
};

// WinHTTP's own codes (12001 to 12199) live in its module's message table,
// not the system's.
std::string httpErrorText() {
  DWORD code = GetLastError();
  if (code >= 12000 && code < 12200) {
    HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    std::string text = winhttp ? formatMessageText(winhttp, code) : std::string();
    if (!text.empty()) return text;
  }
  return errorTextFor(code);
}

// WinHTTP's synchronous calls wait out the receive time-out (30 s for an
// archive) on a server gone quiet, and hear nothing of a stop meanwhile. This
// watcher closes the request handle when the stop is set, which ends the
// blocked call at once; when the watch ends it clears the owner's handle, so
// it is not closed twice.
class StopWatcher {
 public:
  StopWatcher(const std::atomic<bool>* stop, HINTERNET& request) : stop_(stop), request_(request) {
    if (stop_) thread_ = std::thread([this] { watch(); });
  }
  ~StopWatcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (closed_) request_ = nullptr;
  }
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;

 private:
  static constexpr auto kPoll = std::chrono::milliseconds(50);
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_) {
      if (stop_->load()) {
        WinHttpCloseHandle(request_);
        closed_ = true;
        return;
      }
      wake_.wait_for(lock, kPoll);
    }
  }
  const std::atomic<bool>* stop_;
  HINTERNET& request_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false, closed_ = false;
};

}  // namespace

bool httpRequest(const std::string& url, const std::string& userAgent, const std::string& extraHeaders,
                 const HttpLimits& limits, int& status, uint64_t& contentLength, std::string& error,
                 const ChunkConsumer& consumer, HttpExtras* extras) {
  status = 0;
  if (extras) extras->headers.clear();
  contentLength = 0;
  const std::wstring wurl = toWide(url);

  wchar_t host[maxUrlHostUnits + 1] = {}, path[maxUrlPathUnits + 1] = {};
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = DWORD(maxUrlHostUnits + 1);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = DWORD(maxUrlPathUnits + 1);
  if (!WinHttpCrackUrl(wurl.c_str(), DWORD(wurl.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || !host[0]) {
    error = "bad URL";
    return false;
  }

  Handles h;
  const std::wstring agent = toWide(userAgent);
  h.session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session)
    h.session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session) {
    error = httpErrorText();
    return false;
  }
  WinHttpSetTimeouts(h.session, 5000, 5000, 5000, limits.receiveTimeoutMs);
  // The receive time-out alone does not bound a server that accepts the
  // request and never answers (seen under Wine); this one does.
  DWORD responseTimeout = DWORD(limits.receiveTimeoutMs);
  WinHttpSetOption(h.session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);

  h.connection = WinHttpConnect(h.session, host, parts.nPort, 0);
  if (!h.connection) {
    error = httpErrorText();
    return false;
  }
  h.request = WinHttpOpenRequest(h.connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!h.request) {
    error = httpErrorText();
    return false;
  }
  if (extras && !extras->followRedirects) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
  }
  // Declared after the handles, so the watch ends before they are closed.
  const StopWatcher watcher(extras ? extras->stop : nullptr, h.request);
  // A stop reads as one rather than as the closed handle's error.
  const auto failed = [&] {
    if (extras && extras->stop && extras->stop->load()) {
      error = "stopped";
    } else {
      error = httpErrorText();
    }
    return false;
  };
  const std::wstring headers = toWide(extraHeaders);
  if (!WinHttpSendRequest(h.request, headers.c_str(), DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(h.request, nullptr)) {
    return failed();
  }

  DWORD code = 0, codeSize = sizeof code;
  if (WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &code, &codeSize, WINHTTP_NO_HEADER_INDEX))
    status = int(code);
  wchar_t length[32] = {};  // 64 bytes
  DWORD lengthSize = sizeof length;
  const bool lengthKnown = WinHttpQueryHeaders(h.request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                                               length, &lengthSize, WINHTTP_NO_HEADER_INDEX);
  if (lengthKnown) {
    uint64_t v = 0;
    for (const wchar_t* p = length; *p >= L'0' && *p <= L'9'; ++p) v = v * 10 + uint64_t(*p - L'0');
    contentLength = v;
  }

  if (extras) {
    DWORD rawSize = 0;
    WinHttpQueryHeaders(h.request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &rawSize,
                        WINHTTP_NO_HEADER_INDEX);
    std::wstring raw(rawSize / sizeof(wchar_t) + 1, L'\0');
    if (rawSize && WinHttpQueryHeaders(h.request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                       raw.data(), &rawSize, WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(rawSize / sizeof(wchar_t));
      std::string all = fromWide(raw);
      // The status line comes first; the caller wants the header lines.
      size_t firstEnd = all.find("\r\n");
      extras->headers = firstEnd == std::string::npos ? std::string() : all.substr(firstEnd + 2);
    }
  }

  // The receive time-out bounds each read only, so a dripping server is
  // judged here, between reads, by the watch.
  TransferWatch watch(limits);
  uint64_t received = 0;
  std::vector<char> buffer;
  for (;;) {
    if (!watch.check(received, error)) return false;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h.request, &available)) {
      return failed();
    }
    if (available == 0) {
      // A connection closed mid-answer can end the body as if it were whole
      // (Wine's WinHTTP does): only the announced length tells the two apart,
      // and a short body is a broken transfer, worth resuming, never a file.
      if (lengthKnown && received < contentLength) {
        error = "the connection closed after " + std::to_string(received) + " of " + std::to_string(contentLength) +
                " bytes";
        return false;
      }
      return true;
    }
    buffer.resize(available);
    DWORD read = 0;
    if (!WinHttpReadData(h.request, buffer.data(), available, &read)) {
      return failed();
    }
    received += read;
    if (!watch.check(received, error)) return false;
    if (!consumer(buffer.data(), read)) return false;
  }
}

}  // namespace plat
