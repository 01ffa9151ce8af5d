/*
 * Tests the host's text helpers: conversion between 8-bit text and UTF-8, repair of invalid UTF-8,
 * upper-casing, splitting on a separator, number parsing and formatting, filename parts and
 * suffixes, and typed values in containers with default reads.
 */
#include "host/text.h"

#include <gtest/gtest.h>

#include "host/filename.h"
#include "host/values.h"

namespace {

TEST(HostText, EightBitTextRoundTripsThroughWindows1252) {
  // 0x80 euro, 0x9F Y diaeresis, 0xE9 e acute, 0xFC u diaeresis.
  const std::string bytes = "Caf\xE9 \x80 \x9F \xFC";
  // Each byte maps to one character in UTF-8, so the round trip through stringTo8Bit gives back
  // the original bytes exactly.
  const host::String text = host::stringFrom8Bit(bytes);
  EXPECT_EQ(text, "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xC3\xBC");
  EXPECT_EQ(host::stringTo8Bit(text), bytes);
  // A character the encoding cannot hold becomes '?'.
  EXPECT_EQ(host::stringTo8Bit("\xE6\x97\xA5"), "?");
}

TEST(HostText, InvalidUtf8BecomesReplacementCharacters) {
  // Each invalid byte becomes one replacement sequence, while valid bytes around it are kept.
  EXPECT_EQ(host::stringFromUtf8("a\xFF"
                                 "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(host::stringFromUtf8("\xC3"), "\xEF\xBF\xBD");                  // cut sequence
  EXPECT_EQ(host::stringFromUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
  EXPECT_EQ(host::stringFromUtf8("\xC3\xA9"), "\xC3\xA9");
}

TEST(HostText, UpperSplitAndNumbers) {
  // Upper-casing also applies to the two-byte UTF-8 letter, not only to ASCII.
  EXPECT_EQ(host::toUpper("chSize_\xC3\xA9"), "CHSIZE_\xC3\x89");
  const auto parts = [](std::string_view text) {
    std::vector<std::string> out;
    host::forEachPart(text, '_', [&](std::string_view part) { out.emplace_back(part); });
    return out;
  };
  // Every separator ends a part, so a leading, doubled or trailing separator yields an empty part,
  // and empty text still yields one empty part.
  EXPECT_EQ(parts("C4D__A_"), (std::vector<std::string>{"C4D", "", "A", ""}));
  EXPECT_EQ(parts(""), (std::vector<std::string>{""}));
  EXPECT_EQ(parts("_"), (std::vector<std::string>{"", ""}));

  struct Case {
    const char* text;
    int32_t value;
    bool error;
  };
  // Surrounding spaces and a sign are accepted. Empty text, trailing characters and values outside
  // the int32 range all set the error flag and return 0.
  const Case cases[] = {{"12", 12, false}, {" -3 ", -3, false}, {"+7", 7, false},
                        {"", 0, true},     {"12a", 0, true},    {"99999999999", 0, true}};
  for (const Case& c : cases) {
    bool error = false;
    EXPECT_EQ(host::toInt32(c.text, &error), c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  EXPECT_EQ(host::realToString(0.25), "0.25");
  // Trailing zeros and a bare decimal point are dropped, and 1.0004 is rounded so that it prints
  // as 1.
  EXPECT_EQ(host::realToString(12.0), "12");
  EXPECT_EQ(host::realToString(1.0004), "1");
  EXPECT_LT(host::compareStrings("a", "b"), 0);
}

TEST(HostFilename, PartsAndSuffixes) {
  const host::Filename f("C:\\Models\\House.talvo");
  EXPECT_EQ(f.file().string(), "House.talvo");
  EXPECT_EQ(f.title(), "House");
  EXPECT_EQ(f.directory().string(), "C:\\Models");
  EXPECT_TRUE(f.checkSuffix("TALVO"));  // letter case is ignored
  // The suffix must follow a dot in the last path component, so a bare name or a dotted directory
  // does not match.
  EXPECT_FALSE(host::Filename("a/TALVO").checkSuffix("TALVO"));
  EXPECT_FALSE(host::Filename("dir.TALVO/file").checkSuffix("TALVO"));

  host::Filename g("out/scene.TALVO");
  g.setSuffix("json");
  EXPECT_EQ(g.string(), "out/scene.json");
  g.clearSuffix();
  EXPECT_EQ(g.string(), "out/scene");
  // Joining adds one separator only when the left side does not already end with one.
  EXPECT_EQ((host::Filename("a/") + host::Filename("b")).string(), "a/b");
  EXPECT_EQ((host::Filename("a") + host::Filename("b")).string(), "a/b");
}

TEST(HostValue, TagsAndContainerDefaults) {
  host::Container c;
  c.setInt32(1, 5);
  c.setReal(2, 0.5);
  c.setString(3, "x");
  c.setFilename(4, host::Filename("tex"));
  c.setVector(5, {1, 2, 3});
  EXPECT_EQ(c.getValue(1)->type(), host::kValueInteger);
  EXPECT_EQ(c.getValue(2)->type(), host::kValueReal);
  EXPECT_EQ(c.getValue(3)->type(), host::kValueString);
  EXPECT_EQ(c.getValue(4)->type(), host::kValueFilename);
  EXPECT_EQ(c.getValue(5)->type(), host::kValueVector);
  EXPECT_EQ(host::HostValue().type(), host::kValueNone);
  // A missing id, or a value of another tag, reads as the default.
  EXPECT_EQ(c.getInt32(99, 7), 7);
  // A value stored as real reads through getInt32 as the default; the id's own value is left
  // alone.
  EXPECT_EQ(c.getInt32(2, 7), 7);
  EXPECT_EQ(c.getReal(2), 0.5);
  c.setInt32(1, 6);  // setting again keeps the id's place
  EXPECT_EQ(c.entries().front().first, 1);
  EXPECT_EQ(c.getInt32(1), 6);
  host::Container copy = c;
  // Copies compare equal by their entries, so removing an id from one makes the two differ.
  EXPECT_EQ(copy, c);
  EXPECT_TRUE(c.remove(1));
  EXPECT_NE(copy, c);
}

}  // namespace
