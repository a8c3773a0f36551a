// The headless commands' pure parts: the JSON string escaper (output must
// always parse, whatever bytes a path holds), the video size and the usage rules.
#include <gtest/gtest.h>

#include "app/headless.h"
#include "app/json_line.h"
#include "app/options.h"

TEST(Headless, JsonStrings) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\"\""},
      {"C:\\Games\\\"Veyra\"", "\"C:\\\\Games\\\\\\\"Veyra\\\"\""},
      {"a\nb\tc\r\x01\x7f", "\"a\\nb\\tc\\r\\u0001\\u007f\""},
      {"Préparé en 5:07 · ✓ 😀", "\"Préparé en 5:07 · ✓ 😀\""},
      {"bad \xff end", "\"bad \xEF\xBF\xBD end\""},           // not UTF-8 at all
      {"cut \xC3", "\"cut \xEF\xBF\xBD\""},                    // sequence cut off at the end
      {"over \xC0\xAF", "\"over \xEF\xBF\xBD\xEF\xBF\xBD\""},  // overlong "/"
      {"sur \xED\xA0\x80", "\"sur \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a UTF-16 surrogate
  };
  // The input is streamed with a failure so the case that broke is named.
  for (const Case& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

TEST(Headless, VideoSize) {
  int w = 0, h = 0;
  EXPECT_TRUE(parseVideoSize("1280x720", w, h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // 160x120 is the smallest size accepted, since one less in either part fails. The separator must
  // be a lowercase x with no spaces, each side a plain unsigned number with nothing after it, and
  // an oversized width is refused.
  EXPECT_TRUE(parseVideoSize("160x120", w, h));
  for (const char* bad : {"159x120", "160x119", "1280 x 720", "1280x", "x720", "1280X720", "-1280x720", "1280x720p",
                          "999999x720", ""})
    EXPECT_FALSE(parseVideoSize(bad, w, h)) << bad;
}

TEST(Headless, Usage) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"--status"}, true},
      {{"--prepare", "--disc", "a.iso", "--json"}, true},
      {{"--play", "--video-mode", "borderless", "--video-size", "800x600"}, true},
      {{"--verify", "a.iso", "--unknown-token"}, true},
      {{"--verify"}, false},            // no image
      {{"--json"}, false},              // no command
      {{"--status", "--play"}, false},  // two commands
      {{"--install-desktop-entry", "--json"}, true},
      {{"--install-desktop-entry", "--status"}, false},
      {{"--check-files", "--json"}, true},
      {{"--check-files", "--rollback"}, false},
      {{"--disc", "a.iso", "--status"}, false},  // --disc without --prepare
      {{"--prepare", "--disc"}, false},          // --disc without an image
      {{"--status", "--video-mode", "windowed"}, false},
      {{"--play", "--video-mode", "Fullscreen"}, false},
      {{"--play", "--video-size", "big"}, false},
  };
  // Every case, valid or not, must still count as headless; only headlessUsageError decides,
  // returning an empty string exactly when the arguments form a usable command. Unknown tokens are
  // tolerated, but a missing image, no command, two commands, --disc outside --prepare, video
  // options outside --play and a mode spelled with a capital are refused.
  for (const Case& c : cases) {
    Options o = parseOptions(c.args);
    EXPECT_TRUE(o.headlessMode());
    EXPECT_EQ(headlessUsageError(o).empty(), c.ok) << c.args[0] << " " << c.args.size();
  }
  // Options that name no headless command leave headlessMode false.
  EXPECT_FALSE(parseOptions({"--release", "x", "--selftest", "a.iso"}).headlessMode());
}

// The JSON lines keep their exact bytes: scripts compare them.
TEST(Headless, JsonLineFields) {
  // Keys appear in call order; fieldOrNull writes null for an empty string, a plain double comes
  // out with one decimal (75.26 as 75.3), and a third argument sets the decimals (1/3 with 2 as
  // 0.33).
  const std::string line = JsonLine()
                               .field("event", "status")
                               .field("text", std::string("a \"b\""))
                               .fieldOrNull("empty", "")
                               .fieldOrNull("full", "x")
                               .field("yes", true)
                               .field("count", 3)
                               .field("big", 5000000000LL)
                               .field("seconds", 75.26)
                               .field("elapsed", 1.0 / 3, 2)
                               .null("none")
                               .field("list", std::vector<std::string>{"a", "é"})
                               .field("nothing", std::vector<std::string>{})
                               .field("objects", std::vector<JsonLine>{JsonLine().field("id", "a"), JsonLine()})
                               .text();
  EXPECT_EQ(line,
            "{\"event\":\"status\",\"text\":\"a \\\"b\\\"\",\"empty\":null,\"full\":\"x\",\"yes\":true,\"count\":3,"
            "\"big\":5000000000,\"seconds\":75.3,\"elapsed\":0.33,\"none\":null,\"list\":[\"a\",\"é\"],"
            "\"nothing\":[],\"objects\":[{\"id\":\"a\"},{}]}\n");
  // An empty builder still yields a valid object, and each line ends in a newline, which the
  // nested objects in the list above do not carry.
  EXPECT_EQ(JsonLine().text(), "{}\n");
}
