// The soak script's counts file: rewritten when the counts move, left alone
// while they stand still, and written a last time as the program ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testing/TestFolder.h"
#include "platform/ui/CountsFile.h"
#include "platform/testing/Wait.h"

namespace {

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What tells one write of the file from another: a rewrite replaces the file
// (a new inode, which may reuse a freed number) written at a later moment.
std::string Identity(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_ino) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

using platform::testing::WaitFor;

TEST(CountsFile, RewrittenWhenTheCountsMoveAndLeftAloneWhileTheyStandStill) {
  platform::testing::TestFolder folder("counts");
  const auto path = folder / "counts.txt";
  ::setenv("COUNTSTEST_COUNTS", path.c_str(), 1);
  std::atomic<int> shown{1};
  std::atomic<int> asked{0};
  {
    platform::ui::CountsFile counts("COUNTSTEST", [&] {
      ++asked;
      return "shown " + std::to_string(shown.load()) + "\n";
    });
    EXPECT_EQ(Read(path), "shown 1\n");  // written at once

    // Counts standing still: looked at, the file not replaced.
    const std::string first = Identity(path);
    const int before = asked.load();
    ASSERT_TRUE(WaitFor([&] { return asked.load() >= before + 2; }));
    EXPECT_EQ(Identity(path), first);
    EXPECT_EQ(Read(path), "shown 1\n");

    shown = 2;
    EXPECT_TRUE(WaitFor([&] { return Read(path) == "shown 2\n"; }));
    shown = 3;
  }
  // The last word, written as the hook ends.
  EXPECT_EQ(Read(path), "shown 3\n");
  ::unsetenv("COUNTSTEST_COUNTS");
}

}  // namespace
