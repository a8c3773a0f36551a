// The game in Steam's library: the binary shortcuts file read and edited
// without disturbing anyone else's shortcuts, damaged files refused, the
// accounts found, Steam told apart when it runs, and the pictures drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "plat/layout.h"
#include "plat/process.h"
#include "plat/steam.h"
#include "steam/artwork.h"
#include "steam/binary_vdf.h"
#include "steam/steam_library.h"
#include "test_files.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Used only as text inside the shortcut. No file has to exist at this path.
const std::string kExe = "C:\\Games\\Morvane\\veyra-launcher.exe";
#else
const std::string kExe = "/home/deck/Games/Morvane/veyra-launcher";
#endif

// Builds another program's shortcut with a negative appid, a nested tags map and one hand-made
// node that the helpers do not produce. It stands for entries the edits must pass through
// untouched.
VdfNode otherShortcut(const std::string& key, const std::string& name) {
  VdfNode tags = vdfMap("tags", {vdfString("0", "favorite")});
  VdfNode n = vdfMap(key, {vdfInt32("appid", -1234567), vdfString("AppName", name),
                           vdfString("Exe", "\"/usr/bin/" + name + "\""), vdfString("StartDir", "\"/usr/bin/\""),
                           vdfInt32("LastPlayTime", 1700000000), tags});
  // A 64-bit value, as some tools add: kept as it is.
  VdfNode wide;
  wide.type = 0x07;
  wide.key = "Extra";
  wide.text = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  n.children.push_back(wide);
  return n;
}

// Wraps the shortcuts under one top-level "shortcuts" map, the shape the file has.
std::string fileWith(const std::vector<VdfNode>& shortcuts) { return writeVdf({vdfMap("shortcuts", shortcuts)}); }

// at() throws if the parse produced no top-level node.
const VdfNode& shortcutsOf(const std::vector<VdfNode>& top) { return top.at(0); }

TEST(SteamVdf, DamagedFilesAreRefused) {
  const std::string good = fileWith({otherShortcut("0", "retroarch")});
  std::vector<VdfNode> nodes;
  std::string error;
  ASSERT_TRUE(parseVdf(good, nodes, error)) << error;
  std::string deep;
  // Three bytes repeated 40 times; the parser is expected to refuse this as too deep.
  for (int i = 0; i < 40; i++) deep += std::string("\0k\0", 3);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut in a key", good.substr(0, 5)},
      {"cut in a value", good.substr(0, good.find("retroarch") + 3)},
      {"cut before the end", good.substr(0, good.size() - 1)},
      {"bytes after the end", good + "x"},
      {"unknown type", std::string("\x00shortcuts\x00\x09k\x00\x08\x08", 14)},
      {"too deep", deep},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parseVdf(c.bytes, nodes, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // Through the edits too: nothing comes out of a damaged file.
  const SteamShortcut ours = launcherShortcut(kExe, "/grid");
  std::string out;
  bool added = true;
  EXPECT_FALSE(addShortcut(good.substr(0, good.size() - 1), ours, out, added, error));
  EXPECT_FALSE(addShortcut(writeVdf({vdfString("shortcuts", "x")}), ours, out, added, error));
  std::vector<uint32_t> ids;
  EXPECT_FALSE(removeShortcut(good + "x", kExe, out, ids, error));
}

// The others' bytes stay exactly as they were; adding twice gives one
// shortcut; removing gives back the very file it started from.
TEST(SteamVdf, AddAndRemoveKeepTheOthers) {
  const std::string before = fileWith({otherShortcut("0", "retroarch"), otherShortcut("1", "firefox")});
  const SteamShortcut ours = launcherShortcut(kExe, "/grid");
  std::string once, twice, removed, error;
  bool added = false;
  ASSERT_TRUE(addShortcut(before, ours, once, added, error)) << error;
  EXPECT_TRUE(added);
  std::vector<VdfNode> top, old;
  ASSERT_TRUE(parseVdf(once, top, error)) << error;
  ASSERT_TRUE(parseVdf(before, old, error));
  const VdfNode& list = shortcutsOf(top);
  ASSERT_EQ(list.children.size(), 3u);
  for (size_t i = 0; i < 2; i++) {
    const VdfNode& o = shortcutsOf(old).children[i];
    // begin and end are byte offsets of a node in the text it was parsed from. Comparing raw
    // slices shows that the other shortcuts, including their odd node, keep their exact bytes.
    EXPECT_EQ(once.substr(list.children[i].begin, list.children[i].end - list.children[i].begin),
              before.substr(o.begin, o.end - o.begin));
  }
  const VdfNode& mine = list.children[2];
  // The new shortcut takes the next number after the existing keys 0 and 1.
  EXPECT_EQ(mine.key, "2");
  EXPECT_EQ(vdfFind(mine, "AppName")->text, "Emberfall");
  EXPECT_EQ(vdfFind(mine, "Exe")->text, "\"" + kExe + "\"");
  EXPECT_EQ(uint32_t(vdfFind(mine, "appid")->number), ours.appId);
  // The launcher's appid has its top bit set.
  EXPECT_TRUE(ours.appId & 0x80000000u);

  ASSERT_TRUE(addShortcut(once, ours, twice, added, error));
  EXPECT_FALSE(added);
  // Adding again reports added as false and returns the input byte for byte.
  EXPECT_EQ(twice, once);

  std::vector<uint32_t> ids;
  ASSERT_TRUE(removeShortcut(once, kExe, removed, ids, error)) << error;
  // ids lists the app ids of the shortcuts removed.
  EXPECT_EQ(ids, std::vector<uint32_t>{ours.appId});
  EXPECT_EQ(removed, before);
}

TEST(SteamVdf, RemovingFromTheMiddleRenumbersTheRest) {
  const SteamShortcut ours = launcherShortcut(kExe, "/grid");
  std::string withOurs, error;
  bool added = false;
  ASSERT_TRUE(addShortcut(fileWith({otherShortcut("0", "retroarch")}), ours, withOurs, added, error));
  // Another shortcut added after ours by Steam.
  std::vector<VdfNode> top;
  ASSERT_TRUE(parseVdf(withOurs, top, error));
  // Steam appends entry "2" after ours, which is "1".
  top[0].children.push_back(otherShortcut("2", "firefox"));
  const std::string file = writeVdf(top);
  std::string out;
  std::vector<uint32_t> ids;
  ASSERT_TRUE(removeShortcut(file, kExe, out, ids, error)) << error;
  // Worked: the keys were 0, ours as 1, then firefox as 2. After removal firefox is renumbered to
  // 1, and the bytes match a file built fresh with 0 and 1.
  EXPECT_EQ(out, fileWith({otherShortcut("0", "retroarch"), otherShortcut("1", "firefox")}));
  // Someone else's shortcut to another program is never taken.
  ASSERT_TRUE(removeShortcut(out, "/usr/bin/retroarch-other", out, ids, error));
  // A different exe path matches nothing, so nothing is removed and ids stays empty.
  EXPECT_TRUE(ids.empty());
}

// Makes Steam discovery find a temp Steam folder with one account config folder. On Windows this
// goes through the registry's SteamPath value, elsewhere through a temp HOME holding links. The
// previous value is put back afterwards.
struct SteamHome : ::testing::Test {
  TempDir temp;
  fs::path steam = temp.path / "Steam";
  fs::path config = steam / "userdata" / "4711" / "config";
#ifdef _WIN32
  std::wstring savedPath;
  bool hadPath = false;
  void SetUp() override {
    fs::create_directories(config);
    wchar_t value[1024] = L"";
    // The size is given in bytes, leaving room for the terminating null.
    DWORD size = sizeof value - sizeof(wchar_t);
    hadPath = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, value,
                           &size) == ERROR_SUCCESS;
    // If the read failed, value stays empty. It is put back only when hadPath is true.
    savedPath = value;
    setPath(steam.generic_wstring());  // Steam writes it with forward slashes
  }
  void TearDown() override {
    if (hadPath) setPath(savedPath);
    else RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath");
  }
  static void setPath(const std::wstring& path) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", REG_SZ, path.c_str(),
                    DWORD((path.size() + 1) * sizeof(wchar_t)));
  }
#else
  std::string savedHome, savedData;
  void SetUp() override {
    fs::create_directories(config);
    savedHome = plat::getEnv("HOME");
    savedData = plat::getEnv("XDG_DATA_HOME");
    // ~/.steam/steam is a link to the real folder, as Steam's installer makes it.
    fs::create_directories(temp.path / "home" / ".steam");
    fs::create_directories(temp.path / "home" / ".local" / "share");
    fs::create_directory_symlink(steam, temp.path / "home" / ".steam" / "steam");
    // Both links lead to the same folder, so discovery must report it only once.
    fs::create_directory_symlink(steam, temp.path / "home" / ".local" / "share" / "Steam");
    plat::setEnv("HOME", temp / "home");
    // With XDG_DATA_HOME empty, the XDG rules fall back to ~/.local/share.
    plat::setEnv("XDG_DATA_HOME", "");
  }
  void TearDown() override {
    plat::setEnv("HOME", savedHome);
    plat::setEnv("XDG_DATA_HOME", savedData);
  }
#endif
  std::string shortcuts() const { return readFile(config / "shortcuts.vdf"); }
};

TEST_F(SteamHome, FoundOnceWithItsAccounts) {
  // Neither userdata/0 nor a folder with a non-numeric name counts as an account.
  fs::create_directories(steam / "userdata" / "0" / "config");
  fs::create_directories(steam / "userdata" / "anonymous");
  const std::vector<std::string> folders = plat::steamFolders();
  ASSERT_EQ(folders.size(), 1u);
  std::string resolved;
  // Folders are reported in resolved form, so the comparison is against the resolved path.
  ASSERT_TRUE(plat::resolvedPath(plat::pathToUtf8(steam), resolved));
  EXPECT_EQ(folders[0], resolved);
  const std::vector<SteamAccount> accounts = steamAccounts(folders);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].id, "4711");
}

TEST_F(SteamHome, AddedWithItsPicturesAndTakenOutAgain) {
  App app;
  app.launcherExe = kExe;
  const std::string before = fileWith({otherShortcut("0", "retroarch")});
  writeFile(config / "shortcuts.vdf", before);
  SteamOutcome o = addToSteam(app);
  ASSERT_EQ(o.kind, SteamOutcomeKind::Added) << o.file << ": " << o.detail;
  EXPECT_EQ(o.accounts, 1);
  // The .bak file holds the file as it was before the edit.
  EXPECT_EQ(readFile(config / "shortcuts.vdf.bak"), before);
  // The grid folder is left empty here. The test relies on the app id not depending on it.
  const uint32_t id = launcherShortcut(kExe, "").appId;
  for (const SteamPicture& p : kSteamPictures) {
    const std::string png = readFile(config / "grid" / (std::to_string(id) + p.suffix));
    ASSERT_GE(png.size(), 24u) << p.suffix;
    // Reads a big-endian 32-bit value. In a PNG, width and height sit at bytes 16 and 20, inside
    // the IHDR chunk that follows the 8-byte signature.
    const auto be32 = [&](size_t at) {
      return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
             uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    EXPECT_EQ(be32(16), uint32_t(p.width)) << p.suffix;
    EXPECT_EQ(be32(20), uint32_t(p.height)) << p.suffix;
  }
  EXPECT_EQ(addToSteam(app).kind, SteamOutcomeKind::AlreadyThere);

  o = removeFromSteam(app);
  EXPECT_EQ(o.kind, SteamOutcomeKind::Removed);
  EXPECT_EQ(shortcuts(), before);
  EXPECT_FALSE(fs::exists(config / "grid" / (std::to_string(id) + "p.png")));
  EXPECT_EQ(removeFromSteam(app).kind, SteamOutcomeKind::NotThere);
}

TEST_F(SteamHome, ADamagedFileIsLeftAlone) {
  App app;
  app.launcherExe = kExe;
  // Only the first 40 bytes of a sound file, so it cannot parse.
  const std::string damaged = fileWith({otherShortcut("0", "retroarch")}).substr(0, 40);
  writeFile(config / "shortcuts.vdf", damaged);
  // A second account whose file is sound: it is not written either.
  const fs::path second = steam / "userdata" / "815" / "config";
  fs::create_directories(second);
  // Every account's file is checked before any is written. One damaged file stops the whole add,
  // so the sound second account gets no file and no backup is made.
  EXPECT_EQ(addToSteam(app).kind, SteamOutcomeKind::Damaged);
  EXPECT_EQ(shortcuts(), damaged);
  EXPECT_FALSE(fs::exists(second / "shortcuts.vdf"));
  EXPECT_FALSE(fs::exists(config / "shortcuts.vdf.bak"));
  EXPECT_EQ(removeFromSteam(app).kind, SteamOutcomeKind::Damaged);
}

// A program called steam stands in for the client: while it runs nothing
// is written, since Steam would write its own copy back when it exits.
TEST_F(SteamHome, RefusedWhileSteamRuns) {
  ASSERT_FALSE(plat::steamRunning()) << "a Steam client runs on this machine";
#ifdef _WIN32
  const fs::path standin = temp.path / "steam.exe";
#else
  const fs::path standin = temp.path / "steam";
#endif
  // The helper program is copied under Steam's executable name, so steamRunning sees it as the
  // client.
  fs::copy_file(plat::pathFromUtf8(standinPath("veyra_child")), standin);
  plat::ChildProcess steamClient;
  std::string error;
  ASSERT_TRUE(plat::startProcess(steamClient, plat::pathToUtf8(standin), {"--sleep", "60"}, temp.str(), true, error))
      << error;
  ASSERT_TRUE(waitUntil([] { return plat::steamRunning(); }, 20));
  App app;
  app.launcherExe = kExe;
  SteamOutcome o = addToSteam(app);
  EXPECT_EQ(o.kind, SteamOutcomeKind::SteamRunning);
  // The outcome is also stored in app.steam.last.
  EXPECT_EQ(app.steam.last.kind, SteamOutcomeKind::SteamRunning);
  EXPECT_FALSE(fs::exists(config / "shortcuts.vdf"));
  EXPECT_EQ(removeFromSteam(app).kind, SteamOutcomeKind::SteamRunning);
  plat::stopProcess(steamClient);
  ASSERT_TRUE(waitUntil([&] { return !plat::isRunning(steamClient); }, 20));
  EXPECT_TRUE(waitUntil([] { return !plat::steamRunning(); }, 20));
  EXPECT_EQ(addToSteam(app).kind, SteamOutcomeKind::Added);
}

// With no account folders at all, the outcome is NoAccount.
TEST(SteamLibrary, NoAccountSaysSo) { EXPECT_EQ(addToSteamAccounts({}, kExe).kind, SteamOutcomeKind::NoAccount); }

}  // namespace
