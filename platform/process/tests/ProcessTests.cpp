/*
 * Tests message boxes, process priority, beeps, window titles and started programs. Boxes and
 * beeps are caught by handlers or a recorder, so answers and tones can be compared. The title
 * tests work on real lock files in a folder of their own, and some start a peer program that
 * registers or looks up a title and reports through its exit code. Handlers that refer to local
 * variables are removed before their test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/process/Beep.h"
#include "platform/process/MessageBox.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Priority.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/Wait.h"

namespace pp = platform::process;
using namespace std::chrono_literals;

namespace {

// A fresh folder, deleted with its contents when the object goes. The process number keeps test
// programs running side by side apart, and the counter separates folders within one process.
class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("process-tests-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Each test gets its own registry folder, which started programs inherit.
class WindowTitles : public ::testing::Test {
 protected:
  // Only the path is set here; the folder itself is made when a title is first used.
  void SetUp() override { ::setenv("NERIVADE_WINDOW_REGISTRY", (folder_.Path() / "registry").c_str(), 1); }
  void TearDown() override { platform::testing::UseProcessWindowRegistry(); }
  TempFolder folder_;
};

}  // namespace

// Runs each set of flags through the button list, the default answer and a real call. With
// MB_YESNO and MB_DEFBUTTON2 the buttons are Yes and No, so the second, IDNO, is expected from
// both the default and the call.
TEST(MessageBoxes, AnswersFollowTheButtonSetAndItsDefault) {
  struct Case {
    unsigned flags;
    std::vector<int> buttons;
    int answer;
  };
  const Case cases[] = {
      {pp::MB_OK | pp::MB_ICONSTOP, {pp::IDOK}, pp::IDOK},
      {pp::MB_OKCANCEL, {pp::IDOK, pp::IDCANCEL}, pp::IDOK},
      {pp::MB_YESNO | pp::MB_ICONQUESTION | pp::MB_DEFBUTTON2, {pp::IDYES, pp::IDNO}, pp::IDNO},
      {pp::MB_YESNOCANCEL | pp::MB_DEFBUTTON3, {pp::IDYES, pp::IDNO, pp::IDCANCEL}, pp::IDCANCEL},
      {pp::MB_RETRYCANCEL, {pp::IDRETRY, pp::IDCANCEL}, pp::IDRETRY},
      {pp::MB_ABORTRETRYIGNORE | pp::MB_DEFBUTTON2, {pp::IDABORT, pp::IDRETRY, pp::IDIGNORE}, pp::IDRETRY},
      {pp::MB_OK | pp::MB_DEFBUTTON3, {pp::IDOK}, pp::IDOK},  // no third button: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pp::MessageBoxButtons(c.flags), c.buttons) << c.flags;
    EXPECT_EQ(pp::DefaultMessageBoxAnswer(c.flags), c.answer) << c.flags;
    // Without any handler the box goes to standard error and is answered at once.
    EXPECT_EQ(pp::MessageBox("text", "caption", c.flags), c.answer) << c.flags;
  }
}

// Nests a recorder inside an outer handler, so the test can tell which of the two answered each
// box.
TEST(MessageBoxes, RecorderAnswersFromItsScriptOnAnyThreadAndRestoresTheHandlerBefore) {
  std::vector<pp::MessageBoxRequest> outer;
  // Answers IDCANCEL, which an MB_OK box has no button for, so that value later proves this
  // handler gave the answer.
  pp::SetMessageBoxHandler([&](const pp::MessageBoxRequest& box) {
    outer.push_back(box);
    return pp::IDCANCEL;
  });
  {
    pp::MessageBoxRecorder boxes;
    // One scripted answer for the worker's first box; the later boxes find the script empty.
    boxes.Answer(pp::IDNO);
    std::atomic<int> workerAnswer{0};
    std::thread worker([&] {
      workerAnswer = pp::MessageBox("Create it?", "Folder not found", pp::MB_YESNO | pp::MB_ICONQUESTION);
      // The exit code is recorded and the process goes on, otherwise the checks below would never
      // run.
      pp::MessageBoxThenExit("Memory Allocation Error", "Out of Memory", pp::MB_OK | pp::MB_ICONSTOP, -888);
    });
    // Both boxes come from the worker, so their order in the list is fixed: the question first,
    // then the error.
    ASSERT_TRUE(boxes.WaitForBoxes(2, platform::testing::kEventBound));
    worker.join();
    EXPECT_EQ(workerAnswer, pp::IDNO);
    const auto seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Create it?");
    EXPECT_EQ(seen[0].caption, "Folder not found");
    EXPECT_EQ(seen[1].caption, "Out of Memory");
    EXPECT_EQ(seen[1].flags, pp::MB_OK | pp::MB_ICONSTOP);
    EXPECT_EQ(boxes.ExitCodes(), std::vector<int>{-888});
    // Script used up: the default button answers.
    EXPECT_EQ(pp::MessageBox("again", "c", pp::MB_YESNO | pp::MB_DEFBUTTON2), pp::IDNO);
  }
  EXPECT_EQ(pp::MessageBox("after", "c", pp::MB_OK), pp::IDCANCEL);
  // Exactly one box: none of those shown while the recorder lived reached the outer handler.
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].text, "after");
  // The handler refers to outer, which ends with this test.
  pp::SetMessageBoxHandler(nullptr);
}

TEST(Priority, HighIsTenBelowTheStartAndNormalGoesBack) {
  using platform::process::ProcessPriority;
  const int normal = platform::process::NiceValueOf(ProcessPriority::Normal);
  // Nice values stop at -20: a normal of 0 gives -10, but a normal of -15 gives -20 and not -25.
  EXPECT_EQ(platform::process::NiceValueOf(ProcessPriority::High), std::max(normal - 10, -20));
  // Kept for the case where raising is refused, when the value must not have moved.
  const int before = platform::process::CurrentNiceValue();
  // Raising needs a privilege the machine may not give; either way the
  // threads keep a value the call accounts for.
  const bool high = platform::process::SetProcessPriority(ProcessPriority::High);
  EXPECT_EQ(platform::process::CurrentNiceValue(), high ? platform::process::NiceValueOf(ProcessPriority::High) : before);
  // Going back down is always allowed.
  EXPECT_TRUE(platform::process::SetProcessPriority(ProcessPriority::Normal));
  EXPECT_EQ(platform::process::CurrentNiceValue(), normal);
}

TEST(Beeps, HandlerReceivesToneAndDuration) {
  std::vector<std::pair<int, int>> tones;
  // Stores each call in order, so the comparison below checks the sequence as well as the values.
  pp::SetBeepHandler([&](int hz, int ms) { tones.emplace_back(hz, ms); });
  pp::Beep(253, 400);
  pp::Beep(1000, 400);
  pp::SetBeepHandler(nullptr);
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{253, 400}, {1000, 400}}));
}

// A second instance is told and refused; once the first ends, one starts again.
TEST_F(WindowTitles, OnlyOneInstanceOfAProgram) {
  pp::MessageBoxRecorder boxes;
  pp::WindowTitleRegistry::Entry first;
  ASSERT_TRUE(pp::WindowTitleRegistry::ClaimOnlyInstance("Vantu", first));
  EXPECT_TRUE(first.IsHeld());
  EXPECT_TRUE(boxes.Boxes().empty());
  pp::WindowTitleRegistry::Entry second;
  // One process can play both instances because flock locks belong to each separate open of the
  // file, not to the process. The second open therefore conflicts with the first.
  EXPECT_FALSE(pp::WindowTitleRegistry::ClaimOnlyInstance("Vantu", second));
  EXPECT_FALSE(second.IsHeld());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Vantu Is Already Running");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Vantu");
  pp::WindowTitleRegistry::Entry other;
  // Another program name leads to another file, so the claim still held on the first does not
  // matter.
  EXPECT_TRUE(pp::WindowTitleRegistry::ClaimOnlyInstance("contactbook", other));
  // The file stays in the folder; only its lock goes, and that is enough for the next claim to
  // succeed.
  first.Release();
  EXPECT_TRUE(pp::WindowTitleRegistry::ClaimOnlyInstance("Vantu", second));
  EXPECT_TRUE(second.IsHeld());
}

// The registered title ends in a blank on purpose, so the near misses differ from it by one blank
// or by case alone. The empty title is looked up as well and must simply not be found.
TEST_F(WindowTitles, LookupIsExactAndEndsWithTheRegistration) {
  pp::WindowTitleRegistry::Entry entry = pp::WindowTitleRegistry::Register("Nerivade Contact Book ");
  ASSERT_TRUE(entry.IsHeld());
  struct Case {
    const char* title;
    bool found;
  };
  const Case cases[] = {
      {"Nerivade Contact Book ", true},
      {"Nerivade Contact Book", false},   // trailing blank counts
      {"nerivade contact book ", false},  // so does case
      {"Nerivade Contact Book  ", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pp::WindowTitleRegistry::IsRegistered(c.title), c.found) << c.title;

  // Titles with characters that file names cannot carry still match exactly.
  pp::WindowTitleRegistry::Entry odd = pp::WindowTitleRegistry::Register("a/b\\c:%20.*");
  ASSERT_TRUE(odd.IsHeld());
  EXPECT_TRUE(pp::WindowTitleRegistry::IsRegistered("a/b\\c:%20.*"));
  // The registered title holds the characters %20, stored as %2520, while the blank here is stored
  // as %20. The two must not be confused.
  EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("a/b\\c: .*"));

  entry.Release();
  EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("Nerivade Contact Book "));
}

// Checks both directions across a process border. The peer finds the same registry because it
// inherits the environment variable set in SetUp.
TEST_F(WindowTitles, AnotherProcessSeesTheTitleUntilThatProcessEnds) {
  const std::string title = "NerivadeCoverageMapper";
  // The peer polls for this file and ends once it exists, which lets the test choose when the
  // registration goes.
  const auto stop = folder_.Path() / "stop";
  const auto holder = pp::StartProgram("platform_process_peer.exe", {"hold", title, stop.string()});
  ASSERT_TRUE(holder);
  // StartProgram returns before the peer has taken its lock, so the title has to be waited for.
  EXPECT_TRUE(platform::testing::WaitFor([&] { return pp::WindowTitleRegistry::IsRegistered(title); },
                                         platform::testing::kEventBound, 10ms));
  std::ofstream(stop).put('x');
  // The peer exits with 3 if it could not register, so 0 also confirms that it held the title.
  EXPECT_EQ(pp::WaitForProgram(*holder, 30s), std::optional<int>(0));
  EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered(title));

  // And the other way round: our registration seen from another process.
  {
    // Lives only in this block: the finder inside must exit with 0 for found, and the one after it
    // with 1.
    pp::WindowTitleRegistry::Entry mine = pp::WindowTitleRegistry::Register(title);
    const auto finder = pp::StartProgram("platform_process_peer", {"find", title});
    ASSERT_TRUE(finder);
    EXPECT_EQ(pp::WaitForProgram(*finder, 30s), std::optional<int>(0));
  }
  const auto finder = pp::StartProgram("platform_process_peer", {"find", title});
  ASSERT_TRUE(finder);
  EXPECT_EQ(pp::WaitForProgram(*finder, 30s), std::optional<int>(1));
}

TEST(Programs, StartByFileNameBesideUsThenOnPath) {
  const auto beside = pp::FindProgram("platform_process_peer.exe");
  ASSERT_TRUE(beside);
  // The suffix is dropped before the search, so the path found ends without ".exe".
  EXPECT_EQ(*beside, pp::ProgramFolder() + "/platform_process_peer");
  // The suffix is recognised in either case, but the rest of the name is searched for as spelled.
  EXPECT_EQ(pp::FindProgram("PLATFORM_PROCESS_PEER.EXE"), std::nullopt);  // file names keep their spelling
  EXPECT_EQ(pp::FindProgram("no-such-program-anywhere.exe"), std::nullopt);
  EXPECT_FALSE(pp::StartProgram("no-such-program-anywhere.exe"));
  ASSERT_TRUE(pp::FindProgram("true.exe"));  // from PATH

  const auto child = pp::StartProgram("platform_process_peer.exe", {"exit", "254"});
  ASSERT_TRUE(child);
  // Exit codes keep only their low eight bits, so 254 comes back unchanged.
  EXPECT_EQ(pp::WaitForProgram(*child, 30s), std::optional<int>(254));
}

// A started program that ends is collected then, not at the next start: no
// zombie lingers, and its exit code is still there for a later wait.
TEST(Programs, AFinishedProgramIsCollectedWhenItEnds) {
  const auto child = pp::StartProgram("platform_process_peer.exe", {"exit", "3"});
  ASSERT_TRUE(child);
  // A zombie keeps its entry under /proc until its parent collects it, so only a collected child
  // makes this path vanish.
  const std::string stat = "/proc/" + std::to_string(*child) + "/stat";
  EXPECT_TRUE(platform::testing::WaitFor([&] { return !std::filesystem::exists(stat); }, platform::testing::kEventBound, 10ms))
      << "left a zombie";
  // The number may already belong to another process, so no signal is sent once the exit code has
  // been stored.
  EXPECT_FALSE(pp::AskProgramToEnd(*child));
  EXPECT_EQ(pp::WaitForProgram(*child, 1s), std::optional<int>(3));
}
