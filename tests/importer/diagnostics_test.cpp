#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/resource.h"
#include "host/ui.h"
#include "talvo_import_c4d_diagnostics.h"
#include "talvo_import_c4d_guard.h"

namespace {

// The sink lambda captures `this`, so every printed line lands in this fixture's `lines_`.
// `TearDown` calls `host::app::reset` after each test.
class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    host::app::setConsoleSink([this](const host::String& line) { lines_.push_back(line); });
  }
  void TearDown() override { host::app::reset(); }
  std::vector<std::string> lines_;
};

TEST_F(Diagnostics, PrintLineDropsLineFeedsAndCutsAt2047Bytes) {
  // The format expands to "a\nb\nc\n". Line feeds are dropped from the argument as well as from
  // the format, which leaves "abc".
  talvo::printLine("a\nb%s\n", "\nc");
  talvo::printLine("%s", std::string(3000, 'x').c_str());
  talvo::printLine("caf\xE9");  // host 8-bit text
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[0], "abc");
  EXPECT_EQ(lines_[1], std::string(2047, 'x'));
  EXPECT_EQ(lines_[2], "caf\xC3\xA9");
}

// Whatever a host entry throws ends as its failed result and one console line naming the
// entry; a body that returns passes its result through untouched.
TEST_F(Diagnostics, AGuardedEntryTurnsAnEscapingExceptionIntoAFailedCall) {
  struct Case {
    void (*raise)();
    const char* line;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Talvo: test entry failed: out of memory"},
      {[] { throw std::runtime_error("bad value"); }, "Talvo: test entry failed: bad value"},
      {[] { throw 7; }, "Talvo: test entry failed: unknown exception"},
  };
  for (const Case& c : cases) {
    lines_.clear();
    // `c.raise()` throws before `return 1`, so only the fallback -1 can come back. This shows that
    // every thrown type, even a plain int, is caught.
    EXPECT_EQ(talvo::guardEntry("test entry", -1, [&] {
                c.raise();
                return 1;
              }),
              -1);
    EXPECT_EQ(lines_, std::vector<std::string>{c.line});
  }
  lines_.clear();
  EXPECT_EQ(talvo::guardEntry("test entry", -1, [] { return 5; }), 5);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(Diagnostics, CancelAsksOnlyWhileEscapeIsHeld) {
  EXPECT_FALSE(talvo::cancelRequested());
  EXPECT_TRUE(lines_.empty());
  EXPECT_TRUE(host::app::shownBoxes().empty());

  struct Case {
    int32_t answer;
    bool cancelled;
  };
  // Both answers print the CANCELED banner and show one box. Only Yes reports a cancel, and only
  // Yes adds one event.
  for (const Case c : {Case{host::kAnswerYes, true}, Case{host::kAnswerNo, false}}) {
    lines_.clear();
    host::app::clearShownBoxes();
    const int32_t eventsBefore = host::app::eventAddCount();
    host::app::holdKey(host::kKeyEscape);
    host::app::queueAnswers({c.answer});
    EXPECT_EQ(talvo::cancelRequested(), c.cancelled);
    EXPECT_EQ(lines_, (std::vector<std::string>{talvo::kBlockLine, "CANCELED", talvo::kBlockLine}));
    ASSERT_EQ(host::app::shownBoxes().size(), 1u);
    EXPECT_EQ(host::app::shownBoxes()[0].style, 36);
    EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(14000));
    EXPECT_EQ(host::app::eventAddCount() - eventsBefore, c.cancelled ? 1 : 0);
  }
}

TEST_F(Diagnostics, MessageBoxStylesProgressAndStatus) {
  talvo::showStop("s");
  talvo::showWarning("w");
  talvo::showInfo("i");
  const auto& boxes = host::app::shownBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].style, 16);
  EXPECT_EQ(boxes[1].style, 48);
  EXPECT_EQ(boxes[2].style, 64);

  // The percentage is truncated, not rounded: 2 of 3 is 66.67, which gives 66. A total of 0 gives
  // 0.
  talvo::reportProgress(1, 3);
  EXPECT_EQ(host::app::statusBar().percent, 33);
  talvo::reportProgress(2, 3);
  EXPECT_EQ(host::app::statusBar().percent, 66);
  talvo::reportProgress(5, 0);  // no division by zero
  EXPECT_EQ(host::app::statusBar().percent, 0);
  talvo::statusText(10901);
  EXPECT_EQ(host::app::statusBar().text, host::loadString(10901));
  talvo::statusClear();
  EXPECT_TRUE(host::app::statusBar().text.empty());
  // A cleared bar shows -1, not the 0 that a zero total gives.
  EXPECT_EQ(host::app::statusBar().percent, -1);
  EXPECT_DOUBLE_EQ(talvo::elapsedSeconds(1234), 1.234);
}

}  // namespace
