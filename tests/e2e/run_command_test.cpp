// talvo run: a registered command on a document with objects selected by path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../importer/loader_fixture.h"
#include "host/document_file.h"
#include "host/scene.h"
#include "run_talvo.h"

namespace {

using namespace talvo_test;
using Names = std::vector<std::string>;

// Command ids given to run as its second argument; the tests below use the first to sort children
// by name and the second to remove empty null objects.
constexpr const char* kSorter = "1027293";
constexpr const char* kCleaner = "1027292";

class RunCommand : public ::testing::Test {
 protected:
  // A document with "House" over "Doors / Windows" (b, a) and "Roof" (d, c), and "Garden"
  // at the top level; `selected` marks "Doors / Windows" as selected in the file.
  std::string writeDocument(const std::string& name, bool selected) {
    // The document is built in memory, saved to a file in the temp folder and freed, so each test
    // starts from a file that the tool loads itself.
    host::BaseDocument* document = host::BaseDocument::alloc();
    host::BaseObject* lastTop = nullptr;
    // Inserting after lastTop at the top level, or after the parent's last child below it, keeps
    // objects in call order, so "Garden" is objects[0] and "House" is objects[1], as the tests
    // index them.
    auto add = [&](host::BaseObject* parent, const std::string& n) {
      host::BaseObject* o = host::BaseObject::alloc(host::kObjectNull);
      o->setName(n);
      document->insertObject(o, parent, parent ? parent->getDownLast() : lastTop);
      if (!parent) lastTop = o;
      return o;
    };
    add(nullptr, "Garden");
    host::BaseObject* house = add(nullptr, "House");
    host::BaseObject* doors = add(house, "Doors / Windows");
    host::BaseObject* roof = add(house, "Roof");
    add(doors, "b");
    add(doors, "a");
    add(roof, "d");
    add(roof, "c");
    // With this flag set, run finds a selection in the file and needs no --select.
    doors->setSelected(selected);
    const std::string file = temp_.file(name);
    EXPECT_TRUE(host::saveDocument(*document, host::Filename(file)));
    host::BaseDocument::free(document);
    return file;
  }

  // Each call runs the tool as a separate process, given the temp folder's path, and returns its
  // exit code and captured output.
  ProcessResult talvo(const std::vector<std::string>& args) { return runTalvo(args, temp_.path().string()); }

  // Reloads a file as JSON so whole documents can be compared with ==; if loading fails, the
  // expectation fails and an empty Json comes back, which differs from any real document.
  static host::Json load(const std::string& file) {
    host::BaseDocument* document = host::loadDocument(host::Filename(file));
    EXPECT_NE(document, nullptr) << file;
    if (!document) return {};
    host::Json json = host::documentToJson(*document, true);
    host::BaseDocument::free(document);
    return json;
  }

  static Names childNames(const host::Json& object) {
    Names out;
    // at() throws for an object without a "children" key, so the test fails rather than getting an
    // empty list.
    for (const auto& child : object.at("children")) out.push_back(child.at("name").get<std::string>());
    return out;
  }

  TempFolder temp_;
};

TEST_F(RunCommand, SortsBelowTheObjectsItsPathsSelect) {
  const std::string doc = writeDocument("house.doc", false);
  const std::string bytes = readWhole(doc);
  const std::string out = temp_.file("sorted.doc");
  // "\\/" in C++ becomes \/ on the command line, escaping the slash inside the name so the path is
  // House then "Doors / Windows", not three levels.
  const ProcessResult r = talvo({"run", kSorter, doc, "--select", "House/Doors \\/ Windows", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With -o the input file must stay byte for byte as it was.
  EXPECT_EQ(readWhole(doc), bytes);
  const host::Json sorted = load(out);
  const host::Json& house = sorted.at("objects").at(1);
  // Only the selected null's children are sorted: b,a becomes a,b, while Roof keeps d,c. The
  // selection from --select is saved in the output.
  EXPECT_EQ(childNames(house.at("children").at(0)), (Names{"a", "b"}));
  EXPECT_EQ(childNames(house.at("children").at(1)), (Names{"d", "c"}));
  EXPECT_TRUE(house.at("children").at(0).at("selected").get<bool>());

  // Two selected siblings under House, saved back to DOC.
  const ProcessResult both =
      talvo({"run", kSorter, out, "--select", "House/Roof", "--select", "House/Doors \\/ Windows"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  const host::Json again = load(out);
  const host::Json& houseAgain = again.at("objects").at(1);
  // Without -o the result is written back to out. House's children were already in order, and
  // Roof's go from d,c to c,d.
  EXPECT_EQ(childNames(houseAgain), (Names{"Doors / Windows", "Roof"}));
  EXPECT_EQ(childNames(houseAgain.at("children").at(1)), (Names{"c", "d"}));
}

TEST_F(RunCommand, UndoGivesBackTheDocumentAsLoaded) {
  const std::string doc = writeDocument("house.doc", true);
  const std::string out = temp_.file("undone.doc");
  // The saved selection is what the command sorts below.
  const ProcessResult r = talvo({"run", kSorter, doc, "--undo", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Running the command and then undoing it must give a document equal to the input, with both
  // loaded and compared as JSON.
  EXPECT_EQ(load(out), load(doc));
}

// The cleaner below a selected null: its empty children and then the null itself go, the
// console counts them, and undo gives everything back.
TEST_F(RunCommand, TheCleanerRemovesTheEmptyNullsBelowTheSelectionAndUndoBringsThemBack) {
  const std::string doc = writeDocument("house.doc", false);
  const std::string out = temp_.file("cleaned.doc");
  const ProcessResult r = talvo({"run", kCleaner, doc, "--select", "House/Roof", "-o", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Roof's two empty children c and d, then Roof itself, make the count of 3, leaving House with
  // only "Doors / Windows".
  EXPECT_NE(r.out.find("=====================================\nRemoved empty Null Objects:   3\n"
                       "=====================================\n"),
            std::string::npos)
      << r.out;
  const host::Json cleaned = load(out);
  EXPECT_EQ(childNames(cleaned.at("objects").at(1)), (Names{"Doors / Windows"}));

  const std::string undone = temp_.file("undone.doc");
  ASSERT_EQ(talvo({"run", kCleaner, doc, "--select", "House/Roof", "--undo", "-o", undone}).exitCode, 0);
  // The undone document differs from the input only in Roof being marked selected, because
  // --select sets the selection and undo does not clear it.
  host::Json expected = load(doc);
  expected.at("objects").at(1).at("children").at(1).at("selected") = true;  // the selection stays
  EXPECT_EQ(load(undone), expected);
}

TEST_F(RunCommand, ADisabledCommandOrABadRequestLeavesTheDocumentUntouched) {
  const std::string doc = writeDocument("house.doc", false);
  const std::string bytes = readWhole(doc);
  // Exit code 1 means the command was disabled and 2 means the request was rejected; either way an
  // error is printed.
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"run", kSorter, doc}, 1},                                // nothing selected: disabled
      {{"run", "1027000", doc, "--select", "House"}, 2},         // no such command
      {{"run", "sorter", doc, "--select", "House"}, 2},          // no id at all
      {{"run", kSorter, doc, "--select", "House/Attic"}, 2},     // no such object
      {{"run", kSorter, doc, "--select", "House/Doors / Windows"}, 2},  // "/" not escaped
      {{"run", kSorter, doc, "--select", "House", "--select", "Roof"}, 2},  // Roof is below House
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    const std::string out = temp_.file("out.doc");
    args.insert(args.end(), {"-o", out});
    const ProcessResult r = talvo(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << args[1] << " " << args.back();
    EXPECT_FALSE(r.err.empty()) << args[1];
    EXPECT_EQ(readWhole(doc), bytes);
    // Every case reuses the same output name, which works because no case may create the file.
    EXPECT_FALSE(std::filesystem::exists(out)) << args[1];
  }
  // Without -o nothing is written back either.
  EXPECT_EQ(talvo({"run", kSorter, doc}).exitCode, 1);
  // These runs would save back into doc itself, so its bytes are checked once more after both
  // fail.
  EXPECT_EQ(talvo({"run", kSorter, doc, "--select", "Attic"}).exitCode, 2);
  EXPECT_EQ(readWhole(doc), bytes);
}

}  // namespace
