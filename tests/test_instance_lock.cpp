// One launcher per release folder: the lock against other processes (the
// stand-in child takes it), a holder that is killed, and children of a holder,
// which must not keep it once the holder is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/single_instance.h"
#include "plat/instance_lock.h"
#include "plat/process.h"
#include "test_files.h"
#include "test_support.h"

namespace {

const std::string childExe = standinPath("veyra_child");

// The child's first line that answers its --lock; empty on a time-out.
std::string lockAnswer(plat::ChildProcess& c) {
  std::string answer;
  waitUntil(
      [&] {
        for (const std::string& l : plat::takeLines(c))
          if (answer.empty() && (l == "locked" || l == "busy" || l.rfind("lock failed", 0) == 0)) answer = l;
        return !answer.empty();
      },
      20);
  return answer;
}

// What a new process finds: "locked" or "busy" (it ends at once, freeing it).
std::string probe(const std::string& dir) {
  plat::ChildProcess c;
  std::string error;
  if (!plat::startProcess(c, childExe, {"--lock", dir}, "", true, error)) return error;
  std::string answer = lockAnswer(c);
  waitUntil([&] { return !plat::isRunning(c); }, 20);
  return answer;
}

struct LockFolder {
  std::filesystem::path path;
  explicit LockFolder(const char* name)
      : path(std::filesystem::temp_directory_path() /
             ("veyra-lock-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name)) {
    std::filesystem::create_directories(path);
  }
  ~LockFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string utf8() const { return plat::pathToUtf8(path); }
};

TEST(InstanceLock, OneHolderPerFolder) {
  LockFolder dir("one"), other("other");
  plat::ChildProcess holder;
  std::string error;
  ASSERT_TRUE(plat::startProcess(holder, childExe, {"--lock", dir.utf8(), "--sleep", "60"}, "", true, error)) << error;
  ASSERT_EQ(lockAnswer(holder), "locked");

  EXPECT_EQ(probe(dir.utf8()), "busy");
  EXPECT_EQ(probe(dir.utf8() + "/"), "busy") << "another spelling of the same folder";
  EXPECT_EQ(probe(other.utf8()), "locked") << "another release folder is free";
  plat::InstanceLock mine;
  bool busy = false;
  EXPECT_FALSE(plat::tryInstanceLock(dir.utf8(), mine, busy, error));
  EXPECT_TRUE(busy) << error;

  // Killed, not closed: the system must drop the lock with the process.
  plat::stopProcess(holder);
  ASSERT_TRUE(waitUntil([&] { return !plat::isRunning(holder); }, 20));
  EXPECT_EQ(probe(dir.utf8()), "locked") << "a killed holder left the lock behind";
  ASSERT_TRUE(plat::tryInstanceLock(dir.utf8(), mine, busy, error)) << error;
  EXPECT_EQ(probe(dir.utf8()), "busy");
  plat::releaseInstanceLock(mine);
  EXPECT_EQ(probe(dir.utf8()), "locked");
  plat::releaseInstanceLock(mine);  // a second release does nothing
}

// A launcher starts builds, games and the next launcher: none of them may
// hold its lock after it has gone.
TEST(InstanceLock, ChildrenDoNotInheritIt) {
  LockFolder dir("children");
  plat::ChildProcess holder;
  std::string error;
  ASSERT_TRUE(plat::startProcess(holder, childExe, {"--lock", dir.utf8(), "--plain", "--sleep", "20"}, "", true, error))
      << error;
  uint32_t copy = 0;
  std::string answer;
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const std::string& l : plat::takeLines(holder)) {
          if (answer.empty()) answer = l;
          if (l.rfind("started ", 0) == 0) copy = uint32_t(std::stoul(l.substr(8)));
        }
        return copy != 0;
      },
      20));
  EXPECT_EQ(answer, "locked");
  ASSERT_TRUE(waitUntil([&] { return !plat::isRunning(holder); }, 20));
  EXPECT_TRUE(pidAlive(copy));
  EXPECT_EQ(probe(dir.utf8()), "locked") << "the holder's child kept the lock";
  killPid(copy);
}

}  // namespace

// The knock a second window leaves: taken only by a window of the release
// folder it names, and not left behind when nobody answers.
TEST(InstanceKnock, TakenOnlyForItsReleaseFolder) {
  TempDir user;
  const std::string ours = "/games/Morvane-0.1.6", other = "/games/Morvane-0.1.7";
  EXPECT_FALSE(takeKnock(user.str(), ours)) << "no knock yet";
  EXPECT_FALSE(knockOnFirstWindow(user.str(), ours, 0.2)) << "nobody answers";
  EXPECT_FALSE(takeKnock(user.str(), ours)) << "an unanswered knock is taken back";

  bool takenByOther = true, takenByOurs = false;
  std::thread answer([&] {
    waitUntil([&] { return plat::pathExists(user / "bring-forward.txt"); }, 10);
    takenByOther = takeKnock(user.str(), other);
    takenByOurs = takeKnock(user.str(), ours);
  });
  EXPECT_TRUE(knockOnFirstWindow(user.str(), ours, 10));
  answer.join();
  EXPECT_FALSE(takenByOther);
  EXPECT_TRUE(takenByOurs);
}
