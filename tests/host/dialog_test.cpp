// Dialogs: gadgets as a person works them, list views, user areas, the text-input dialog,
// and the dialog as a person sees it.
#include "host/dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "host/app.h"
#include "host/prefs.h"
#include "host/ui.h"
#include "host/userarea.h"

namespace {

using namespace host;

// A dialog built in code that records the commands it receives.
class Probe : public GeModalDialog {
 public:
  // Eight gadgets with ids 10 to 17, one of each kind the tests below work.
  bool createLayout() override {
    setTitle("Probe");
    addGadget(10, GadgetKind::check, "Switch");
    addGadget(11, GadgetKind::number, "Scale");
    addGadget(12, GadgetKind::angle, "Angle");
    addGadget(13, GadgetKind::popup, "Unit");
    addGadget(14, GadgetKind::list, "Imports");
    addGadget(15, GadgetKind::text, "Name");
    addGadget(16, GadgetKind::button, "Apply");
    addGadget(17, GadgetKind::integer, "Count");
    return true;
  }
  // The angle is set in radians, so π/6 shows as 30°. The popup entry with id -1 and empty text is
  // the one describeDialog shows as "----". Count is limited to 1–5, and Apply is disabled, so
  // both can be refused below.
  bool initValues() override {
    setBool(10, true);
    setFloat(11, 1.0, 0.0001, 1000.0, 0.1);
    setDegree(12, std::numbers::pi / 6, 0.0, 180.0, 1.0);
    addChild(13, 0, "Metre");
    addChild(13, -1, "");
    addChild(13, 2, "Centimetre");
    setInt32(13, 2);
    const std::vector<ListColumn> columns = {{0x6E616D65, kListColumnText}};  // 'name'
    listSetColumns(14, columns);
    for (int32_t row : {0, 1, 2}) {
      Container c;
      c.setString(0x6E616D65, "House " + int32ToString(row));
      listSetItem(14, row, c);
    }
    setInt32Limits(17, 3, 1, 5);
    enable(16, false);
    return true;
  }
  // Records the gadget id and the list message before forwarding to the base class, so tests can
  // count commands and check the last one.
  bool command(int32_t id, const Container& message) override {
    commands.push_back({id, message.getInt32(kListMessageKey)});
    return GeModalDialog::command(id, message);
  }
  std::vector<std::pair<int32_t, int32_t>> commands;
};

// Clearing the dialog user and resetting the app keeps one test's handler from answering another
// test's dialog.
class HostDialog : public ::testing::Test {
 protected:
  void TearDown() override {
    app::setDialogUser(nullptr);
    app::reset();
  }
};

// A person's values go in through the gadget and its command; values a person could not
// give are refused with the gadget named, and change nothing.
TEST_F(HostDialog, UsersSetValuesAsAPersonTypesThem) {
  Probe d;
  // The dialog user runs while open() is in progress, so every check is made on the open dialog.
  app::setDialogUser([](GeModalDialog& dialog) {
    auto& p = static_cast<Probe&>(dialog);
    String error;
    // The user gives degrees and getFloat returns radians: 45° gives π/4.
    EXPECT_TRUE(userSet(p, 12, HostValue::real(45.0)));  // degrees
    double radians = 0.0;
    p.getFloat(12, radians);
    EXPECT_DOUBLE_EQ(radians, std::numbers::pi / 4);
    EXPECT_TRUE(userSet(p, 12, HostValue::integer(180))) << "the upper limit itself";
    EXPECT_TRUE(userSet(p, 11, HostValue::real(1000.0)));
    EXPECT_TRUE(userSet(p, 13, HostValue::integer(0)));

    struct Refused {
      int32_t id;
      HostValue value;
      const char* error;
    };
    // Each value must fail with the gadget's message containing the given text; an error string is
    // shared across all of them.
    const Refused refused[] = {
        {11, HostValue::real(5000.0), "dialog 0: gadget 11 (Scale) takes 0.0001 to 1000, not 5000"},
        {11, HostValue::real(-1.0), "takes 0.0001 to 1000, not -1"},
        {12, HostValue::real(181.0), "gadget 12 (Angle) takes 0 to 180, not 181"},
        {13, HostValue::integer(-1), "gadget 13 (Unit) has no entry -1"},
        {13, HostValue::integer(7), "has no entry 7"},
        {10, HostValue::integer(2), "takes 0 or 1"},
        {17, HostValue::real(2.5), "takes a whole number, not 2.5"},
        {17, HostValue::integer(6), "takes 1 to 5, not 6"},
        {15, HostValue::integer(1), "takes a text"},
        {16, HostValue::integer(1), "gadget 16 (Apply) is disabled"},
        {99, HostValue::integer(1), "no gadget 99"},
    };
    const size_t before = p.commands.size();
    for (const Refused& r : refused) {
      EXPECT_FALSE(userSet(p, r.id, r.value, &error)) << r.error;
      EXPECT_NE(error.find(r.error), String::npos) << error;
    }
    EXPECT_EQ(p.commands.size(), before) << "a refused value delivers no command";
    EXPECT_FALSE(userPress(p, 16, &error));
    EXPECT_NE(error.find("is disabled"), String::npos);

    // A selection given as {2, 0} is stored in row order as {0, 2}, and a list command carrying
    // kListSelectionChanged follows.
    EXPECT_TRUE(userSelect(p, 14, {2, 0}));
    EXPECT_EQ(p.listGetSelection(14), (std::vector<int32_t>{0, 2})) << "in row order";
    EXPECT_EQ(p.commands.back(), (std::pair<int32_t, int32_t>{14, kListSelectionChanged}));
    EXPECT_FALSE(userSelect(p, 14, {3}, &error));
    EXPECT_NE(error.find("has no row 3"), String::npos);
    userPress(p, kDialogOk);
  });
  EXPECT_TRUE(d.open());
  double scale = 0.0;
  d.getFloat(11, scale);
  EXPECT_EQ(scale, 1000.0);
}

// What a person sees: the title, each gadget with its caption and value, angles in
// degrees, popup entries, list rows with the selection, disabled gadgets.
TEST_F(HostDialog, DescribingShowsTheDialogAsAPersonSeesIt) {
  Probe d;
  String seen;
  app::setDialogUser([&](GeModalDialog& dialog) {
    const std::vector<int32_t> second = {1};
    // Row 1 is selected in code, not through userSelect; the description marks it with "*".
    dialog.listSetSelection(14, second);
    seen = describeDialog(dialog);
  });
  d.open();
  EXPECT_EQ(seen,
            "dialog 0 \"Probe\"\n"
            "  10 check \"Switch\": on\n"
            "  11 number \"Scale\": 1 (0.0001 to 1000, step 0.1)\n"
            "  12 angle \"Angle\": 30\u00b0 (0\u00b0 to 180\u00b0, step 1\u00b0)\n"
            "  13 popup \"Unit\": 2 Centimetre\n"
            "      0 Metre\n"
            "      ----\n"
            "      2 Centimetre\n"
            "  14 list \"Imports\": 3 rows\n"
            "      0 House 0\n"
            "    * 1 House 1\n"
            "      2 House 2\n"
            "  15 text \"Name\": \"\"\n"
            "  16 button \"Apply\", disabled\n"
            "  17 integer \"Count\": 3 (1 to 5, step 1)\n");
}

// The text-input dialog gives the edited text when confirmed and nothing when cancelled.
TEST_F(HostDialog, TheTextInputDialogEditsOneText) {
  String text = "Preset";
  app::setDialogUser([](GeModalDialog& dialog) {
    ASSERT_EQ(dialog.resourceId(), kTextInputDialog);
    String shown;
    dialog.getString(kTextInputGadget, shown);
    EXPECT_EQ(shown, "Preset");
    userSet(dialog, kTextInputGadget, HostValue::string("Interior"));
    userPress(dialog, kDialogOk);
  });
  // renameDialog changes the text only when the dialog is confirmed; after a cancel it returns
  // false and leaves the text as it was.
  EXPECT_TRUE(renameDialog(text));
  EXPECT_EQ(text, "Interior");
  app::setDialogUser([](GeModalDialog& dialog) { userPress(dialog, kDialogCancel); });
  EXPECT_FALSE(renameDialog(text));
  EXPECT_EQ(text, "Interior");
}

// A user area draws into a canvas of the size the layout gives it, over the background.
class Square : public GeUserArea {
 public:
  // These sizes, 4×3, become the canvas size checked below.
  bool getMinSize(int32_t& w, int32_t& h) override { return w = 4, h = 3, true; }
  void drawMsg(int32_t, int32_t, int32_t, int32_t, const Container&) override {
    BaseBitmap* red = BaseBitmap::alloc();
    red->init(2, 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 2; ++x) red->setPixel(x, y, {255, 0, 0, x == 0 ? uint8_t(255) : uint8_t(0)});
    // The 2×2 bitmap goes to x -1..0 and y 1..2. Column 0, which is opaque, lands at x=-1 off the
    // canvas, and column 1 has alpha 0, so every canvas pixel keeps the background.
    drawBitmap(red, -1, 1, 2, 2, 0, 0, 2, 2, kBitmapDrawAlpha);  // half outside, one column transparent
    BaseBitmap::free(red);
  }
};

TEST_F(HostDialog, UserAreasDrawIntoACanvasOfTheirSize) {
  Square area;
  class WithArea : public GeModalDialog {
   public:
    explicit WithArea(GeUserArea& a) : area_(a) {}
    // Adding the user-area gadget and attaching the area are chained, so the layout fails if
    // either step fails.
    bool createLayout() override { return addGadget(20, GadgetKind::userArea, "Area") && attachUserArea(20, area_); }

   private:
    GeUserArea& area_;
  } dialog(area);
  dialog.open();
  ASSERT_NE(area.canvas(), nullptr) << "drawn when the dialog opened";
  EXPECT_EQ(area.canvas()->getBw(), 4);
  EXPECT_EQ(area.canvas()->getBh(), 3);
  const Pixel background = interfaceColor(kColorBackground);
  EXPECT_EQ(area.canvas()->getPixel(0, 0), background);
  EXPECT_EQ(area.canvas()->getPixel(0, 1), background) << "the opaque column fell outside";
  EXPECT_EQ(area.canvas()->getPixel(0, 2), background) << "the transparent column shows the background";
  EXPECT_EQ(area.canvas()->getPixel(3, 2), background);
}

// Containers hold containers, also in the world preferences kept between runs.
TEST_F(HostDialog, ContainersNestAndPersist) {
  // The id 7 given to the inner container must survive both nesting and storage.
  Container inner(7);
  inner.setString(11401, "Interior");
  inner.setReal(12405, 0.01);
  Container outer;
  outer.setInt32(1006, 1);
  outer.setContainer(1010, inner);
  ASSERT_NE(outer.getContainer(1010), nullptr);
  EXPECT_EQ(outer.getContainer(1010)->getString(11401), "Interior");
  // Asking for a container at a key that holds an integer gives null.
  EXPECT_EQ(outer.getContainer(1006), nullptr);
  EXPECT_EQ(outer.getContainer(1010)->id(), 7);
  EXPECT_TRUE(outer == Container(outer));

  // Stored, then read back from the file after another folder was in use.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("talvo_dialog_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "other");
  app::setPreferencesFolder(folder.string());
  ASSERT_TRUE(setWorldPluginData(1027288, outer));
  // Under another preferences folder nothing is found; back in the first folder, the data is read
  // from its file with the nested id and real value intact.
  app::setPreferencesFolder((folder / "other").string());
  EXPECT_EQ(getWorldPluginData(1027288), nullptr);
  app::setPreferencesFolder(folder.string());
  const Container* stored = getWorldPluginData(1027288);
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->getContainer(1010), nullptr);
  EXPECT_EQ(stored->getContainer(1010)->getReal(12405), 0.01);
  EXPECT_EQ(stored->getContainer(1010)->id(), 7);
  std::filesystem::remove_all(folder);
}

}  // namespace
