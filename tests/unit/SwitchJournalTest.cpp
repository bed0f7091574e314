/*
 * Tests SwitchJournal's text form: journals built in code must decode back to the same record and
 * re-encode to the same text, decode must report on which line each entry stands, and texts that
 * are cut short, malformed or carry extra lines must be refused. copyEntry derives an entry's
 * temporary and backup names from one token and index, as the journal's own name helpers do.
 * roundTrips supplies the cases for the parameterised round trip, and its first case is also the
 * base of the line-number test. The last test checks the token and the file names built from it.
 */
#include "SwitchJournal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Entry = SwitchJournal::Entry;

// Temporary and backup both come from the same token and index, so index 0 and index 1 give
// different names within one journal.
Entry copyEntry(const std::string& folder, const std::string& name, const std::string& token,
                std::size_t index, bool hadTarget) {
  Entry e;
  e.kind = Entry::Kind::Copy;
  e.folder = folder;
  e.name = name;
  e.temporary = SwitchJournal::temporaryName(token, index);
  e.backup = SwitchJournal::backupName(token, index);
  e.hadTarget = hadTarget;
  return e;
}

// What encode records of a journal, compared field by field.
void expectSameRecord(const SwitchJournal& got, const SwitchJournal& want) {
  // Entry::line is left out here; DecodeRecordsEachEntrysLine checks it on its own, against the
  // encoded text.
  EXPECT_EQ(got.undo, want.undo);
  EXPECT_EQ(got.library, want.library);
  EXPECT_EQ(got.previous, want.previous);
  EXPECT_EQ(got.replacedSet, want.replacedSet);
  EXPECT_EQ(got.renameFrom, want.renameFrom);
  EXPECT_EQ(got.renameTo, want.renameTo);
  EXPECT_EQ(got.renameVia, want.renameVia);
  // ASSERT rather than EXPECT, so the loop never indexes past the shorter list.
  ASSERT_EQ(got.entries.size(), want.entries.size());
  for (std::size_t i = 0; i < got.entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const Entry& g = got.entries[i];
    const Entry& w = want.entries[i];
    EXPECT_EQ(g.kind, w.kind);
    EXPECT_EQ(g.folder, w.folder);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.temporary, w.temporary);
    EXPECT_EQ(g.backup, w.backup);
    EXPECT_EQ(g.hadTarget, w.hadTarget);
  }
}

struct RoundTrip {
  const char* title;
  SwitchJournal journal;
};

// gtest calls this overload, so a failing case prints its title instead of the journal's raw
// bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.title; }

std::vector<RoundTrip> roundTrips() {
  // Sixteen lowercase hex digits, the same form that newToken is checked to produce.
  const std::string token = "0123456789abcdef";
  const std::string iTunes = "C:\\Music\\iTunes";
  std::vector<RoundTrip> cases;

  SwitchJournal plain;
  plain.library = "Lib B";
  plain.entries = {copyEntry(iTunes, "iTunes Library.itl", token, 0, true)};
  cases.push_back({"OneCopyNoSetNoPrevious", plain});

  // Starts from plain and adds every optional field and one entry of each of the three kinds: an
  // Aside entry carries only a backup name, and an IntoSet entry carries neither a temporary nor a
  // backup name.
  SwitchJournal every = plain;
  every.undo = true;
  every.previous = "Lib A";
  every.replacedSet = "2026-12-12 15.04.05 (2)";
  every.entries.push_back(copyEntry("C:\\Music\\Molvane\\Lib A", "Cover.jpg", token, 1, false));
  Entry aside;
  aside.kind = Entry::Kind::Aside;
  aside.folder = iTunes;
  aside.name = "iTunes Library Genius.itdb";
  aside.backup = SwitchJournal::backupName(token, 2);
  aside.hadTarget = true;
  every.entries.push_back(aside);
  Entry intoSet;
  intoSet.kind = Entry::Kind::IntoSet;
  intoSet.folder = iTunes;
  intoSet.name = "iTunes Music Library.xml";
  intoSet.hadTarget = true;
  every.entries.push_back(intoSet);
  cases.push_back({"EveryKindWithSetAndPreviousBeingUndone", every});

  // The four characters that would break a line or a field, and the escape itself.
  SwitchJournal odd = plain;
  // The literal "%0A" checks that the escape character is itself escaped, so decoding does not
  // turn the typed text into a newline.
  odd.library = "Lib\tB%0A";
  odd.previous = "A\nB\rC";
  odd.entries = {copyEntry("C:\\Music\\Molvane\\100%\tsure", "x%y\tz.itl", token, 0, true)};
  cases.push_back({"NamesThatNeedEscaping", odd});

  SwitchJournal rename;
  rename.renameFrom = "Kids";
  rename.renameTo = "Children";
  // No library line and no entries: the refusal cases below show that a rename line may stand in
  // place of the library line.
  cases.push_back({"RenameOfAnotherLibrary", rename});

  SwitchJournal caseOnly;
  caseOnly.undo = true;
  caseOnly.renameFrom = "kids";
  caseOnly.renameTo = "Kids";
  // Only this case sets renameVia, where the two names differ only in case.
  caseOnly.renameVia = SwitchJournal::renameStepName(token);
  caseOnly.library = "Kids";
  cases.push_back({"ChangeOfCaseOfTheActiveLibraryBeingUndone", caseOnly});
  return cases;
}

class SwitchJournalRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SwitchJournalRoundTrip, DecodesWhatItEncodes) {
  const SwitchJournal& written = GetParam().journal;
  SwitchJournal read;
  // On failure the encoded text is printed, so the rejected line can be seen.
  ASSERT_TRUE(SwitchJournal::decode(written.encode(), read)) << written.encode();
  expectSameRecord(read, written);
  // Encoding what was decoded must give the same text, byte for byte.
  EXPECT_EQ(read.encode(), written.encode());
}

INSTANTIATE_TEST_SUITE_P(Journals, SwitchJournalRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const auto& test) { return std::string(test.param.title); });

// The entries' lines, which the messages about a stray entry name, follow the optional lines
// before them.
TEST(SwitchJournal, DecodeRecordsEachEntrysLine) {
  // The four combinations of the optional previous and set lines move the entry lines down by
  // zero, one or two lines.
  for (const bool previous : {false, true}) {
    for (const bool set : {false, true}) {
      SCOPED_TRACE(std::string(previous ? "previous" : "") + (set ? " keep" : ""));
      SwitchJournal journal = roundTrips()[0].journal;
      if (previous) journal.previous = "Lib A";
      if (set) journal.replacedSet = "2026-12-12 15.04.05";
      // The second entry copies the first with another name, so each entry's line can be told
      // apart by its name.
      journal.entries.push_back(journal.entries[0]);
      journal.entries[1].name = "Second.itl";
      const std::string text = journal.encode();
      SwitchJournal read;
      ASSERT_TRUE(SwitchJournal::decode(text, read));
      ASSERT_EQ(read.entries.size(), 2u);
      for (const Entry& e : read.entries) {
        // The entry's line, counted from 1, is the one that names its file.
        std::size_t begin = 0;
        for (std::size_t line = 1; line < e.line; ++line) begin = text.find('\n', begin) + 1;
        const std::string shown = text.substr(begin, text.find('\n', begin) - begin);
        // The name sits between tabs because fields are tab-separated, with the folder before it
        // and the temporary name after it.
        EXPECT_NE(shown.find("\t" + e.name + "\t"), std::string::npos) << shown;
      }
      EXPECT_EQ(read.entries[1].line, read.entries[0].line + 1);
    }
  }
}

TEST(SwitchJournal, RefusesTextsThatAreNotWholeJournals) {
  // The header and the mode line that every accepted text starts with.
  const std::string head = "Molvane switch journal 1\nmode finish\n";
  const std::string copy = "copy C:\\M\\iTunes\tiTunes Library.itl\t"
                           ".molvane-0123456789abcdef-0.new\t.molvane-0123456789abcdef-0.old\t1\n";
  // Each text has exactly one defect; in the copy line, dropping its last three characters removes
  // the final field and its newline, and dropping only the last one lets "\textra" add a sixth
  // field.
  const std::vector<std::string> refused = {
      // Shorter than a header, a mode and a library (or rename) line before the end.
      head + "end\n",
      head + "\nend\n",
      "Molvane switch journal 1\nend\n",
      // A rename with more lines than its library.
      head + "rename A\tB\nlibrary B\nlibrary B\nend\n",
      head + "rename A\tB\nlibrary \nend\n",
      head + "rename A\tB\t.renaming-0123\nend\n",
      head + "rename \tB\nend\n",
      // Entries of an unknown kind, or with fields missing or extra.
      head + "library B\nmove a\tb\nend\n",
      head + "library B\n" + copy.substr(0, copy.size() - 3) + "\nend\n",
      head + "library B\n" + copy.substr(0, copy.size() - 1) + "\textra\nend\n",
      head + "library B\nprevious \nend\n",
      // Text after the end.
      head + "library B\nend\nend\n",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    SwitchJournal journal;
    EXPECT_FALSE(SwitchJournal::decode(text, journal));
  }
  SwitchJournal journal;
  // The same pieces assembled whole are accepted, so each refusal above comes from its one defect.
  EXPECT_TRUE(SwitchJournal::decode(head + "library B\n" + copy + "end\n", journal));
}

TEST(SwitchJournal, TemporaryNamesOfOneEntryShareTheirStemAndDifferBetweenEntries) {
  const std::string token = SwitchJournal::newToken();
  EXPECT_EQ(token.size(), 16u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  EXPECT_NE(SwitchJournal::temporaryName(token, 0), SwitchJournal::temporaryName(token, 1));
  const std::string temporary = SwitchJournal::temporaryName(token, 7);
  const std::string backup = SwitchJournal::backupName(token, 7);
  // Both names share everything but their last four characters; in the copy line above, the two
  // names differ only in ".new" and ".old".
  EXPECT_EQ(temporary.substr(0, temporary.size() - 4), backup.substr(0, backup.size() - 4));
  // Both hidden from every scan, and swept at start-up.
  EXPECT_EQ(temporary.rfind(".molvane-", 0), 0u);
  EXPECT_EQ(backup.rfind(".molvane-", 0), 0u);
  // A folder passing by during a rename is hidden from the scans, but is not a temporary that
  // the sweep would remove with what it holds.
  const std::string step = SwitchJournal::renameStepName(token);
  EXPECT_EQ(step.front(), '.');
  // Starts with a dot but not with the temporary prefix, so the start-up sweep leaves the folder
  // and its contents alone.
  EXPECT_NE(step.rfind(".molvane-", 0), 0u);
}

}  // namespace
