// HTTP requests through WinHTTP. The platform follows redirects (never from
// https down to http) and validates certificates with its own defaults.
//
// WinHTTP's synchronous calls wait out the receive time-out (30 s for an
// archive) on a server gone quiet, and closing the handle from another thread
// does not end them everywhere (Wine's WinHTTP goes on waiting). So the calls
// run on a worker thread of their own and hand the body over as it comes, in
// batches, since a hand-over per read costs more than the read; the caller's
// thread hears a stop or a limit at once and walks away, and the worker drops
// whatever it still reads and ends when its call does.
#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/http.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

constexpr DWORD kReadBytes = 65536;        // the most one read takes
constexpr size_t kBatchBytes = 256 << 10;  // the caller is woken for this much; less waits for its next look
constexpr size_t kAheadBytes = 1 << 20;    // the worker waits while this much is unread
constexpr auto kPoll = std::chrono::milliseconds(50);  // how soon a stop or a limit is heard while waiting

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

// What the worker asks: everything it needs is copied, since the caller may
// be gone before it ends.
struct Ask {
  std::wstring host, path, agent, headers;
  INTERNET_PORT port = 0;
  bool secure = false, followRedirects = true;
  int receiveTimeoutMs = 0;
};

// One request's answer, shared by the worker and the caller.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  // Written by the worker.
  bool answered = false;  // status, length and headers below are in
  int status = 0;
  uint64_t contentLength = 0;
  std::string headers;
  std::vector<char> unread;  // body bytes not yet taken by the caller
  bool ended = false, ok = false;
  std::string error;
  // Written by the caller: it has gone, nothing more is wanted.
  bool abandoned = false;
};

// Sends the request and reads the answer into `x` until its end, a failure
// or the caller's going.
void exchange(const Ask& ask, Exchange& x) {
  const auto end = [&x](bool ok, std::string error) {
    std::lock_guard<std::mutex> lock(x.mutex);
    x.ok = ok;
    x.error = std::move(error);
    x.ended = true;
    x.changed.notify_all();
  };
  Handles h;
  h.session = WinHttpOpen(ask.agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session)
    h.session = WinHttpOpen(ask.agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  if (!h.session) return end(false, httpErrorText());
  WinHttpSetTimeouts(h.session, 5000, 5000, 5000, ask.receiveTimeoutMs);
  // The receive time-out alone does not bound a server that accepts the
  // request and never answers (seen under Wine); this one does.
  DWORD responseTimeout = DWORD(ask.receiveTimeoutMs);
  WinHttpSetOption(h.session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);

  h.connection = WinHttpConnect(h.session, ask.host.c_str(), ask.port, 0);
  if (!h.connection) return end(false, httpErrorText());
  h.request = WinHttpOpenRequest(h.connection, L"GET", ask.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, ask.secure ? WINHTTP_FLAG_SECURE : 0);
  if (!h.request) return end(false, httpErrorText());
  if (!ask.followRedirects) {
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
  }
  if (!WinHttpSendRequest(h.request, ask.headers.c_str(), DWORD(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(h.request, nullptr))
    return end(false, httpErrorText());

  DWORD code = 0, codeSize = sizeof code;
  int status = 0;
  if (WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &code, &codeSize, WINHTTP_NO_HEADER_INDEX))
    status = int(code);
  wchar_t length[32] = {};  // 64 bytes
  DWORD lengthSize = sizeof length;
  const bool lengthKnown = WinHttpQueryHeaders(h.request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                                               length, &lengthSize, WINHTTP_NO_HEADER_INDEX);
  uint64_t contentLength = 0;
  if (lengthKnown)
    for (const wchar_t* p = length; *p >= L'0' && *p <= L'9'; ++p)
      contentLength = contentLength * 10 + uint64_t(*p - L'0');
  std::string headers;
  DWORD rawSize = 0;
  WinHttpQueryHeaders(h.request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &rawSize,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(rawSize / sizeof(wchar_t) + 1, L'\0');
  if (rawSize && WinHttpQueryHeaders(h.request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                                     raw.data(), &rawSize, WINHTTP_NO_HEADER_INDEX)) {
    raw.resize(rawSize / sizeof(wchar_t));
    const std::string all = fromWide(raw);
    // The status line comes first; the caller wants the header lines.
    const size_t firstEnd = all.find("\r\n");
    if (firstEnd != std::string::npos) headers = all.substr(firstEnd + 2);
  }
  {
    std::lock_guard<std::mutex> lock(x.mutex);
    x.status = status;
    x.contentLength = contentLength;
    x.headers = std::move(headers);
    x.answered = true;
    x.changed.notify_all();
  }

  uint64_t received = 0;
  std::vector<char> piece;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(x.mutex);
      x.changed.wait(lock, [&x] { return x.abandoned || x.unread.size() < kAheadBytes; });
      if (x.abandoned) return;
    }
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h.request, &available)) return end(false, httpErrorText());
    if (available == 0) {
      // A connection closed mid-answer can end the body as if it were whole
      // (Wine's WinHTTP does): only the announced length tells the two apart,
      // and a short body is a broken transfer, worth resuming, never a file.
      if (lengthKnown && received < contentLength)
        return end(false, "the connection closed after " + std::to_string(received) + " of " +
                              std::to_string(contentLength) + " bytes");
      return end(true, {});
    }
    piece.resize(available < kReadBytes ? available : kReadBytes);
    DWORD read = 0;
    if (!WinHttpReadData(h.request, piece.data(), DWORD(piece.size()), &read)) return end(false, httpErrorText());
    received += read;
    std::lock_guard<std::mutex> lock(x.mutex);
    const size_t before = x.unread.size();
    x.unread.insert(x.unread.end(), piece.data(), piece.data() + read);
    if (before < kBatchBytes && x.unread.size() >= kBatchBytes) x.changed.notify_all();
  }
}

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
  Ask ask;
  ask.host = host;
  ask.path = path;
  ask.port = parts.nPort;
  ask.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  ask.agent = toWide(userAgent);
  ask.headers = toWide(extraHeaders);
  ask.followRedirects = !extras || extras->followRedirects;
  ask.receiveTimeoutMs = limits.receiveTimeoutMs;

  auto x = std::make_shared<Exchange>();
  try {
    std::thread([ask = std::move(ask), x] { exchange(ask, *x); }).detach();
  } catch (const std::system_error& e) {
    error = std::string("the request could not start: ") + e.what();
    return false;
  }
  const auto walkAway = [&x] {
    std::lock_guard<std::mutex> lock(x->mutex);
    x->abandoned = true;
    x->changed.notify_all();
  };

  // The receive time-out bounds each read only, so a dripping server is
  // judged here, between pieces and while waiting, by the watch.
  TransferWatch watch(limits);
  uint64_t received = 0;
  bool answerSeen = false;
  std::vector<char> piece;
  for (;;) {
    if (extras && extras->stop && extras->stop->load()) {
      walkAway();
      error = "stopped";
      return false;
    }
    bool gotPiece = false;
    {
      std::unique_lock<std::mutex> lock(x->mutex);
      // A batch, the end or the answer's head wake the caller; a trickle is
      // taken at its next look.
      x->changed.wait_for(lock, kPoll,
                          [&] { return x->unread.size() >= kBatchBytes || x->ended || (x->answered && !answerSeen); });
      if (x->answered && !answerSeen) {
        answerSeen = true;
        status = x->status;
        contentLength = x->contentLength;
        if (extras) extras->headers = x->headers;
      }
      if (!x->unread.empty()) {
        const bool wasFull = x->unread.size() >= kAheadBytes;
        piece.swap(x->unread);
        x->unread.clear();
        gotPiece = true;
        if (wasFull) x->changed.notify_all();  // the worker waits only on a full batch
      } else if (x->ended) {
        if (!x->ok) error = x->error;
        return x->ok;
      }
    }
    if (gotPiece) {
      received += piece.size();
      if (!watch.check(received, error) || !consumer(piece.data(), piece.size())) {
        walkAway();
        return false;
      }
      continue;
    }
    if (!watch.check(received, error)) {
      walkAway();
      return false;
    }
  }
}

}  // namespace plat
