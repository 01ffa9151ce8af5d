// The update check: the version file's rules, and whole checks against an HTTPS server
// of the test's own on the loopback address; no test reaches the network.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "host/app.h"
#include "host/dialog.h"
#include "host/file.h"
#include "host/resource.h"
#include "host/ui.h"
#include "https_server.h"
#include "loader_fixture.h"
#include "talvo_import_c4d_updater.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;
using Answer = HttpsServer::Answer;

TEST(VersionFile, LinesFollowTheirRules) {
  const std::string longLine = "k=" + std::string(253, 'x') + "v=" + std::string(43, 'y');  // 300 characters
  struct Case {
    const char* what;
    std::string text;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"the second line", "name=Talvo importer\nversion=2.62\n", "version", "2.62"},
      {"spaces around key and value go", " version =  2.70 \n", "version", "2.70"},
      {"a 300-character line is 255 characters and then 45", longLine, "k", std::string(253, 'x')},
      {"... the rest is the next line", longLine, "v", std::string(43, 'y')},
      {"keys are exact", "Version=3.0\n", "version", "UNKNOWN"},
      {"a missing key", "name=x\n", "download", "UNKNOWN"},
      {"lines end at 13 and 23 too",
       "a=1\rversion=2.5\x17"
       "date=today",
       "date", "today"},
      {"the first equals sign splits", "download=https://x.example/?a=b\n", "download",
       "https://x.example/?a=b"},
      {"the first match wins, sections mean nothing", "[one]\nname=A\n[two]\nname=B\n", "name", "A"},
      {"lines without an equals sign and empty lines are skipped", "\n\nno equals\n\nname=C", "name", "C"},
      {"tabs are no spaces", "name=\tD\t\n", "name", "\tD\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(talvo::readVersionKey(c.text, c.key), c.value) << c.what;
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    host::app::setPreferencesFolder(temp_.file("prefs"));
    host::app::setConsoleSink([this](const host::String& line) { console_.push_back(line); });
    server_ = std::make_unique<HttpsServer>(temp_.file("server.pem"));
    saved_ = talvo::updateTransport();
    talvo::UpdateTransport& t = talvo::updateTransport();
    t.server = server_->address();
    t.caFile = temp_.file("server.pem");
    t.lowSpeedTime = 2;  // a stalled server is given up after 2 seconds here
    t.timeout = 20;
  }
  void TearDown() override {
    talvo::updateTransport() = saved_;
    server_.reset();
    host::app::setDialogUser(nullptr);
    host::app::reset();
  }

  // One whole check as the command runs it; the seconds it took.
  double check(int32_t* outResult = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    talvo::UpdateInfo info;
    talvo::prepareUpdateInfo(info);
    const int32_t result = talvo::checkForUpdate(info);
    if (outResult) *outResult = result;
    local_ = info.localFile;
    version_ = info.version;
    talvo::releaseUpdateInfo(info);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Whether the version file, or any file of a write of it, is left in its folder.
  bool leftFiles() const {
    const fs::path local(local_.string());
    if (!fs::exists(local.parent_path())) return false;
    for (const auto& entry : fs::directory_iterator(local.parent_path()))
      if (entry.path().filename().string().rfind(local.filename().string(), 0) == 0) return true;
    return false;
  }

  TempFolder temp_;
  std::unique_ptr<HttpsServer> server_;
  talvo::UpdateTransport saved_;
  std::vector<std::string> console_;
  host::Filename local_;
  host::String version_;
};

// The offered version against 2.61: newer, the same, older (2.6 is 260).
TEST_F(Updater, TheOfferedVersionIsComparedWithThisOne) {
  struct Case {
    const char* file;
    int32_t result;
    const char* line;
  };
  const Case cases[] = {
      {"name=Talvo\nversion=2.62\ndate=2027-01-10\n", 2,
       "Network Version: You are running an OLD version, Updating..."},
      {"version=2.61\n", 1, "Network Version: You already have the newest version"},
      {"version=2.6\n", 3, "Network Version: Bigger! Interesting"},
      {"<html>an error page</html>\n", 3, "Network Version: Bigger! Interesting"},
      // Found by fuzzing: versions whose hundredths pass an int32 converted out of range.
      {"version=2888888888888.5\n", 2, "Network Version: You are running an OLD version, Updating..."},
      {"version=-1e300\n", 3, "Network Version: Bigger! Interesting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    server_->answer(Answer::file, c.file);
    console_.clear();
    int32_t result = -1;
    check(&result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(console_, std::vector<std::string>{c.line});
    EXPECT_FALSE(leftFiles()) << "released";
  }
  EXPECT_EQ(local_,
            host::Filename(temp_.file("prefs")) + host::Filename("TALVO_importer_for_C4D_version.ini"));
}

// Links planted at the version file's name and at names a write of it might use lead
// nowhere: the file is written in the preferences folder and nowhere else.
TEST_F(Updater, PlantedLinksAreNotFollowed) {
  const std::string outside = temp_.file("outside");
  fs::create_directories(outside);
  fs::create_directories(temp_.file("prefs"));
  const std::string local = temp_.file("prefs/TALVO_importer_for_C4D_version.ini");
  int planted = 0;
  for (const char* suffix : {"", ".part", ".tmp", ".tmp-XXXXXX"})
    fs::create_symlink(outside + "/victim" + std::to_string(planted++), local + suffix);
  server_->answer(Answer::file, "version=2.62\n");
  int32_t result = -1;
  check(&result);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(fs::is_empty(outside));
}

// What cannot be had ends the check with result 0, soon, and leaves no file: an error
// status, a body past the limit, a server that stops sending, a redirect to plain HTTP,
// and a certificate the client does not trust.
TEST_F(Updater, FailuresEndSoonAndLeaveNoFile) {
  struct Case {
    const char* what;
    Answer answer;
    bool trusted;
    double within;  // seconds
  };
  const Case cases[] = {
      {"404", Answer::notFound, true, 5},
      {"more than 1 MiB", Answer::oversized, true, 5},
      {"stalled", Answer::stalled, true, 8},
      {"redirect to plain HTTP", Answer::redirectToHttp, true, 5},
      {"certificate not trusted", Answer::file, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_->answer(c.answer, "version=2.62\n");
    talvo::updateTransport().caFile = c.trusted ? temp_.file("server.pem") : "";
    const int before = server_->requests();
    int32_t result = -1;
    EXPECT_LT(check(&result), c.within);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(leftFiles());
    // As the command runs it: the stop message.
    host::app::clearShownBoxes();
    talvo::UpdateInfo info;
    talvo::prepareUpdateInfo(info);
    EXPECT_TRUE(talvo::runUpdateCheck(info));
    talvo::releaseUpdateInfo(info);
    ASSERT_EQ(host::app::shownBoxes().size(), 1u);
    EXPECT_EQ(host::app::shownBoxes()[0].style, host::kIconStop);
    EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(talvo::kStringUpdateFailed));
    EXPECT_FALSE(leftFiles());
    if (c.answer == Answer::redirectToHttp) {
      EXPECT_EQ(server_->requests(), before + 2) << "one request each time, the redirect not followed";
    }
  }
}

// What the person sees: the stop message when nothing could be fetched, the information
// for no newer version, and the dialog with the offered version, whose download button
// opens the download address ("UNKNOWN" when the file has none).
TEST_F(Updater, TheCheckTellsThePersonItsResult) {
  auto run = [&]() {
    talvo::UpdateInfo info;
    talvo::prepareUpdateInfo(info);
    const bool result = talvo::runUpdateCheck(info);
    talvo::releaseUpdateInfo(info);
    return result;
  };
  server_->answer(Answer::notFound);
  EXPECT_TRUE(run());
  ASSERT_EQ(host::app::shownBoxes().size(), 1u);
  EXPECT_EQ(host::app::shownBoxes()[0].style, host::kIconStop);
  EXPECT_EQ(host::app::shownBoxes()[0].text, host::loadString(talvo::kStringUpdateFailed));

  server_->answer(Answer::file, "version=2.61\n");
  EXPECT_TRUE(run());
  ASSERT_EQ(host::app::shownBoxes().size(), 2u);
  EXPECT_EQ(host::app::shownBoxes()[1].style, host::kIconInfo);
  EXPECT_EQ(host::app::shownBoxes()[1].text, host::loadString(talvo::kStringUpdateCurrent));

  std::string shown;
  host::app::setDialogUser([&](host::GeModalDialog& dialog) {
    ASSERT_EQ(dialog.resourceId(), talvo::kUpdateDialogResource);
    shown = host::describeDialog(dialog);
    host::userPress(dialog, talvo::kGadgetUpdateDownload);
  });
  server_->answer(Answer::file,
                  "name=Talvo\nversion=2.62\ndate=2027-01-10\ndownload=https://www.talvo.example/get\n");
  EXPECT_TRUE(run()) << "the download was chosen";
  EXPECT_NE(shown.find("21502 static \"Your version\": \"2.61\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("21503 static \"New version\": \"2.62\""), std::string::npos);
  EXPECT_NE(shown.find("21504 static \"Released\": \"2027-01-10\""), std::string::npos);
  ASSERT_EQ(host::app::openedWithDefaultApplication().size(), 1u);
  EXPECT_EQ(host::app::openedWithDefaultApplication()[0], "https://www.talvo.example/get");

  server_->answer(Answer::file, "version=3.0\n");
  EXPECT_TRUE(run());
  EXPECT_EQ(host::app::openedWithDefaultApplication().back(), "UNKNOWN");

  host::app::setDialogUser(
      [](host::GeModalDialog& dialog) { host::userPress(dialog, talvo::kGadgetUpdateClose); });
  EXPECT_FALSE(run()) << "closed without the download";
}

}  // namespace
