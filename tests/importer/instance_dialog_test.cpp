// The instance dialog on library groups made in code, worked through its tree view by a
// scripted user who reads the drawn rows; and its preselection in an update import.
#include <gtest/gtest.h>

#include "host/app.h"
#include "host/dialog.h"
#include "host/file.h"
#include "host/resource.h"
#include "host/scene.h"
#include "instance_answers.h"
#include "loader_fixture.h"
#include "scenegen/scenegen.h"
#include "talvo_import_c4d_command.h"
#include "talvo_import_c4d_controller.h"
#include "talvo_import_c4d_dialog.h"
#include "talvo_import_c4d_instance_dialog.h"
#include "talvo_import_c4d_loader.h"
#include "talvo_import_c4d_message.h"
#include "talvo_import_c4d_tables.h"
#include "talvo_import_c4d_tag_nosort.h"
#include "talvo_import_c4d_tag_noupdate.h"
#include "talvo_import_c4d_tag_null.h"
#include "talvo_import_c4d_tag_talvo.h"

namespace {

using namespace talvo_test;
using host::HostValue;

// A row as a person reads it: name, the three toggles (o: on, -: off) and the count.
std::string shown(const host::TreeRow& row) {
  auto on = [&](size_t c) { return !row.cells[c].empty() && !row.cells[c].front().dimmed ? 'o' : '-'; };
  const std::string count = row.cells[5].empty() ? "" : row.cells[5].front().text;
  return row.name + " " + on(0) + on(1) + on(2) + " " + count + (row.selected ? " *" : "");
}

class InstanceDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
    ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
    ASSERT_TRUE(talvo::registerObjectNode() && talvo::registerNoUpdateTag() && talvo::registerImportCommands());
    loader_ = std::make_unique<talvo::SceneLoader>(options_, file_);
    tables_ = std::make_unique<talvo::IndexTables>(*loader_, options_);
  }
  void TearDown() override {
    host::app::setDialogUser(nullptr);
    tables_.reset();
    loader_.reset();
    host::app::resetPlugins();
    host::app::reset();
  }

  // Library groups: name, class, count, and the preselection "o" (objects), "i"
  // (instances), "l" (instances, sources kept) or "" (nothing).
  void groups(std::initializer_list<std::tuple<const char*, int32_t, int32_t, const char*>> list) {
    for (const auto& [name, classIndex, count, chosen] : list) {
      talvo::LibraryGroup* g = tables_->libraryGroups.append();
      g->name = name;
      g->classIndex = classIndex;
      g->memberCount = count;
      const std::string c = chosen;
      g->asObjects = c == "o";
      g->asInstances = c == "i" || c == "l";
      g->sourcesLocked = c == "l";
    }
  }

  // Opens the dialog, lets `work` act in it, and confirms unless it closed it.
  bool open(const std::function<void(host::GeModalDialog&)>& work) {
    host::app::setDialogUser([&](host::GeModalDialog& dialog) {
      work(dialog);
      if (dialog.isOpen()) host::userPress(dialog, host::kDialogOk);
    });
    talvo::cDlgInstance dialog(*tables_);
    return dialog.open();
  }

  static std::vector<std::string> rows(const host::GeDialog& d) {
    std::vector<std::string> out;
    for (const host::TreeRow& row : d.treeRows(talvo::kGadgetInstanceTree)) out.push_back(shown(row));
    return out;
  }
  static void click(host::GeModalDialog& d, int32_t row, int32_t column) {
    EXPECT_TRUE(host::userTreeClick(d, talvo::kGadgetInstanceTree, row, column));
  }
  std::string chosen() const {
    std::string out;
    for (const talvo::LibraryGroup& g : tables_->libraryGroups)
      out += g.name + ":" + (g.asObjects ? "o" : "") + (g.asInstances ? "i" : "") + (g.sourcesLocked ? "l" : "") + " ";
    return out;
  }

  talvo::ImportOptions options_;
  host::BaseFile file_;
  std::unique_ptr<talvo::SceneLoader> loader_;
  std::unique_ptr<talvo::IndexTables> tables_;
};

// The rows show the groups as the scene index preset them; the columns, their headers and
// the cells are drawn as the dialog draws them.
TEST_F(InstanceDialog, RowsShowTheGroupsAndTheirPreselection) {
  groups({{"Window", 3, 10, "l"}, {"Lamp", 6, 1, "i"}, {"Door", 2, 3, "o"}, {"Table", 4, 2, ""}});
  std::string seen;
  EXPECT_TRUE(open([&](host::GeModalDialog& d) {
    EXPECT_EQ(rows(d), (std::vector<std::string>{"Window -oo 10", "Lamp -o- 1", "Door o-- 3", "Table --- 2"}));
    const host::TreeRow& lamp = d.treeRows(talvo::kGadgetInstanceTree)[1];
    ASSERT_EQ(lamp.cells[4].size(), 1u);
    EXPECT_EQ(lamp.cells[4].front().id, talvo::kIconTypeLeft) << "a lamp's class";
    ASSERT_EQ(d.treeRows(talvo::kGadgetInstanceTree)[0].cells[4].size(), 1u);
    EXPECT_EQ(d.treeRows(talvo::kGadgetInstanceTree)[0].cells[4].front().id, talvo::kIconTypeRight);
    seen = host::describeDialog(d);
  }));
  EXPECT_NE(seen.find("cobj \"Obj\" | cins \"Inst\" | cupd \"Lock\" | name \" Library part\" | type \"Type\" | "
                      "cnt0 \"Count\""),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("icon 5140 dimmed | icon 5126 | icon 1028680 | Window | icon 1033711 | 10"), std::string::npos)
      << seen;
  EXPECT_EQ(chosen(), "Window:il Lamp:i Door:o Table: ");
  EXPECT_EQ(tables_->chosenGroupCount, 3);
}

// Clicks on the toggles: objects clear instances and sources; instances clear objects and
// offer the sources; the sources toggle only works with instances; a double click turns a
// row over; every selected row follows the clicked one and is deselected.
TEST_F(InstanceDialog, TogglesFollowTheirRules) {
  groups({{"A", 0, 1, "l"}, {"B", 0, 1, ""}, {"C", 0, 1, ""}, {"D", 0, 1, "i"}});
  EXPECT_TRUE(open([&](host::GeModalDialog& d) {
    click(d, 0, talvo::kColumnObjects);  // A had instances and sources kept
    EXPECT_EQ(rows(d)[0], "A o-- 1");
    click(d, 1, talvo::kColumnLocked);  // B has no instances: nothing changes
    EXPECT_EQ(rows(d)[1], "B --- 1");
    click(d, 1, talvo::kColumnInstances);
    EXPECT_EQ(rows(d)[1], "B -o- 1");
    click(d, 1, talvo::kColumnLocked);
    EXPECT_EQ(rows(d)[1], "B -oo 1");
    click(d, 1, talvo::kColumnInstances);  // off: the sources toggle goes with it
    click(d, 1, talvo::kColumnInstances);
    EXPECT_EQ(rows(d)[1], "B -o- 1");

    // Select C and D, then click the instances of A: all three take them.
    EXPECT_TRUE(host::userTreeSelect(d, talvo::kGadgetInstanceTree, 2, host::kSelectNew));
    EXPECT_TRUE(host::userTreeSelect(d, talvo::kGadgetInstanceTree, 3, host::kSelectAdd));
    EXPECT_EQ(rows(d)[2], "C --- 1 *");
    click(d, 0, talvo::kColumnInstances);
    EXPECT_EQ(rows(d), (std::vector<std::string>{"A -o- 1", "B -o- 1", "C -o- 1", "D -o- 1"}));

    // A right click offers no context menu.
    EXPECT_TRUE(host::userTreeClick(d, talvo::kGadgetInstanceTree, 0, talvo::kColumnTreeName, true));
    EXPECT_EQ(d.findGadget(talvo::kGadgetInstanceTree)->treeMenu.size(), 0u);
    // A click elsewhere selects the row alone.
    click(d, 3, talvo::kColumnTreeName);
    EXPECT_EQ(rows(d)[3], "D -o- 1 *");
    click(d, 3, talvo::kColumnCount);
    EXPECT_TRUE(host::userTreeDoubleClick(d, talvo::kGadgetInstanceTree, 3, talvo::kColumnTreeName));
    EXPECT_EQ(rows(d)[3], "D o-- 1 *");
    EXPECT_TRUE(host::userTreeDoubleClick(d, talvo::kGadgetInstanceTree, 3, talvo::kColumnTreeName));
    EXPECT_EQ(rows(d)[3], "D -oo 1 *");
  }));
  EXPECT_EQ(chosen(), "A:i B:i C:i D:il ");
}

// The column actions set, clear or turn every row's switch and leave the sources alone.
TEST_F(InstanceDialog, ColumnActionsWorkOnEveryRow) {
  groups({{"A", 0, 1, "l"}, {"B", 0, 1, "o"}, {"C", 0, 1, ""}});
  EXPECT_TRUE(open([&](host::GeModalDialog& d) {
    auto act = [&](int32_t gadget, int32_t value) { EXPECT_TRUE(host::userSet(d, gadget, HostValue::integer(value))); };
    act(talvo::kGadgetAllObjects, 3);
    EXPECT_EQ(rows(d), (std::vector<std::string>{"A o-- 1", "B --- 1", "C o-- 1"}));
    act(talvo::kGadgetAllInstances, 1);
    EXPECT_EQ(rows(d), (std::vector<std::string>{"A -oo 1", "B -o- 1", "C -o- 1"})) << "A's sources kept";
    act(talvo::kGadgetAllInstances, 2);
    EXPECT_EQ(rows(d), (std::vector<std::string>{"A --- 1", "B --- 1", "C --- 1"}));
    act(talvo::kGadgetAllObjects, 1);
    EXPECT_EQ(rows(d), (std::vector<std::string>{"A o-- 1", "B o-- 1", "C o-- 1"}));
    act(talvo::kGadgetAllObjects, 2);
  }));
  EXPECT_EQ(tables_->chosenGroupCount, 0) << "nothing chosen";
  EXPECT_EQ(chosen(), "A:l B: C: ") << "the sources flag stays as it was";
}

// Header clicks sort by a column, again reverse; equal values keep their names ascending;
// a single row does not sort; confirming writes each row to its own group.
TEST_F(InstanceDialog, HeaderClicksSortTheRows) {
  groups({{"C", 0, 2, "o"}, {"A", 0, 3, ""}, {"D", 0, 3, ""}, {"B", 0, 2, ""}});
  auto header = [](host::GeModalDialog& d, int32_t column) {
    EXPECT_TRUE(host::userTreeHeaderClick(d, talvo::kGadgetInstanceTree, column));
  };
  auto names = [](const host::GeDialog& d) {
    std::string out;
    for (const host::TreeRow& row : d.treeRows(talvo::kGadgetInstanceTree)) out += row.name;
    return out;
  };
  EXPECT_TRUE(open([&](host::GeModalDialog& d) {
    header(d, talvo::kColumnCount);
    EXPECT_EQ(names(d), "BCAD");
    header(d, talvo::kColumnCount);
    EXPECT_EQ(names(d), "ADBC") << "descending, equal counts still by name";
    header(d, talvo::kColumnTreeName);
    EXPECT_EQ(names(d), "DCBA") << "a new column keeps the direction";
    header(d, talvo::kColumnTreeName);
    EXPECT_EQ(names(d), "ABCD");
    header(d, talvo::kColumnObjects);
    EXPECT_EQ(names(d), "ABDC");
    // The selection moves with its row; C keeps its own group.
    EXPECT_TRUE(host::userTreeSelect(d, talvo::kGadgetInstanceTree, 3, host::kSelectNew));
    header(d, talvo::kColumnTreeName);
    EXPECT_EQ(rows(d).back(), "D --- 3");
    EXPECT_EQ(rows(d)[2], "C o-- 2 *");
    click(d, 2, talvo::kColumnInstances);
  }));
  EXPECT_EQ(chosen(), "C:i A: D: B: ");

  tables_->libraryGroups.release();
  groups({{"Only", 0, 1, ""}});
  EXPECT_TRUE(open([&](host::GeModalDialog& d) {
    header(d, talvo::kColumnTreeName);
    header(d, talvo::kColumnCount);
    EXPECT_EQ(rows(d), std::vector<std::string>{"Only --- 1"});
  }));
}

// Cancelling leaves the groups as they were; a dialog that cannot make its rows does not
// open and says so.
TEST_F(InstanceDialog, CancelAndFailures) {
  groups({{"A", 0, 1, "o"}});
  EXPECT_FALSE(open([&](host::GeModalDialog& d) {
    click(d, 0, talvo::kColumnObjects);
    host::userPress(d, host::kDialogCancel);
  }));
  EXPECT_EQ(chosen(), "A:o ");
  // Each allocation failing in turn: the dialog either could not make its rows and does not
  // open, or opens whole; nothing is left behind.
  host::app::setDialogUser([](host::GeModalDialog& d) { host::userPress(d, host::kDialogOk); });
  for (int64_t n = 1;; ++n) {
    const int64_t live = host::app::liveAllocations();
    bool opened = false, failed = false;
    {
      talvo::cDlgInstance dialog(*tables_);
      host::app::failAllocationAt(n);
      opened = dialog.open();
      failed = dialog.setupFailed();
      host::app::failAllocationAt(0);
    }
    EXPECT_EQ(host::app::liveAllocations(), live) << n;
    EXPECT_NE(opened, failed) << n;
    if (!failed) break;
    ASSERT_LT(n, 50);
  }
}

// In an update, the rows show what the earlier import built: here every part as
// instances with its sources kept.
TEST(InstanceDialogUpdate, TheUpdatePreselectionIsShownInTheRows) {
  TempFolder temp;
  host::app::setPluginFolder(TALVO_BINARY_DIR "/plugins/TALVO_import_r16");
  host::app::setDocumentsFolder(temp.file("documents"));
  ASSERT_TRUE(host::initResource(TALVO_SOURCE_RES_DIR));
  ASSERT_TRUE(talvo::registerTalvoTag() && talvo::registerNewNullTag() && talvo::registerNoSortTag() &&
              talvo::registerNoUpdateTag() && talvo::registerObjectNode());
  host::app::setConsoleSink([](const host::String&) {});
  host::BaseDocument* document = host::BaseDocument::alloc();
  host::insertBaseDocument(document);
  host::setActiveDocument(document);
  const std::string scene = temp.file("House.TALVO");
  ASSERT_TRUE(ts::writeSceneFile(talvo::scenegen::makeExampleScene(), scene));
  std::vector<std::string> seen;
  host::app::setDialogUser([&](host::GeModalDialog& dialog) {
    if (dialog.resourceId() == talvo::kInstanceDialogResource) {
      seen = [&] {
        std::vector<std::string> out;
        for (const host::TreeRow& row : dialog.treeRows(talvo::kGadgetInstanceTree)) out.push_back(shown(row));
        return out;
      }();
      answerInstances(dialog, seen.empty() || seen[0].find("-oo") == std::string::npos ? "instances+locked" : "");
      return;
    }
    host::userPress(dialog, host::kDialogOk);
  });
  for (int run = 0; run < 2; ++run) {
    talvo::ImportController controller;
    ASSERT_EQ(controller.runImport(document, true, host::Filename(scene)), talvo::kStatusOk);
    if (run == 0) {
      EXPECT_EQ(seen, (std::vector<std::string>{"Window 120x150 --- 10", "Door 90x210 --- 3", "Ceiling Lamp --- 1"}));
    } else {
      EXPECT_EQ(controller.options().importMode, talvo::kImportUpdate);
      EXPECT_EQ(seen, (std::vector<std::string>{"Window 120x150 -oo 10", "Door 90x210 -oo 3", "Ceiling Lamp -oo 1"}));
    }
  }
  host::app::setDialogUser(nullptr);
  host::app::resetDocuments();
  host::app::resetPlugins();
  host::app::reset();
}

}  // namespace
