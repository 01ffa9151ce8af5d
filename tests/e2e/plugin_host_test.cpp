// talvo as the host: start-up with the plug-in library, its submenu, and imports through
// the File menu and through the importer's menu command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>

#include "../importer/loader_fixture.h"
#include "host/document_file.h"
#include "host/material.h"
#include "host/scene.h"
#include "run_talvo.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_options.h"
#include "talvo_import_c4d_status.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;
namespace fs = std::filesystem;

// Splits text at each newline with getline; a trailing newline adds no empty last line, and empty
// text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Matches a whole line exactly, not a substring within a line.
bool contains(const std::vector<std::string>& all, const std::string& line) {
  return std::find(all.begin(), all.end(), line) != all.end();
}

// The banner printed at start-up once the plug-in has loaded. Every run's stdout begins with these
// seven lines, and the tests below skip past them by this vector's size.
const std::vector<std::string> kStartUp = {"! =====================================",
                                           "! Talvo importer for Cinema4D v2.61",
                                           "!",
                                           "! Initial build 2024 by https://www.talvo.example",
                                           "! =====================================",
                                           "! Talvo use enhanced menus",
                                           "! -------------------------------------"};
// The plug-in's own submenu as the menu dump prints it, nested one level deeper than the host's
// plug-ins submenu.
const std::vector<std::string> kSubmenu = {"  container",
                                           "    title Talvo",
                                           "    command PLUGIN_CMD_1027288 \"Talvo Importer...\"",
                                           "    separator",
                                           "    command PLUGIN_CMD_1027293 \"Talvo Sort Objects\"",
                                           "    command PLUGIN_CMD_1027292 \"Talvo Remove Empty Nulls\"",
                                           "    separator",
                                           "    command PLUGIN_CMD_1028635 \"Talvo Check for Updates...\""};
// The rule line that opens and closes the blocks of the import report.
const char* kBlock = "=====================================";
// The light-parameter mapper's banner, printed as an import is set up.
const std::vector<std::string> kMapperBanner = {std::string(43, '-'), "       Xml Mapper",
                                                std::string(43, '-'), ""};

// Concatenates the parts in the order given, to build an expected listing from fixed pieces.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Resource strings are loaded in the test process as well, so message() can build the exact texts
// the tool prints. The example scene is written afresh for each test.
class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    example_ = temp_.file("House.TALVO");
    ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), example_));
  }
  ProcessResult talvo(const std::vector<std::string>& args) { return runTalvo(args, temp_.path().string()); }
  // The stderr line the tool prints for a failed status: "warning: " followed by the resource
  // string for that status's message id.
  std::string message(int32_t status) const {
    return "warning: " + host::loadString(talvo::statusMessageId(status));
  }

  TempFolder temp_;
  std::string example_;
};

// With the default menus, the plug-in submenu goes right after the separator that follows
// IDM_EXECUTE_LAST, ahead of the host's own closing separator and plug-in folder command.
TEST_F(PluginHost, MenuShowsTheSubmenuAfterTheSeparatorBelowExecuteLast) {
  const ProcessResult r = talvo({"menu"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The entire stdout is compared, so banner, menu order and indentation are all fixed.
  EXPECT_EQ(lines(r.out),
            joined({kStartUp,
                    {"submenu", "  title IDS_EDITOR_PLUGINS", "  command IDM_EXECUTE_LAST", "  separator"},
                    kSubmenu,
                    {"  separator", "  command IDM_PLUGIN_FOLDER"}}));
  EXPECT_TRUE(r.err.empty()) << r.err;
}

// With no IDM_EXECUTE_LAST entry to anchor on, the submenu is appended after the last entry of the
// host's plug-ins submenu.
TEST_F(PluginHost, WithoutExecuteLastTheSubmenuGoesWhereTheHostPutsPlugIns) {
  const std::string menus = temp_.file("menus.json");
  // A menus file defining only the plug-ins submenu with its title, one separator and the plug-in
  // folder command.
  std::ofstream(menus) << R"({"M_EDITOR": [{"submenu": [{"title": "IDS_EDITOR_PLUGINS"}, {"separator": true},
                             {"command": "IDM_PLUGIN_FOLDER"}]}]})";
  const ProcessResult r = talvo({"--menus", menus, "menu"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            joined({kStartUp,
                    {"submenu", "  title IDS_EDITOR_PLUGINS", "  separator", "  command IDM_PLUGIN_FOLDER"},
                    kSubmenu}));
}

TEST_F(PluginHost, AMissingNameStringStopsTheRegistrationAtItsStep) {
  // A plug-in folder of its own, whose string table lacks the sorter's name.
  const fs::path plugins = temp_.path() / "plugins";
  // The built plug-in is copied into the test's own folder, so its string table can be edited
  // without touching the build tree.
  fs::create_directories(plugins);
  fs::copy(TALVO_BINARY_DIR "/plugins/TALVO_import_r16", plugins / "TALVO_import_r16",
           fs::copy_options::recursive);
  const fs::path table = plugins / "TALVO_import_r16" / "res" / "strings" / "strings.str";
  std::string kept;
  {
    std::ifstream in(table);
    // Drops each line that begins with "18000 ". The trailing space keeps ids such as 180001 from
    // being dropped too.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("18000 ", 0) != 0) kept += line + "\n";
  }
  // The table is rewritten from scratch, so only the kept lines remain.
  std::ofstream(table, std::ios::trunc) << kept;

  const ProcessResult r = talvo({"--plugins", plugins.string(), "menu"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The two failure lines replace the whole start-up banner, and no plug-in commands are inserted;
  // only the host's own entries remain.
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                              "Talvo failed to load str: IDS_SORTERNAME", "Talvo failed to register 'Sorter'",
                              "submenu", "  title IDS_EDITOR_PLUGINS", "  command IDM_EXECUTE_LAST",
                              "  separator", "  separator", "  command IDM_PLUGIN_FOLDER"}));
  // The run still exits 0, and the failed start is reported only on stderr.
  EXPECT_NE(r.err.find("did not start"), std::string::npos) << r.err;

  // The scene loader comes after the sorter, so the File menu has none for the file.
  const ProcessResult open = talvo({"--plugins", plugins.string(), "import", example_});
  // The same folder is reused, so the edited string table still applies to this run.
  EXPECT_EQ(open.exitCode, 1);
  // The message names the file exactly as it was passed on the command line.
  EXPECT_NE(open.err.find("talvo: no scene loader reads " + example_), std::string::npos) << open.err;
}

// The File menu path: the opened line, then "Not Found BaseContainer" on this first run (no parked
// request exists yet in the fresh preferences), then the mapper banner and the version line.
TEST_F(PluginHost, TheFileMenuOpenParksTheFileThenRunsTheImport) {
  const std::string out = temp_.file("out.doc");
  const ProcessResult r = talvo({"import", example_, "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> all = lines(r.out);
  // The expected opening of the report, right after the start-up banner.
  std::vector<std::string> expected = {kBlock, "File Opened from File Menu: " + example_, kBlock,
                                       "Not Found BaseContainer: Direct Loader", kBlock};
  expected.insert(expected.end(), kMapperBanner.begin(), kMapperBanner.end());
  expected.push_back("Binary file version: 2.50");
  // The strict greater-than guarantees the slice below stays in range and leaves lines after it.
  ASSERT_GT(all.size(), kStartUp.size() + expected.size());
  // Takes exactly expected.size() lines, starting just past the start-up banner.
  const std::vector<std::string> opened(all.begin() + std::ptrdiff_t(kStartUp.size()),
                                        all.begin() + std::ptrdiff_t(kStartUp.size() + expected.size()));
  EXPECT_EQ(opened, expected);
  // The timing report closes the run.
  const char* labels[] = {"File Load Time:         ", "Prepare File Time:      ", "Matrix Create Time:     ",
                          "Polygons Create Time:   ", "Objects Create Time:    ", "Lights Create Time:     ",
                          "Cameras Create Time:    ", "Hierarchy Clean Time:   ", "Optimizing Time:        ",
                          "Sort Time:              ", "Refresh Time:           ", "Total Run Time:         "};
  // Fourteen lines means the twelve timing lines plus the opening and closing rule lines.
  ASSERT_GE(all.size(), 14u);
  EXPECT_EQ(all.back(), kBlock);
  // With 100 output lines, for example, the opening rule is at index 86, the timings at 87 to 98,
  // and the closing rule at 99.
  EXPECT_EQ(all[all.size() - 14], kBlock);
  for (size_t i = 0; i < 12; ++i) {
    // all.size() - 13 + i walks the twelve lines between the two rules; with 100 lines, i = 0
    // reads index 87.
    const std::string& line = all[all.size() - 13 + i];
    EXPECT_EQ(line.rfind(labels[i], 0), 0u) << line;
    // Only the " seconds" suffix is fixed; the figure in front of it depends on the clock.
    EXPECT_EQ(line.substr(line.size() - 8), " seconds") << line;
  }

  // The example's surfaces carry library parameters: the companion library beside the
  // plug-in writes their materials into the host's documents folder.
  EXPECT_TRUE(contains(all, "CreateMaterialFile: success"));
  // Material lines in the report show the companion library was reached during the import.
  EXPECT_TRUE(contains(all, "C4D Engine Material Mode!"));
  // The texture folder is the tex folder of the run's working folder, since this run loaded no
  // document of its own.
  EXPECT_TRUE(contains(all, "Project texture path:" + temp_.file("tex")));
  {
    host::String materialError;
    // The material document is named after the scene file and written under
    // documents/TalvoTempFolder in the run folder.
    host::BaseDocument* materials = host::loadDocument(
        host::Filename(temp_.file("documents/TalvoTempFolder/House_Talvo_Materials_v16.c4d")),
        &materialError);
    ASSERT_NE(materials, nullptr) << materialError;
    // The written material document must hold a material named "0".
    EXPECT_NE(materials->searchMaterial("0"), nullptr);
    // Documents loaded in the test process are freed by the host's own free function.
    host::BaseDocument::free(materials);
  }

  // The import went into the document that was active (the host's document for the file
  // was closed), merged as the dialog proposes.
  host::String error;
  // The saved document's first root is the import's root, named after the scene and carrying tag
  // 1027290.
  host::BaseDocument* saved = host::loadDocument(host::Filename(out), &error);
  ASSERT_NE(saved, nullptr) << error;
  ASSERT_NE(saved->getFirstObject(), nullptr);
  EXPECT_EQ(saved->getFirstObject()->getName(), "House");
  EXPECT_NE(saved->getFirstObject()->getTag(1027290), nullptr);
  host::BaseDocument::free(saved);

  // The parked request stays in the preferences: the next open finds it.
  const ProcessResult again = talvo({"import", example_});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // The "Not Found" line is absent this time, because the request parked by the first run was
  // found.
  EXPECT_FALSE(contains(lines(again.out), "Not Found BaseContainer: Direct Loader"));
  EXPECT_TRUE(contains(lines(again.out), "File Opened from File Menu: " + example_));
}

// Importing through the plug-in's menu command instead of the File menu.
TEST_F(PluginHost, TheMenuCommandImportsTheFileOfItsFileSelection) {
  const std::string out = temp_.file("new.doc");
  const ProcessResult r = talvo({"import", example_, "--via", "menu", "--mode", "new", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> all = lines(r.out);
  // This path prints no file name on its opened line and no "Not Found" line.
  std::vector<std::string> expected = {kBlock, "File Opened from Plugins Menu", kBlock};
  expected.insert(expected.end(), kMapperBanner.begin(), kMapperBanner.end());
  expected.push_back("Binary file version: 2.50");
  // The strict greater-than keeps the slice below in range.
  ASSERT_GT(all.size(), kStartUp.size() + expected.size());
  const std::vector<std::string> opened(all.begin() + std::ptrdiff_t(kStartUp.size()),
                                        all.begin() + std::ptrdiff_t(kStartUp.size() + expected.size()));
  EXPECT_EQ(opened, expected);
  // The File menu's opened line must not appear anywhere in this run.
  EXPECT_FALSE(contains(all, "File Opened from File Menu: " + example_));
  host::BaseDocument* saved = host::loadDocument(host::Filename(out));
  ASSERT_NE(saved, nullptr);
  // With --mode new, the document takes its name from the scene file's stem.
  EXPECT_EQ(saved->getDocumentName(), "House");  // the new document the import made
  host::BaseDocument::free(saved);
}

// The scene bytes are valid; only the extension differs, so the loader is never offered the file.
TEST_F(PluginHost, AFileWithoutTheExtensionIsNeverOfferedToTheLoader) {
  const std::string renamed = temp_.file("House.txt");
  fs::copy_file(example_, renamed);
  const ProcessResult r = talvo({"import", renamed});
  EXPECT_EQ(r.exitCode, 1);
  // The whole of stdout is only the start-up banner: no import output at all.
  EXPECT_EQ(lines(r.out), kStartUp);
  // The entire stderr is this single line.
  EXPECT_EQ(r.err, "talvo: no scene loader reads " + renamed + "\n");
  // No preferences file exists afterwards, so no request was parked for the file.
  EXPECT_FALSE(fs::exists(temp_.path() / "prefs" / "world_prefs.json"));  // nothing parked
}

TEST_F(PluginHost, AFailedImportShowsItsMessageAndExitsNonZero) {
  // A header-only scene whose version the case list expects to be refused.
  ts::SceneDescription old;
  old.header.version = 20006;
  const std::string oldFile = temp_.file("Old.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(old, oldFile));
  ts::SceneDescription unknown;
  // A header-only scene whose version the case list expects to be unknown.
  unknown.header.version = 20300;
  const std::string unknownFile = temp_.file("New.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(unknown, unknownFile));
  const std::string renamed = temp_.file("House.bin");
  fs::copy_file(example_, renamed);

  // Each case pairs command-line arguments with the status whose message must appear as a whole
  // line on stderr.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int32_t status;
  };
  const Case cases[] = {
      {"cancelled dialog", {"import", example_, "--cancel"}, 14001},
      {"refused version", {"import", oldFile}, 10006},
      {"unknown version", {"import", unknownFile}, 10007},
      {"right magic, no TALVO extension, from the menu", {"import", renamed, "--via", "menu"}, 10008},
  };
  // Every case must exit 1, and stderr must hold the status's message as one complete line.
  for (const Case& c : cases) {
    const ProcessResult r = talvo(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_TRUE(contains(lines(r.err), message(c.status))) << c.what << ": " << r.err;
  }
}

// The update check from the command line: the update server's name resolves nowhere, so
// the check ends at once with the stop message and exit status 1, leaving no file.
TEST_F(PluginHost, CheckUpdateWithoutTheServerEndsWithItsMessage) {
  // The 60-second bound makes a check that hangs on the network fail, instead of only passing
  // late.
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult r = talvo({"check-update"});
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
  EXPECT_EQ(r.exitCode, 1);
  // The stop line carries resource string 21002, loaded in this process so it matches the tool's
  // text.
  EXPECT_NE(r.err.find("stop: " + host::loadString(21002)), std::string::npos) << r.err;
  // Neither the version file nor a partial download of it may be left behind.
  EXPECT_FALSE(fs::exists(temp_.file("prefs/TALVO_importer_for_C4D_version.ini")));
  EXPECT_FALSE(fs::exists(temp_.file("prefs/TALVO_importer_for_C4D_version.ini.part")));
}

TEST_F(PluginHost, AnswersSetTheOptionsByNameOrGadgetId) {
  const std::string out = temp_.file("set.doc");
  // An option can be named by its gadget id: "12112=--" sets the value that is read back below
  // through nameSeparator.
  const ProcessResult r = talvo(
      {"import", example_, "--set", "scale=0.01", "--set", "splitByStory=1", "--set", "12112=--", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  host::BaseDocument* saved = host::loadDocument(host::Filename(out));
  ASSERT_NE(saved, nullptr);
  // The first root's tag holds each option's value under that option's tagKey.
  const host::Container& tag = saved->getFirstObject()->getTag(1027290)->getData();
  EXPECT_EQ(tag.getReal(talvo::findOption("scale")->tagKey), 0.01);
  EXPECT_EQ(tag.getInt32(talvo::findOption("splitByStory")->tagKey), 1);
  EXPECT_EQ(tag.getString(talvo::findOption("nameSeparator")->tagKey), "--");
  host::BaseDocument::free(saved);

  // An unknown option, a non-number for a real, a --set with no '=' value, and a mode the parser
  // does not accept.
  const std::pair<const char*, const char*> refused[] = {
      {"--set", "noSuchOption=1"}, {"--set", "scale=wide"}, {"--set", "scale"}, {"--mode", "replace"}};
  for (const auto& [option, value] : refused) {
    // Each pair is passed as two separate arguments after the file.
    const ProcessResult bad = talvo({"import", example_, option, value});
    EXPECT_EQ(bad.exitCode, 2) << value;
    // Empty stdout, without even the start-up banner, shows that parsing refused the run before
    // the host started.
    EXPECT_TRUE(bad.out.empty()) << value;  // refused before the host starts
  }
}

TEST_F(PluginHost, AnUpdateRunReplacesTheEarlierImportItNames) {
  const std::string first = temp_.file("first.doc");
  ASSERT_EQ(talvo({"import", example_, "-o", first}).exitCode, 0);
  const std::string second = temp_.file("second.doc");
  // --into loads first.doc, and --update-target names the earlier import's root, House.
  const ProcessResult r = talvo(
      {"import", example_, "--into", first, "--mode", "update", "--update-target", "House", "-o", second});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The earlier import's three lights and three cameras; polygon objects are emptied and
  // filled again, nulls stay.
  EXPECT_TRUE(contains(lines(r.out), "6 Object Deleted"));
  host::BaseDocument* saved = host::loadDocument(host::Filename(second));
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(saved->getFirstObject(), nullptr);
  EXPECT_EQ(saved->getFirstObject()->getName(), "House");
  // A single root after the update shows the earlier import was replaced in place, not added
  // beside it.
  EXPECT_EQ(saved->getFirstObject()->getNext(), nullptr);  // updated in place, not added
  // The same objects, each once, with the same geometry.
  host::BaseDocument* earlier = host::loadDocument(host::Filename(first));
  ASSERT_NE(earlier, nullptr);
  // One entry per object: its path of names from the root, plus point and polygon counts for
  // meshes. Sorting makes sibling order irrelevant, while duplicates still change the list.
  auto summary = [](const host::BaseDocument* doc) {
    std::vector<std::string> out;
    for (const host::BaseObject* o : doc->allObjects()) {
      std::string path = o->getName();
      for (const host::BaseObject* up = o->getUp(); up; up = up->getUp()) path = up->getName() + "/" + path;
      if (const auto* mesh = dynamic_cast<const host::PolygonObject*>(o))
        path += " " + std::to_string(mesh->getPointCount()) + "/" + std::to_string(mesh->getPolygonCount());
      out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // The sorted lists compare as multisets, so a missing, extra or repeated object, or changed
  // geometry counts, all fail.
  EXPECT_EQ(summary(saved), summary(earlier));
  host::BaseDocument::free(earlier);
  host::BaseDocument::free(saved);
}

// An earlier import stored the centre (10, 0, 5) with the scene centred at the origin;
// the new file's centre is (12, 0, 5): the update keeps the new centre in the tag.
TEST_F(PluginHost, AnUpdateRunKeepsTheOriginBookkeeping) {
  // The scene box {11, -1, 4, 13, 1, 6} has its centre at ((11 + 13) / 2, (-1 + 1) / 2, (4 + 6) /
  // 2) = (12, 0, 5).
  ts::SceneDescription scene = talvo::scenegen::makeExampleScene();
  scene.info.sceneBox = {11, -1, 4, 13, 1, 6};
  ASSERT_TRUE(ts::writeSceneFile(scene, example_));
  // The tag type is registered in the test process so that makeTag below can create it.
  ASSERT_TRUE(talvo::registerTalvoTag());
  host::BaseDocument* doc = host::BaseDocument::alloc();
  host::BaseObject* earlier = host::BaseObject::alloc(host::kObjectNull);
  earlier->setName("House");
  host::BaseTag* tag = earlier->makeTag(talvo::kTagTalvo);
  // The earlier import's stored centre: X = 10, Z = 5. Y is never set.
  tag->getDataInstance().setReal(talvo::kTagKeyCenterX, 10.0);
  tag->getDataInstance().setReal(talvo::kTagKeyCenterZ, 5.0);
  // Tag key 30704 is set to 1 on the earlier root, beside the centre values.
  tag->getDataInstance().setInt32(30704, 1);
  doc->insertObject(earlier, nullptr, nullptr);
  const std::string into = temp_.file("earlier.doc");
  ASSERT_TRUE(host::saveDocument(*doc, host::Filename(into)));
  host::BaseDocument::free(doc);
  // The plug-in registrations made in this process are reset once the document is saved and no
  // longer needed.
  host::app::resetPlugins();

  const std::string out = temp_.file("updated.doc");
  // No --update-target is given. The saved document's only root is the earlier House.
  const ProcessResult r = talvo({"import", example_, "--into", into, "--mode", "update", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  host::BaseDocument* saved = host::loadDocument(host::Filename(out));
  ASSERT_NE(saved, nullptr);
  const host::BaseTag* stored = saved->getFirstObject()->getTag(talvo::kTagTalvo);
  ASSERT_NE(stored, nullptr);
  // X now holds 12, the new file's centre, not the 10 stored by the earlier import.
  EXPECT_EQ(stored->getData().getReal(talvo::kTagKeyCenterX), 12.0);
  EXPECT_EQ(stored->getData().getReal(talvo::kTagKeyCenterY), 0.0);
  EXPECT_EQ(stored->getData().getReal(talvo::kTagKeyCenterZ), 5.0);
  // Still a single root: the earlier House was updated, not joined by a second one.
  EXPECT_EQ(saved->getFirstObject()->getNext(), nullptr);
  host::BaseDocument::free(saved);
}

// A hand-made document with one null, saved in a project subfolder, so the texture path can be
// seen to follow the loaded document's folder.
TEST_F(PluginHost, IntoLoadsADocumentFirstAndTheImportMergesIntoIt) {
  host::BaseDocument* mine = host::BaseDocument::alloc();
  host::BaseObject* own = host::BaseObject::alloc(host::kObjectNull);
  own->setName("Mine");
  mine->insertObject(own, nullptr, nullptr);
  mine->setDocumentName("Mine");
  fs::create_directories(temp_.path() / "project");
  const std::string into = temp_.file("project/mine.doc");
  ASSERT_TRUE(host::saveDocument(*mine, host::Filename(into)));
  host::BaseDocument::free(mine);

  const std::string out = temp_.file("merged.doc");
  const ProcessResult r = talvo({"import", example_, "--into", into, "--mode", "merge", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The loaded document's folder is the project's: its textures go beside it.
  EXPECT_FALSE(contains(lines(r.out), "Not found previous texture path"));
  // Textures go to the tex folder beside the loaded document, not beside the run folder.
  EXPECT_TRUE(contains(lines(r.out), "Project texture path:" + temp_.file("project/tex")));
  host::BaseDocument* saved = host::loadDocument(host::Filename(out));
  ASSERT_NE(saved, nullptr);
  std::vector<std::string> top;
  for (host::BaseObject* o = saved->getFirstObject(); o; o = o->getNext()) top.push_back(o->getName());
  // The import's root is inserted before the existing root, and the document keeps its own name.
  EXPECT_EQ(top, (std::vector<std::string>{"House", "Mine"}));
  EXPECT_EQ(saved->getDocumentName(), "Mine");
  host::BaseDocument::free(saved);
}

// The host's Undo after an import gives back the document as it was before.
TEST_F(PluginHost, UndoAfterAnImportGivesBackTheDocument) {
  host::BaseDocument* mine = host::BaseDocument::alloc();
  host::BaseObject* own = host::BaseObject::alloc(host::kObjectCamera);
  own->setName("Mine");
  mine->insertObject(own, nullptr, nullptr);
  const std::string into = temp_.file("before.doc");
  ASSERT_TRUE(host::saveDocument(*mine, host::Filename(into)));
  // The object tree is captured as JSON before the document is freed, to be compared with the
  // document saved after the undo.
  const host::Json before = host::documentToJson(*mine, true)["objects"];
  host::BaseDocument::free(mine);

  const std::string out = temp_.file("undone.doc");
  const ProcessResult r = talvo({"import", example_, "--into", into, "--undo", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  host::BaseDocument* saved = host::loadDocument(host::Filename(out));
  ASSERT_NE(saved, nullptr);
  // After the undo, the saved objects must equal the snapshot taken before the import.
  EXPECT_EQ(host::documentToJson(*saved, true)["objects"], before);
  host::BaseDocument::free(saved);

  // Without an import there is nothing to undo.
  const ProcessResult nothing = talvo({"import", example_, "--cancel", "--undo"});
  EXPECT_NE(nothing.exitCode, 0);
}

}  // namespace

namespace {

// Searches only the direct children of parent and returns the first with the name, or nullptr when
// none has it.
const host::BaseObject* childNamed(const host::BaseObject* parent, const std::string& name) {
  for (const host::BaseObject* c = parent->getDown(); c; c = c->getNext())
    if (c->getName() == name) return c;
  return nullptr;
}

// What an import built, one row per object in tree order: the path of names from the
// root, the type, the layer, the point and polygon counts, the first point, the material
// of the object's own texture tag, the position, a light's kind (-1 for other objects)
// and the name of the object its target tag aims at.
// The light parameter that holds a light's kind.
constexpr int32_t kLightKind = 90002;

// One row per object. The defaults match objects that lack a property: empty layer, material and
// target, zero counts and vectors, and kind -1 for anything that is not a light.
struct ObjectFacts {
  std::string path;
  int32_t type = 0;
  std::string layer;
  int32_t points = 0;
  int32_t polygons = 0;
  host::Vector first;
  std::string material;
  host::Vector position;
  int32_t kind = -1;
  std::string target;
};

// A depth-first, pre-order walk: each object's row comes before the rows of its children, and then
// its next sibling follows, so rows come in tree order.
void collectFacts(const host::BaseObject* o, const std::string& parentPath, host::BaseDocument* doc,
                  std::vector<ObjectFacts>& out) {
  for (; o; o = o->getNext()) {
    ObjectFacts f;
    // Root objects get their bare name, with no leading '/'.
    f.path = parentPath.empty() ? o->getName() : parentPath + "/" + o->getName();
    f.type = o->getType();
    if (o->getLayerObject()) f.layer = o->getLayerObject()->getName();
    if (const auto* mesh = dynamic_cast<const host::PolygonObject*>(o)) {
      f.points = mesh->getPointCount();
      f.polygons = mesh->getPolygonCount();
      // The first point is read only when the mesh has points, so empty meshes keep {0, 0, 0}.
      if (f.points > 0) f.first = mesh->getPointR()[0];
    }
    // The material is set only when a texture tag exists and its link resolves to a material in
    // doc.
    if (const host::BaseTag* texture = o->getTag(host::kTagTexture))
      if (const host::BaseMaterial* m =
              host::linkedMaterial(*texture->getData().getValue(host::kTextureTagMaterial), doc))
        f.material = m->getName();
    f.position = o->getRelPos();
    // A light without the kind parameter reads as -2, so it differs from the -1 of non-lights.
    if (f.type == host::kObjectLight) f.kind = o->getData().getInt32(kLightKind, -2);
    // The target is the name of the object that the target tag's link resolves to in doc.
    if (const host::BaseTag* aim = o->getTag(host::kTagTarget))
      if (const host::BaseObject* t = host::linkedObject(*aim->getData().getValue(host::kTargetTagLink), doc))
        f.target = t->getName();
    out.push_back(f);
    // Children are walked with this row's path as their prefix.
    collectFacts(o->getDown(), f.path, doc, out);
  }
}

// Every line after the version line, with what depends on the machine or the clock
// replaced: the run's folder by "<folder>", the plug-in folder by "<plugins>", and the
// seconds of the timing report by "<t>".
std::vector<std::string> reportAfterVersion(const std::string& out, const std::string& folder) {
  // Only lines after the first "Binary file version: " line are kept; the line itself is not.
  const std::vector<std::string> all = lines(out);
  std::vector<std::string> kept;
  bool afterVersion = false;
  // Replaces every occurrence of what in the line. The search resumes after the inserted text, so
  // a replacement that contains what cannot loop, and an empty what leaves the line unchanged.
  const auto replaceAll = [](std::string line, const std::string& what, const std::string& with) {
    for (size_t at = line.find(what); !what.empty() && at != std::string::npos;
         at = line.find(what, at + with.size()))
      line.replace(at, what.size(), with);
    return line;
  };
  // Matches two spaces, a decimal number and " seconds" at the end of the line. "Total Run Time:
  // 0.42 seconds" becomes "Total Run Time:         <t> seconds".
  const std::regex seconds(R"(  [0-9]+(\.[0-9]+)? seconds$)");
  for (const std::string& line : all) {
    if (afterVersion) {
      // The plug-in folder is replaced first, then the run folder.
      std::string l = replaceAll(line, TALVO_BINARY_DIR "/plugins", "<plugins>");
      l = replaceAll(l, folder, "<folder>");
      kept.push_back(std::regex_replace(l, seconds, "  <t> seconds"));
    }
    // The flag is set after the check, so the version line itself is excluded from the kept lines.
    afterVersion = afterVersion || line.rfind("Binary file version: ", 0) == 0;
  }
  return kept;
}

// The example scene with the factory options and its library parts as instances, as the
// demo imports it: the saved document's tree, names, layers, materials and geometry, and
// the console report line by line.
TEST_F(PluginHost, TheExampleImportBuildsItsTreeGeometryAndInstances) {
  // The instances mode turns the scene's library parts into instance objects of a single set of
  // sources.
  const std::string out = temp_.file("House.doc");
  const ProcessResult r = talvo({"import", example_, "--mode", "new", "--instances", "instances", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  host::String error;
  host::BaseDocument* doc = host::loadDocument(host::Filename(out), &error);
  ASSERT_NE(doc, nullptr) << error;

  std::vector<ObjectFacts> facts;
  collectFacts(doc->getFirstObject(), "", doc, facts);
  // Rows in ObjectFacts field order, as the walk of collectFacts lists them: path, type, layer,
  // points, polygons, first point, material, position, kind, target.
  const ObjectFacts expected[] = {
      {"House", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Lights", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Lights/Sun", 5102, "", 0, 0, {0, 0, 0}, "", {-2000, 3000, -1500}, 4, "Sun :: Target"},
      {"House/Lights/Sun :: Target", 5140, "", 0, 0, {0, 0, 0}, "", {500, 0, 400}, -1, ""},
      {"House/Lights/Garden Spot :: 1",
       5102,
       "",
       0,
       0,
       {0, 0, 0},
       "",
       {500, 400, -600},
       1,
       "Garden Spot :: 1 :: Target"},
      {"House/Lights/Garden Spot :: 1 :: Target", 5140, "", 0, 0, {0, 0, 0}, "", {500, 100, 0}, -1, ""},
      {"House/Cameras", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Cameras/ACCamera_0",
       5103,
       "",
       0,
       0,
       {0, 0, 0},
       "",
       {-800, 320, -900},
       -1,
       "ACCamera_0 :: Target"},
      {"House/Cameras/ACCamera_0 :: Target", 5140, "", 0, 0, {0, 0, 0}, "", {500, 250, 400}, -1, ""},
      {"House/Cameras/Views", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Cameras/Views/Street View",
       5103,
       "",
       0,
       0,
       {0, 0, 0},
       "",
       {500, 160, -1500},
       -1,
       "Street View :: Target"},
      {"House/Cameras/Views/Garden View :: 2",
       5103,
       "",
       0,
       0,
       {0, 0, 0},
       "",
       {1600, 400, 1600},
       -1,
       "Garden View :: 2 :: Target"},
      {"House/Cameras/Views/Garden View :: 2 :: Target",
       5140,
       "",
       0,
       0,
       {0, 0, 0},
       "",
       {500, 200, 400},
       -1,
       ""},
      {"House/Cameras/Views/Street View :: Target", 5140, "", 0, 0, {0, 0, 0}, "", {500, 300, 400}, -1, ""},
      {"House/Sources", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Sources/Ceiling Lamp", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Sources/Ceiling Lamp/Ceiling Lamp :: Light :: 0",
       5102,
       "Lighting",
       0,
       0,
       {0, 0, 0},
       "",
       {20, 8, 20},
       0,
       ""},
      {"House/Sources/Ceiling Lamp/Ceiling Lamp :: Lamp Shade",
       5100,
       "",
       16,
       14,
       {40, 0, 20},
       "Lamp Shade",
       {0, 0, 0},
       -1,
       ""},
      {"House/Sources/Ceiling Lamp/Ceiling Lamp :: Metal Dark",
       5100,
       "",
       8,
       6,
       {19, 18, 19},
       "Metal Dark",
       {0, 0, 0},
       -1,
       ""},
      {"House/Sources/Door 90x210", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Sources/Door 90x210/Door 90x210 :: Metal Dark",
       5100,
       "",
       8,
       6,
       {75, 95, 6},
       "Metal Dark",
       {0, 0, 0},
       -1,
       ""},
      {"House/Sources/Door 90x210/Door 90x210 :: Wood \xE2\x80\x93 Oak",
       5100,
       "",
       12,
       10,
       {0, 0, 0},
       "Wood \xE2\x80\x93 Oak",
       {0, 0, 0},
       -1,
       ""},
      {"House/Sources/Window 120x150", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Sources/Window 120x150/Window 120x150 :: Glass",
       5100,
       "",
       4,
       1,
       {10, 10, 6},
       "Glass",
       {0, 0, 0},
       -1,
       ""},
      {"House/Sources/Window 120x150/Window 120x150 :: Wood \xE2\x80\x93 Oak",
       5100,
       "",
       8,
       6,
       {0, 0, 0},
       "Wood \xE2\x80\x93 Oak",
       {0, 0, 0},
       -1,
       ""},
      {"House/Instances", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Instances/Ceiling Lamp", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Instances/Ceiling Lamp/Ceiling Lamp :: 0",
       5126,
       "Lighting",
       0,
       0,
       {0, 0, 0},
       "",
       {480, 250, 380},
       -1,
       ""},
      {"House/Instances/Door 90x210", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Instances/Door 90x210/Door 90x210 :: 0",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {455, 0, 7},
       -1,
       ""},
      {"House/Instances/Door 90x210/Door 90x210 :: 1",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {455, 0, 793},
       -1,
       ""},
      {"House/Instances/Door 90x210/Door 90x210 :: 2",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {987, 0, 445},
       -1,
       ""},
      {"House/Instances/Window 120x150", 5140, "", 0, 0, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 0",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {150, 90, 4},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 1",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {730, 90, 4},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 2",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {150, 390, 4},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 3",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {440, 390, 4},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 4",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {730, 390, 4},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 5",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {250, 90, 796},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 6",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {770, 90, 796},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 7",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {250, 390, 796},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 8",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {770, 390, 796},
       -1,
       ""},
      {"House/Instances/Window 120x150/Window 120x150 :: 9",
       5126,
       "Openings",
       0,
       0,
       {0, 0, 0},
       "",
       {984, 390, 490},
       -1,
       ""},
      {"House/Brick Red", 5140, "", 0, 0, {0, 0, 0}, "Brick Red", {0, 0, 0}, -1, ""},
      {"House/Brick Red/Roof :: Brick Red", 5100, "Roof", 24, 14, {0, 580, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Brick Red/Walls :: Brick Red", 5100, "Walls", 144, 136, {0, 0, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Concrete", 5140, "", 0, 0, {0, 0, 0}, "Concrete", {0, 0, 0}, -1, ""},
      {"House/Concrete/Roof :: Concrete", 5100, "Roof", 12, 4, {730, 700, 250}, "", {0, 0, 0}, -1, ""},
      {"House/Concrete/Slabs :: Concrete", 5100, "Slabs", 80, 76, {0, -20, 0}, "", {0, 0, 0}, -1, ""},
      {"House/Plaster White", 5140, "", 0, 0, {0, 0, 0}, "Plaster White", {0, 0, 0}, -1, ""},
      {"House/Plaster White/Walls :: Plaster White",
       5100,
       "Walls",
       120,
       112,
       {0, 0, 20},
       "",
       {0, 0, 0},
       -1,
       ""},
      {"House/Roof Tiles", 5140, "", 0, 0, {0, 0, 0}, "Roof Tiles", {0, 0, 0}, -1, ""},
      {"House/Roof Tiles/Roof :: Roof Tiles", 5100, "Roof", 6, 2, {-30, 580, -30}, "", {0, 0, 0}, -1, ""},
  };
  // The counts must match before the side-by-side comparison indexes both lists.
  ASSERT_EQ(facts.size(), std::size(expected));
  // The cleaning left no null that carries nothing (a target null carries the direction
  // its light or camera looks in), and the new-null tags are gone.
  for (const ObjectFacts& f : facts) {
    // Only rows with a target are checked here.
    if (f.target.empty()) continue;
    // The target is looked up in the same folder as the object: "House/Lights/Sun" gives
    // "House/Lights/", so "House/Lights/Sun :: Target" must be a row.
    const std::string folder = f.path.substr(0, f.path.rfind('/') + 1);
    EXPECT_TRUE(std::any_of(facts.begin(), facts.end(),
                            [&](const ObjectFacts& t) { return t.path == folder + f.target; }))
        << f.path << " lost its target";
  }
  for (const host::BaseObject* o : doc->allObjects()) {
    // No object may keep the new-null tag after the import.
    EXPECT_EQ(o->getTag(talvo::kTagNewNull), nullptr) << o->getName();
    // A null without children passes only if some row names it as its target.
    if (o->getType() != host::kObjectNull || o->getDown()) continue;
    EXPECT_TRUE(std::any_of(facts.begin(), facts.end(),
                            [&](const ObjectFacts& f) { return f.target == o->getName(); }))
        << o->getName() << " is an empty null";
  }
  // Paths, types, names and counts must match exactly; vectors are compared within 1e-9.
  for (size_t i = 0; i < facts.size(); ++i) {
    const ObjectFacts& got = facts[i];
    const ObjectFacts& want = expected[i];
    SCOPED_TRACE(want.path);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.layer, want.layer);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.polygons, want.polygons);
    EXPECT_NEAR(got.first.x, want.first.x, 1e-9);
    EXPECT_NEAR(got.first.y, want.first.y, 1e-9);
    EXPECT_NEAR(got.first.z, want.first.z, 1e-9);
    EXPECT_EQ(got.material, want.material);
    EXPECT_NEAR(got.position.x, want.position.x, 1e-9);
    EXPECT_NEAR(got.position.y, want.position.y, 1e-9);
    EXPECT_NEAR(got.position.z, want.position.z, 1e-9);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.target, want.target);
  }

  // The exporter's view camera is the camera of the saved document's view, aiming at
  // its target null.
  const host::BaseObject* viewCamera = doc->getActiveBaseDraw()->getSceneCamera(doc);
  ASSERT_NE(viewCamera, nullptr);
  EXPECT_EQ(viewCamera->getName(), "ACCamera_0");
  EXPECT_EQ(viewCamera->getRelPos(), (host::Vector{-800, 320, -900}));
  // The expected focus is 18 / tan(pi / 6) = 18 / 0.57735, about 31.18.
  EXPECT_NEAR(viewCamera->getData().getReal(host::kCameraFocus), 18.0 / std::tan(std::numbers::pi / 6), 1e-9);
  const host::BaseTag* aim = viewCamera->getTag(host::kTagTarget);
  ASSERT_NE(aim, nullptr);
  const host::BaseObject* target = host::linkedObject(*aim->getData().getValue(host::kTargetTagLink), doc);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->getName(), "ACCamera_0 :: Target");
  EXPECT_EQ(target->getRelPos(), (host::Vector{500, 250, 400}));

  // Every polygon has its UVW and points at points of its object.
  for (const host::BaseObject* shaderNull = doc->getFirstObject()->getDown(); shaderNull;
       shaderNull = shaderNull->getNext())
    for (const host::BaseObject* o = shaderNull->getDown(); o; o = o->getNext()) {
      const auto* mesh = dynamic_cast<const host::PolygonObject*>(o);
      if (!mesh) continue;
      const host::BaseTag* uvw = o->getTag(host::kTagUvw);
      ASSERT_NE(uvw, nullptr) << o->getName();
      // There must be one UVW entry per polygon.
      EXPECT_EQ(int32_t(uvw->uvws().size()), mesh->getPolygonCount()) << o->getName();
      for (int32_t i = 0; i < mesh->getPolygonCount(); ++i) {
        const host::CPolygon& p = mesh->getPolygonR()[i];
        // Every corner index of every polygon must be below the object's point count.
        for (int32_t c : {p.a, p.b, p.c, p.d}) ASSERT_LT(c, mesh->getPointCount()) << o->getName();
      }
    }
  // The example's brick texture is copied into the tex folder of the run folder.
  EXPECT_TRUE(fs::exists(temp_.path() / "tex" / "brick.png"));

  // Library parts: instances of the base geometry under the hidden sources null.
  const host::BaseObject* root = doc->getFirstObject();
  // The sources and instances nulls are found by the names stored in resource strings 13004 and
  // 13003.
  const host::BaseObject* sources = childNamed(root, host::loadString(13004));
  const host::BaseObject* instances = childNamed(root, host::loadString(13003));
  ASSERT_NE(sources, nullptr);
  ASSERT_NE(instances, nullptr);
  // The sources null does not render, so only the instances show up.
  EXPECT_EQ(sources->getRenderMode(), host::kModeOff);
  const host::BaseObject* doorBase = childNamed(sources, "Door 90x210");
  // Each door instance must link, through data key 1001, to the door under the sources null.
  for (const host::BaseObject* i = childNamed(instances, "Door 90x210")->getDown(); i; i = i->getNext())
    EXPECT_EQ(host::linkedObject(*i->getData().getValue(1001), doc), doorBase) << i->getName();

  std::vector<std::string> layers;
  for (const host::LayerObject* l : doc->layers()) layers.push_back(l->getName());
  std::sort(layers.begin(), layers.end());
  // Sorted layer names are compared, so the order the layers were created in does not matter.
  EXPECT_EQ(layers, (std::vector<std::string>{"Lighting", "Openings", "Roof", "Slabs", "Walls"}));
  host::BaseDocument::free(doc);

  // The report with machine- and clock-dependent parts made uniform, ready to compare with the
  // golden file.
  const std::vector<std::string> report = reportAfterVersion(r.out, temp_.path().string());
  const std::vector<std::string> golden = lines(readWhole(TALVO_GOLDEN_DIR "/example_import.txt"));
  // A non-empty TALVO_UPDATE_GOLDEN rewrites the golden file from this run. The golden text was
  // already read above, so this run still compares against the previous content.
  if (const char* update = std::getenv("TALVO_UPDATE_GOLDEN"); update && *update) {
    std::ofstream(TALVO_GOLDEN_DIR "/example_import.txt", std::ios::trunc) << [&] {
      std::string text;
      for (const std::string& l : report) text += l + "\n";
      return text;
    }();
  }
  // An empty or missing golden file fails outright, rather than passing with nothing compared.
  ASSERT_FALSE(golden.empty());
  // The loop runs to the longer of the two lengths; the assertions stop at the first line that
  // only one side has and print that line.
  for (size_t i = 0; i < std::max(report.size(), golden.size()); ++i) {
    ASSERT_LT(i, report.size()) << "the report ends before golden line " << i + 1 << ": " << golden[i];
    ASSERT_LT(i, golden.size()) << "the report goes on after the golden file: " << report[i];
    EXPECT_EQ(report[i], golden[i]) << "line " << i + 1 << " after the version line";
  }
}

// The files a whole import writes, by their path below `folder`.
std::vector<std::string> filesBelow(const std::string& folder) {
  // Paths relative to folder of every non-directory entry, sorted, so two runs can be compared by
  // name.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// Files are written only where they are meant to go: a link planted at any name a writer
// used or might use leads nowhere, and an output that is no regular file is refused.
TEST_F(PluginHost, FilesAreWrittenOnlyWhereTheyAreMeantToGo) {
  namespace fs = std::filesystem;
  // A first run in a clean folder records which files a whole import writes.
  const std::string first = temp_.file("first");
  fs::create_directories(first);
  ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), first + "/House.TALVO"));
  const std::vector<std::string> args = {
      "import", first + "/House.TALVO", "--mode", "new", "--save-preset", "Kept", "-o", first + "/House.doc"};
  ASSERT_EQ(runTalvo(args, first).exitCode, 0);
  std::vector<std::string> written = filesBelow(first);
  // The scene input and the names starting with "std" are dropped; the rest are what the import
  // wrote.
  std::erase_if(written, [](const std::string& f) { return f == "House.TALVO" || f.rfind("std", 0) == 0; });
  // The document, the preferences, the material file and the textures at the least.
  ASSERT_GE(written.size(), 5u);

  const std::string second = temp_.file("second");
  const std::string outside = temp_.file("outside");
  fs::create_directories(outside);
  fs::create_directories(second);
  ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), second + "/House.TALVO"));
  // The counter gives each link its own target, victim0, victim1 and so on, in the outside folder,
  // three per written file.
  int planted = 0;
  for (const std::string& file : written) {
    // Parent folders are created first, so links can be planted under nested names such as tex/.
    fs::create_directories(fs::path(second + "/" + file).parent_path());
    // Links are planted at the final name with each suffix a writer might use for an intermediate
    // file.
    for (const char* suffix : {".tmp", ".part", ".tmp-XXXXXX"})
      fs::create_symlink(outside + "/victim" + std::to_string(planted++), second + "/" + file + suffix);
  }
  std::vector<std::string> again = args;
  again[1] = second + "/House.TALVO";
  again.back() = second + "/House.doc";
  // Same arguments as the first run, pointed at the second folder and run with it as the working
  // folder.
  const ProcessResult r = runTalvo(again, second);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The outside folder stays empty only if no write followed a planted link.
  EXPECT_TRUE(fs::is_empty(outside)) << "a write went through a planted link";
  for (const std::string& file : written) {
    // symlink_status does not follow links, so a link left at the final name fails here, as does a
    // missing file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(second + "/" + file))) << file;
    if (file.rfind("tex/", 0) == 0) {
      // The textures written beside the links are byte for byte those of the first run.
      EXPECT_EQ(readWhole(second + "/" + file), readWhole(first + "/" + file)) << file;
    }
  }

  // -o onto a FIFO or a folder, and export onto a device: refused, and left as they are.
  const std::string fifo = temp_.file("fifo.doc");
  // The FIFO is created before any run, so the runs below find it already there at the output
  // name.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directories(temp_.file("folder.doc"));
  fs::create_directories(temp_.file("folder.glb"));
  // The export onto the FIFO is refused by the file-name check first, since its name ends in .doc
  // and not .glb or .gltf.
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{"import", example_, "--mode", "new", "-o", fifo}, "it is not a regular file"},
      {{"import", example_, "--mode", "new", "-o", temp_.file("folder.doc")}, "it is a folder"},
      {{"export", first + "/House.doc", temp_.file("folder.glb")}, "it is a folder"},
      {{"export", first + "/House.doc", fifo}, "no .glb or .gltf file name"},
  };
  // Each refused command must exit non-zero and give its reason on stderr.
  for (const auto& [command, reason] : refused) {
    const ProcessResult failed = talvo(command);
    EXPECT_NE(failed.exitCode, 0) << command.back();
    EXPECT_NE(failed.err.find(reason), std::string::npos) << failed.err;
  }
  // The FIFO is still a FIFO, and both folders are still empty, so none of the refused outputs was
  // replaced or filled.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(temp_.file("folder.doc")) && fs::is_empty(temp_.file("folder.glb")));
  // If the FIFO were opened for reading, this run would wait for a writer. Exiting 1 shows it was
  // refused without being read.
  EXPECT_EQ(talvo({"dump", fifo}).exitCode, 1) << "a FIFO is not read, so it cannot hold the run";
}

// A preferences or documents folder that is a file: the import goes on, and says what it
// could not keep.
TEST_F(PluginHost, FoldersThatAreFilesAreWarnedAbout) {
  // Regular files sit where the preferences and documents folders would go.
  const std::string folder = temp_.file("files");
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/prefs") << "not a folder";
  std::ofstream(folder + "/documents") << "not a folder";
  const ProcessResult r = runTalvo(
      {"import", example_, "--mode", "new", "--save-preset", "Kept", "-o", folder + "/House.doc"}, folder);
  // The warnings go to stdout and name the exact paths that could not be used.
  EXPECT_NE(r.out.find("Warning: the preferences cannot be saved in " + folder + "/prefs"), std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("Warning: Material folder cannot be created: " + folder + "/documents/TalvoTempFolder"),
      std::string::npos)
      << r.out;
  // The blocking files keep their contents and were not replaced by folders.
  EXPECT_EQ(readWhole(folder + "/prefs"), "not a folder");
  EXPECT_EQ(readWhole(folder + "/documents"), "not a folder");
  // The document is still written despite both warnings.
  EXPECT_TRUE(std::filesystem::exists(folder + "/House.doc")) << r.err;
}

}  // namespace
