/*
 * Checks ITunesPreferences, which reads the text of a player's preferences property list and
 * decodes a base64 UTF-16LE path from the data entry "iTunes Library XML Location:1" directly
 * inside the User Preferences dictionary; any other shape gives no location. The reader tests feed
 * it well-formed XML in many spellings, and many broken or misplaced forms. The fixture tests
 * write preference files into a temporary folder and ask libraryFolder to choose the first
 * candidate that exists and read it within a size bound. It must then return the library's folder
 * both as named and as reached through an optional folder of drive links.
 */
#include "ITunesPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ITunesPrefsFixture.h"
#include "MolvaneHome.h"
#include "TempDir.h"

namespace stdfs = std::filesystem;

namespace {

// The base64 of "C:\Users\ann\Music\iTunes\iTunes Music Library.xml" in UTF-16LE, split over two
// lines and indented as iTunes writes its data.
const char* const kSplitData =
    "\n\t\tQwA6AFwAVQBzAGUAcgBzAFwAYQBuAG4AXABNAHUAcwBpAGMAXABpAFQAdQBuAGUAcwBc\n"
    "\t\tAGkAVAB1AG4AZQBzACAATQB1AHMAaQBjACAATABpAGIAcgBhAHIAeQAuAHgAbQBsAA==\n\t\t";
const std::u16string kSplitPath = u"C:\\Users\\ann\\Music\\iTunes\\iTunes Music Library.xml";

// "D:\Müzik\Bibliothèque\iTunes Library.xml" in UTF-16LE, on one line.
const char* const kNonAsciiData =
    "RAA6AFwATQD8AHoAaQBrAFwAQgBpAGIAbABpAG8AdABoAOgAcQB1AGUAXABpAFQAdQBuAGUAcwAgAEwAaQBiAHIAYQB"
    "yAHkALgB4AG0AbAA=";
const std::u16string kNonAsciiPath = u"D:\\M\u00fczik\\Biblioth\u00e8que\\iTunes Library.xml";

// A preferences file as iTunes writes it, with the "User Preferences" entries given.
std::string prefsFile(const std::string& userPreferences) {
  // Entries before and after the slot, among them a data entry, a boolean and a key holding an
  // &amp; entity, are ones the reader must get past.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n"
         "\t<key>Application Version</key>\n"
         "\t<string>12.12.10.1</string>\n"
         "\t<key>User Preferences</key>\n"
         "\t<dict>\n"
         "\t\t<key>AppleLanguages:1</key>\n"
         "\t\t<data>\n\t\tZW4=\n\t\t</data>\n"
         "\t\t<key>Check for Updates</key>\n"
         "\t\t<true/>\n" +
         userPreferences +
         "\t\t<key>Window Title &amp; Size</key>\n"
         "\t\t<string>&lt;main&gt;</string>\n"
         "\t</dict>\n"
         "</dict>\n"
         "</plist>\n";
}

std::string locationEntry(const std::string& data) {
  // The key followed at once by a data element holding the given base64 text; prefsFile places it
  // inside User Preferences.
  return "\t\t<key>iTunes Library XML Location:1</key>\n\t\t<data>" + data + "</data>\n";
}

const std::string kRealFile = prefsFile(locationEntry(kSplitData));

// Line breaks and tabs between the base64 lines are passed over before decoding.
TEST(ITunesPreferencesReader, ReadsTheLocationSplitOverLines) {
  EXPECT_EQ(ITunesPreferences::libraryXmlLocation(kRealFile), kSplitPath);
}

TEST(ITunesPreferencesReader, ReadsAPathWithNonAsciiLetters) {
  EXPECT_EQ(ITunesPreferences::libraryXmlLocation(prefsFile(locationEntry(kNonAsciiData))),
            kNonAsciiPath);
}

TEST(ITunesPreferencesReader, TakesWhatWellFormedXmlAllows) {
  // A byte order mark, comments, a processing instruction, CDATA, single quotes, an entity in
  // the key's text, an empty element written out in full.
  const std::string text =
      "\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- written by hand -->\n"
      "<plist version='1.0'><dict><key>User Preferences</key><dict>"
      "<?hint x?><key>Empty</key><string></string>"
      "<!-- the location --><key>iTunes Library XML Location&#58;1</key>"
      "<data><![CDATA[RAA6AFwATQD8AHoAaQBrAFwAQgBpAGIAbABpAG8AdABoAOgAcQB1AGUAXABpAFQAdQBuAGUAcwAgAE"
      "wAaQBiAHIAYQByAHkALgB4AG0AbAA=]]></data></dict></dict></plist>\n<!-- end -->\n";
  EXPECT_EQ(ITunesPreferences::libraryXmlLocation(text), kNonAsciiPath);
}

TEST(ITunesPreferencesReader, EveryTruncationIsRefused) {
  // complete is the length up to and including the eight characters of </plist>. Every shorter
  // prefix, even one that already holds the whole location entry, must give no location, so the
  // reader gives no answer before the root is closed.
  const std::size_t complete = kRealFile.find("</plist>") + 8;
  for (std::size_t length = 0; length < complete; ++length)
    EXPECT_EQ(ITunesPreferences::libraryXmlLocation(kRealFile.substr(0, length)), std::nullopt)
        << "cut after " << length << " bytes: " << kRealFile.substr(0, length);
}

struct UnusableCase {
  const char* name;
  std::string text;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class ITunesPreferencesUnusable : public ::testing::TestWithParam<UnusableCase> {};

// Each text is either no usable property list or lacks a decodable path in the one place the path
// is taken from.
TEST_P(ITunesPreferencesUnusable, NamesNoLibrary) {
  EXPECT_EQ(ITunesPreferences::libraryXmlLocation(GetParam().text), std::nullopt);
}

// Well formed, but nested far deeper than any preferences file.
std::string deeplyNested() {
  // Twenty thousand nested dictionaries, each closed, form a well-formed file for which the reader
  // must still give no location.
  std::string text = "<plist>";
  for (int i = 0; i < 20000; ++i) text += "<dict>";
  for (int i = 0; i < 20000; ++i) text += "</dict>";
  return text + "</plist>";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // Throws if from is absent, so a case built on text the file no longer holds fails at once
  // instead of testing the unchanged file.
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ITunesPreferencesUnusable,
    ::testing::Values(
        UnusableCase{"Empty", ""},
        UnusableCase{"Binary",
                     std::string("bplist00\xd1\x01\x02_\x10\x1fiTunes Library XML Location:1O", 44) +
                         std::string(64, '\0')},
        UnusableCase{"NotXml", "iTunes Library XML Location:1 = C:\\Music\n"},
        UnusableCase{"KeyMissing", prefsFile("")},
        UnusableCase{"KeyOutsideUserPreferences",
                     replaced(prefsFile(""), "<dict>\n", "<dict>\n" + locationEntry(kSplitData))},
        UnusableCase{"KeyInANestedDictionary",
                     prefsFile("\t\t<key>Other</key><dict>" + locationEntry(kSplitData) +
                               "</dict>\n")},
        UnusableCase{"ValueIsAString",
                     prefsFile("\t\t<key>iTunes Library XML Location:1</key>\n\t\t<string>C:\\"
                               "Music\\iTunes\\iTunes Music Library.xml</string>\n")},
        UnusableCase{"ValueMissing",
                     prefsFile("\t\t<key>Last</key><true/><key>iTunes Library XML Location:1</key>"
                               "\n")},
        UnusableCase{"UserPreferencesNotADictionary",
                     "<plist><dict><key>User Preferences</key><array>" +
                         locationEntry(kSplitData) + "</array></dict></plist>"},
        UnusableCase{"BadBase64", prefsFile(locationEntry("QwA6AF*AVQBz"))},
        UnusableCase{"Base64CutShort", prefsFile(locationEntry("QwA6AFwAVQB"))},
        UnusableCase{"PaddingInTheMiddle", prefsFile(locationEntry("QQ==QwA6"))},
        UnusableCase{"OddNumberOfBytes", prefsFile(locationEntry("QwA6"))},
        UnusableCase{"EmptyData", prefsFile(locationEntry("\n\t\t"))},
        UnusableCase{"ZeroInsideThePath", prefsFile(locationEntry("QwAAADoA"))},
        UnusableCase{"MismatchedTags", replaced(kRealFile, "</data>", "</date>")},
        UnusableCase{"UnknownEntity", replaced(kRealFile, "&amp;", "&nbsp;")},
        UnusableCase{"BareAmpersand", replaced(kRealFile, "&amp;", "& ")},
        UnusableCase{"UnquotedAttribute", replaced(kRealFile, "version=\"1.0\">", "version=1.0>")},
        UnusableCase{"TwoRoots", kRealFile + "<plist/>\n"},
        UnusableCase{"TextAfterTheRoot", kRealFile + "trailing text\n"},
        UnusableCase{"TextInsideADictionary", replaced(kRealFile, "<dict>\n", "<dict>text\n")},
        UnusableCase{"UnterminatedComment", replaced(kRealFile, "<dict>", "<dict><!-- open")},
        UnusableCase{"RootIsNoPropertyList",
                     replaced(replaced(kRealFile, "<plist version=\"1.0\">", "<list>"),
                              "</plist>", "</list>")},
        UnusableCase{"NestedTooDeep", deeplyNested()}),
    [](const ::testing::TestParamInfo<UnusableCase>& p) { return std::string(p.param.name); });

// The file's place: the first that exists decides, its size is bounded, and paths are taken
// through a folder of drive links when one is given.
struct ITunesPreferencesFiles : ::testing::Test {
  // desktop and store are candidate preference files in the program's path form; folder passes
  // store first, so when both exist, store decides.
  TempDir temp;
  SystemFileSystem files;
  std::string desktop = toProgramPath(temp.path() / "Roaming" / "iTunesPrefs.xml");
  std::string store = toProgramPath(temp.path() / "Store" / "iTunesPrefs.xml");

  void write(const std::string& programPath, const std::string& text) {
    std::string native = programPath;
#if !defined(_WIN32)
    // Program paths use backslashes; off Windows they become slashes before the filesystem sees
    // them.
    for (char& c : native)
      if (c == '\\') c = '/';
#endif
    stdfs::create_directories(stdfs::path(native).parent_path());
    writeText(native, text);
  }
  // The folder as iTunes names it, and as it is reached.
  std::optional<std::pair<std::string, std::string>> folder(const std::string& drives = {}) {
    // Both candidates share one drive-links folder; with the default empty string the folder comes
    // back unchanged, as same() expects.
    const auto found = ITunesPreferences::libraryFolder({{store, drives}, {desktop, drives}}, files);
    if (!found) return std::nullopt;
    return std::make_pair(found->named, found->reached);
  }
  // A folder reached under the very name it is given, as when no drive links apply.
  static std::pair<std::string, std::string> same(const std::string& folder) {
    return {folder, folder};
  }
};

TEST_F(ITunesPreferencesFiles, NoFileNamesNoLibrary) { EXPECT_EQ(folder(), std::nullopt); }

TEST_F(ITunesPreferencesFiles, TheLibrarysFolderIsTheFolderOfItsXmlFile) {
  write(desktop, kRealFile);
  // The location names a .xml file, and the folder is its path up to the last backslash.
  EXPECT_EQ(folder(), same("C:\\Users\\ann\\Music\\iTunes"));
}

TEST_F(ITunesPreferencesFiles, ANonAsciiPathComesInTheProgramsOwnText) {
  write(desktop, prefsFile(locationEntry(kNonAsciiData)));
  // Non-ASCII letters come back through files.nameFromUtf16, the program's own text form for
  // names.
  EXPECT_EQ(folder(), same(files.nameFromUtf16(u"D:\\M\u00fczik\\Biblioth\u00e8que")));
}

TEST_F(ITunesPreferencesFiles, TheFirstFileThatExistsDecides) {
  write(desktop, kRealFile);
  write(store, prefsFile(locationEntry(kNonAsciiData)));
  EXPECT_EQ(folder(), same(files.nameFromUtf16(u"D:\\M\u00fczik\\Biblioth\u00e8que")));
  // A stale file of the other edition is no fallback for a broken one.
  write(store, "<plist>");
  EXPECT_EQ(folder(), std::nullopt);
}

TEST_F(ITunesPreferencesFiles, AnOversizedFileIsNotRead) {
  std::string text = kRealFile + "<!--";
  // The padding sits inside an XML comment so the file stays well formed. With the closing "-->\n"
  // it is exactly kMaxFileSize bytes and is still read; one byte more and it is not read at all.
  text.resize(ITunesPreferences::kMaxFileSize - 4, ' ');
  text += "-->\n";
  write(desktop, text);
  EXPECT_EQ(folder(), same("C:\\Users\\ann\\Music\\iTunes"));
  write(desktop, text + "\n");
  EXPECT_EQ(folder(), std::nullopt);
}

TEST_F(ITunesPreferencesFiles, AFolderInPlaceOfTheFileNamesNoLibrary) {
  // A directory at store's path counts as the first candidate that exists, and since it cannot be
  // read, the desktop file is not used.
  stdfs::create_directories(temp.path() / "Store" / "iTunesPrefs.xml");
  write(desktop, kRealFile);
  EXPECT_EQ(folder(), std::nullopt);
}

TEST_F(ITunesPreferencesFiles, WindowsPathsAreTakenThroughTheDriveLinks) {
  const std::string drives = toProgramPath(temp.path() / "prefix" / "dosdevices");
  write(desktop, kRealFile);
  // The drive letter becomes a lower-case c: entry under the drives folder, with the rest
  // appended; prefix is never created, so names that are not there stay as written.
  EXPECT_EQ(folder(drives), std::make_pair(std::string("C:\\Users\\ann\\Music\\iTunes"),
                                           drives + "\\c:\\Users\\ann\\Music\\iTunes"));
  // A network path has no drive link.
  write(desktop, prefsFile(locationEntry(
                     "XABcAHMAZQByAHYAZQByAFwAbQB1AHMAaQBjAFwAaQBUAHUAbgBlAHMALgB4AG0AbAA=")));
  EXPECT_EQ(folder(), same("\\\\server\\music"));
  EXPECT_EQ(folder(drives), std::nullopt);
}

#if !defined(_WIN32)
// Wine finds the names of a Windows path without regard to case, and so are they found here;
// from the first name that is not there at all, the rest stays as iTunes wrote it.
TEST_F(ITunesPreferencesFiles, NamesBehindTheDriveLinksAreFoundWithoutRegardToCase) {
  const stdfs::path prefix = temp.path() / "prefix";
  // A prefix whose dosdevices/c: link points at drive_c, where users and ann exist in lower case.
  stdfs::create_directories(prefix / "drive_c" / "users" / "ann" / "Music" / "iTunes");
  stdfs::create_directories(prefix / "dosdevices");
  stdfs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  const std::string drives = toProgramPath(prefix / "dosdevices");
  write(desktop, kRealFile);
  // Users and ann are found as users and ann, while Music and iTunes match as spelled.
  EXPECT_EQ(folder(drives), std::make_pair(std::string("C:\\Users\\ann\\Music\\iTunes"),
                                           drives + "\\c:\\users\\ann\\Music\\iTunes"));
  write(desktop, iTunesPrefsNaming("C:/USERS/Ann/songs/MUSIC/x.xml"));
  // USERS and Ann are found as users and ann; songs does not exist, so it and MUSIC stay as
  // written. The named form keeps the slashes it was given.
  EXPECT_EQ(folder(drives), std::make_pair(std::string("C:/USERS/Ann/songs/MUSIC"),
                                           drives + "\\c:\\users\\ann\\songs\\MUSIC"));
}
#endif

}  // namespace
