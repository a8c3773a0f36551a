// One table of HTTP cases, run by whichever backend this binary was built
// with, against the local stand-in release service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "plat/http.h"
#include "plat/text.h"
#include "test_server.h"

namespace fs = std::filesystem;

namespace {

// Get reads a bounded body into memory, Download writes to a file while updating progress
// counters, and Request streams the body to a callback under the case's limits.
enum Kind { Get, Download, Request };

const uint64_t MiB = 1048576;

// One row of the table; fields left at their defaults are either not checked or take the ordinary
// get limits.
struct HttpCase {
  const char* name;
  Kind kind;
  std::string path;  // appended to the server's base unless it has a scheme or starts with '!'
  uint64_t maxBytes = MiB;
  bool ok;
  int status = -1;        // -1: not checked
  std::string error;      // "*": any text
  int64_t size = -1;      // body or file size; -1: not checked; for a failed download: must leave no file
  int64_t total = -1;     // downloads: the total seen
  plat::HttpLimits limits = plat::httpGetLimits;
  // stopFirst raises the stop flag before the download is called, so the case must end with
  // "stopped" rather than a file.
  bool stopFirst = false;
};
// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const HttpCase& c, std::ostream* os) { *os << c.name; }

// Test processes run side by side; each gets file names of its own.
std::string scratchName(const std::string& stem) {
  // The token is drawn once per process and shared by every name, so names differ between parallel
  // test processes but stay the same within one.
  static const std::string token = std::to_string(std::random_device{}());
  return stem + "-" + token;
}

std::vector<HttpCase> httpCases() {
  // A path of 2047 characters is the longest accepted: it reaches the server and gets 404, while
  // one more character is refused as a bad URL before any request, leaving status 0. httpGet
  // reports ok for a 404 because the transfer itself completed, whereas a download of the same
  // route fails with "HTTP 404".
  std::string longPath(2047, 'p');
  longPath[0] = '/';
  return {
      {.name = "latest release", .kind = Get, .path = "/repos/TheTamblers/Morvane/releases/latest", .ok = true,
       .status = 200},
      {.name = "404 is a transfer", .kind = Get, .path = "/status/404", .ok = true, .status = 404, .size = 28},
      {.name = "ftp scheme", .kind = Get, .path = "!ftp://127.0.0.1/file", .ok = false, .status = 0,
       .error = "bad URL"},
      {.name = "no scheme", .kind = Get, .path = "!127.0.0.1/status/200", .ok = false, .status = 0, .error = "bad URL"},
      {.name = "path of 2047 fits", .kind = Get, .path = longPath, .ok = true, .status = 404},
      {.name = "path of 2048", .kind = Get, .path = longPath + "p", .ok = false, .status = 0, .error = "bad URL"},
      {.name = "host of 256", .kind = Get, .path = "!http://" + std::string(256, 'h') + "/x", .ok = false, .status = 0,
       .error = "bad URL"},
      {.name = "redirect to another port", .kind = Get, .path = "/other/status/203", .ok = true, .status = 203,
       .size = 28},
      {.name = "endless redirects end", .kind = Get, .path = "/loop/0", .ok = false, .error = "*"},
      {.name = "body of exactly the limit", .kind = Get, .path = "/bytes/1048576", .ok = true, .status = 200,
       .size = int64_t(MiB)},
      {.name = "body one byte over", .kind = Get, .path = "/bytes/1048577", .ok = false, .status = 200,
       .error = "response too large"},
      {.name = "nothing listening", .kind = Get, .path = "!http://127.0.0.1:1/", .ok = false, .status = 0,
       .error = "*"},
      {.name = "download", .kind = Download, .path = "/bytes/300000", .maxBytes = 300000, .ok = true, .size = 300000,
       .total = 300000},
      {.name = "download one byte over", .kind = Download, .path = "/bytes/300001", .maxBytes = 300000, .ok = false,
       .error = "download too large"},
      {.name = "download 404", .kind = Download, .path = "/status/404", .ok = false, .error = "HTTP 404"},
      {.name = "empty download", .kind = Download, .path = "/bytes/0", .ok = true, .size = 0, .total = 0},
      {.name = "download without length", .kind = Download, .path = "/nolength/200000", .ok = true, .size = 200000,
       .total = 0},
      {.name = "download stopped", .kind = Download, .path = "/bytes/300000", .ok = false, .error = "stopped",
       .limits = plat::largeDownloadLimits, .stopFirst = true},
      {.name = "silent server", .kind = Request, .path = "/stall", .ok = false, .status = 0, .error = "*",
       .limits = {.receiveTimeoutMs = 1500}},
      {.name = "body stalls", .kind = Request, .path = "/stall-body/100", .ok = false, .status = 200, .error = "*",
       .limits = {.receiveTimeoutMs = 1500}},
      {.name = "dripping past the deadline", .kind = Request, .path = "/drip/100/250", .ok = false, .status = 200,
       .error = "no complete answer within 2 s", .limits = {.receiveTimeoutMs = 1500, .totalDeadlineSeconds = 2}},
      {.name = "dripping below the floor", .kind = Request, .path = "/drip/100/250", .ok = false, .status = 200,
       .error = "fewer than 1024 bytes in 2 s",
       .limits = {.receiveTimeoutMs = 1500, .minBytesPerWindow = 1024, .windowSeconds = 2}},
      {.name = "steady above the floor", .kind = Request, .path = "/paced/2048/200/15", .ok = true, .status = 200,
       .size = 30720, .limits = {.receiveTimeoutMs = 1500, .minBytesPerWindow = 1024, .windowSeconds = 1}},
  };
}

std::string urlFor(const TestServer& server, const std::string& path) {
  if (!path.empty() && path[0] == '!') return path.substr(1);
  return server.base() + path;
}

class HttpTable : public ::testing::TestWithParam<HttpCase> {};

TEST_P(HttpTable, Case) {
  const HttpCase& c = GetParam();
  // Each case gets a server of its own; where none can be started the case is skipped rather than
  // failed.
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  std::string url = urlFor(server, c.path);
  std::string error;
  int status = -1;
  bool ok = false;
  int64_t size = 0;
  if (c.kind == Get) {
    std::string body;
    ok = plat::httpGet(url, "Veyra-Launcher/test", body, status, error, c.maxBytes);
    size = int64_t(body.size());
  } else if (c.kind == Request) {
    uint64_t length = 0;
    // The callback adds every delivered chunk to size and returns true, so the transfer is never
    // cut short from this side.
    ok = plat::httpRequest(url, "Veyra-Launcher/test", "", c.limits, status, length, error,
                           [&](const char*, size_t n) {
                             size += int64_t(n);
                             return true;
                           });
  } else {
    // The first 12 characters of the case name plus the process token keep file names apart
    // between cases and processes; any leftover is removed first so the existence checks below
    // speak of this run only.
    fs::path file = fs::temp_directory_path() / (scratchName("veyra-http-" + std::string(c.name).substr(0, 12)) + ".bin");
    fs::remove(file);
    // total starts at 99, a value no case expects, so a case expecting 0 proves the download wrote
    // 0 when the server sent no length instead of leaving the counter alone.
    std::atomic<uint64_t> done{0}, total{99};
    std::atomic<bool> stop{c.stopFirst};
    ok = plat::httpDownload(url, "Veyra-Launcher/test", plat::pathToUtf8(file), done, total, stop, error,
                            c.maxBytes, c.limits);
    if (ok) {
      ASSERT_TRUE(fs::exists(file));
      size = int64_t(fs::file_size(file));
      // On success the progress counter must match the bytes actually on disk.
      EXPECT_EQ(done.load(), uint64_t(size));
    } else {
      EXPECT_FALSE(fs::exists(file)) << "a failed download leaves no file";
    }
    if (c.total >= 0) {
      EXPECT_EQ(total.load(), uint64_t(c.total));
    }
    fs::remove(file);
  }
  EXPECT_EQ(ok, c.ok) << error;
  if (c.status >= 0) {
    EXPECT_EQ(status, c.status);
  }
  // "*" accepts any non-empty message, for failures where only the fact of an error is checked,
  // not its wording.
  if (c.error == "*") {
    EXPECT_FALSE(error.empty());
  } else {
    EXPECT_EQ(error, c.error);
  }
  if (c.size >= 0) {
    EXPECT_EQ(size, c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(Http, HttpTable, ::testing::ValuesIn(httpCases()),
                         // Not "info": the macro's own parameter has that name.
                         [](const ::testing::TestParamInfo<HttpCase>& test) {
                           // Case names become test names with each character that is not a letter
                           // or digit turned into '_', so "body one byte over" becomes
                           // body_one_byte_over.
                           std::string n;
                           for (char ch : std::string(test.param.name)) n += std::isalnum((unsigned char)ch) ? ch : '_';
                           return n;
                         });

// Reads the server's request log line by line; a log that cannot be opened gives an empty list.
std::vector<std::string> requestLog(const TestServer& server) {
  std::ifstream in(plat::pathFromUtf8(server.logPath));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The target folder does not exist, so the download must fail before any request goes out: no
// logged line may name the route.
TEST(Http, DownloadIntoMissingFolderSendsNothing) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  fs::path file = fs::temp_directory_path() / "veyra-no-such-folder" / "x.bin";
  std::atomic<uint64_t> done{0}, total{0};
  std::atomic<bool> stop{false};
  std::string error;
  EXPECT_FALSE(plat::httpDownload(server.base() + "/bytes/17017", "Veyra-Launcher/test", plat::pathToUtf8(file),
                                  done, total, stop, error, MiB));
  EXPECT_FALSE(error.empty());
  for (const std::string& line : requestLog(server)) EXPECT_EQ(line.find("/bytes/17017"), std::string::npos);
}

// A stop ends a download at once, whether bytes are flowing or the server has
// gone quiet mid-answer: the player's Stop, or the window's close, must not
// wait out the receive time-out.
TEST(Http, StopDuringDownloadLeavesNoFile) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  const plat::HttpLimits patient = {.receiveTimeoutMs = 600000};  // a stop that fails shows as a time-out
  // The two routes cover the two situations in the comment above, each with a file of its own
  // name.
  for (const char* route : {"/drip/400/20", "/stall-body/400"}) {
    SCOPED_TRACE(route);
    fs::path file = fs::temp_directory_path() / (scratchName("veyra-http-stop") + ".bin");
    std::atomic<uint64_t> done{0}, total{0};
    std::atomic<bool> stop{false};
    std::string error;
    bool ok = true;
    std::atomic<bool> ended{false};
    // The download runs on its own thread so this one can raise the stop; ended tells the wait
    // below that the call returned, and ok starts true so EXPECT_FALSE(ok) passes only if the
    // download itself reported failure.
    std::thread t([&] {
      ok = plat::httpDownload(server.base() + route, "Veyra-Launcher/test", plat::pathToUtf8(file), done, total, stop,
                              error, MiB, patient);
      ended.store(true);
    });
    double until = plat::nowSeconds() + 20;
    while (done.load() < 10 && plat::nowSeconds() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(total.load(), 400u);
    stop.store(true);
    // A guard against a hang, not a measure: a working stop ends in a moment.
    until = plat::nowSeconds() + 60;
    while (!ended.load() && plat::nowSeconds() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended.load()) << "the stop was not heard";
    t.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "stopped");
    EXPECT_FALSE(fs::exists(file));
  }
}

// A transfer that breaks off mid-answer is taken up where it stopped, with the
// bytes already kept counted as done; never reported whole when it is not.
TEST(Http, CutDownloadGoesOnFromTheCut) {
  // The asset is 3 MiB from a generator seeded with 7, so every run serves the same content,
  // written under a per-process name into the server's assets folder.
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  const std::string name = scratchName("veyra-cut") + ".zip";
  std::string data(3 * MiB, '\0');
  std::mt19937 bytes(7);
  for (char& ch : data) ch = char(bytes());
  {
    std::ofstream out(plat::pathFromUtf8(testServerAssetsDir() + "/" + name), std::ios::binary);
    out.write(data.data(), std::streamsize(data.size()));
  }
  fs::path file = fs::temp_directory_path() / (scratchName("veyra-http-cut") + ".zip");
  // Clears any partial file a resumable download could pick up, so this run starts from nothing.
  plat::removePartialDownload(plat::pathToUtf8(file));
  std::atomic<uint64_t> done{0}, total{0};
  std::atomic<bool> stop{false};
  std::string error;
  // The 4 MiB limit leaves room above the 3 MiB file, so only the cut and the resume are under
  // test.
  const bool ok = plat::httpDownloadResumable(server.base() + "/cutdownload/v1/" + name, "Veyra-Launcher/test",
                                              plat::pathToUtf8(file), done, total, stop, error, 4 * MiB);
  EXPECT_TRUE(ok) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comparing the whole content catches a resume that restarts, repeats or skips bytes; on a
  // mismatch only the sizes are printed.
  EXPECT_TRUE(got == data) << "got " << got.size() << " bytes of " << data.size();
  int answers = 0;
  for (const std::string& line : requestLog(server))
    if (line.find(" sent ") != std::string::npos && line.find(name) != std::string::npos) ++answers;
  EXPECT_EQ(answers, 2) << "one cut, one resumed";
  // The stream is closed before the file is removed, so the removal is not blocked on systems that
  // refuse to delete open files.
  in.close();
  fs::remove(file);
  fs::remove(plat::pathFromUtf8(testServerAssetsDir() + "/" + name));
}

}  // namespace
