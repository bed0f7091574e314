/*
 * Checks the registry text reader and writer in HiveFormat and the in-memory hive they share.
 * Hives are built either with Hive::ensure, add and Key::set or by HiveFormat::parse. They are
 * then turned into REGEDIT4 text with HiveFormat::write and are often parsed again, so most tests
 * check that reading written text gives back the same keys, value names, types and bytes, and that
 * writing it again gives the same text. Parameterised suites cover each value type, awkward key
 * and value names, texts the reader must refuse with the right line number, and files in other
 * encodings or forms. The last tests check how hives and keys look up, add, replace and remove
 * entries without regard to case.
 */
#include "registry/HiveFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/RegistryBackend.h"

using namespace std::string_literals;

namespace {

// Test names from the cases' titles.
struct TitleName {
  // Google Test calls this to name each instance of a parameterised suite, so a failure shows a
  // case's title, such as SzText, instead of an index.
  template <typename Info>
  std::string operator()(const Info& param) const {
    return param.param.title;
  }
};

// Copies each char of s as one byte, zeros included; callers write literals with the s suffix, as
// in "Lib 1\0"s, so the trailing zero is part of s and reaches the bytes.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Builds a hive whose only value sits in HKEY_LOCAL_MACHINE\Software\Zarnet\Molvane; ensure also
// lists the two levels below the root, so the written text holds three key sections and the value
// ends the last one.
HiveFormat::Hive oneValue(const std::string& name, std::uint32_t type,
                          std::vector<std::uint8_t> data) {
  HiveFormat::Hive hive;
  hive.ensure("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane").set(name, type, std::move(data));
  return hive;
}

// The value line(s) of the single value in a written one-value hive.
std::string valueText(const std::string& written) {
  // Only the last section's header ends in Molvane], so the search lands just past that header
  // line.
  const std::string marker = "Molvane]\r\n";
  const auto start = written.find(marker) + marker.size();
  // Drops the last four characters, the value line's CR LF and the blank line that closes the
  // section; for "...Molvane]\r\n"V"="Lib 1"\r\n\r\n" this leaves "V"="Lib 1".
  return written.substr(start, written.size() - start - 4);
}

// One case per value type: the bytes to store under that type number and the text the writer must
// give for them.
struct TypeCase {
  const char* title;
  std::uint32_t type;
  std::vector<std::uint8_t> data;
  const char* line;  // the value's line as written, "" to check the round trip only
};
// Lets Google Test print a failing case by its title instead of dumping the struct's bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.title; }

// Gives n bytes whose i-th is i*7 cut to eight bits; for example byte 37 is 259 mod 256 = 3, so
// long data holds varied, repeating bytes.
std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(i * 7));
  return v;
}

class HiveTypeRoundTrip : public ::testing::TestWithParam<TypeCase> {};

TEST_P(HiveTypeRoundTrip, KeepsTypeAndBytes) {
  const TypeCase& c = GetParam();
  const std::string written = HiveFormat::write(oneValue("V", c.type, c.data));
  // *c.line is zero only for the empty string, so cases given "" skip the exact-text check.
  if (*c.line) {
    EXPECT_EQ(valueText(written), c.line);
  }

  // Reading back must find the key by its full path, holding a single value whose name, type and
  // bytes are unchanged.
  const HiveFormat::Hive read = HiveFormat::parse(written);
  const HiveFormat::Key* key = read.find("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values().size(), 1u);
  EXPECT_EQ(key->values()[0].name, "V");
  EXPECT_EQ(key->values()[0].type, c.type);
  EXPECT_EQ(key->values()[0].data, c.data);
  // Writing the parsed hive must give the very same bytes, so no choice the writer made is lost in
  // the reader.
  EXPECT_EQ(HiveFormat::write(read), written);
}

// The expected lines show when the writer uses short forms. A string goes in quotes only when its
// bytes end in one zero with no other zero or CR LF before it; otherwise it is written as hex(1).
// A dword is written as dword: only with exactly four bytes, read little-endian, so 78 56 34 12
// gives 12345678; otherwise it is hex(4). Binary uses plain hex:, and any other type number is
// written in hex inside hex(...), as in hex(b) and hex(12345678).
INSTANTIATE_TEST_SUITE_P(
    EveryType, HiveTypeRoundTrip,
    ::testing::Values(
        TypeCase{"SzText", reg::kSz, bytes("Lib 1\0"s), "\"V\"=\"Lib 1\""},
        TypeCase{"SzEscapes", reg::kSz, bytes("a\\b\"c\"\\\0"s), "\"V\"=\"a\\\\b\\\"c\\\"\\\\\""},
        TypeCase{"SzEmptyText", reg::kSz, bytes("\0"s), "\"V\"=\"\""},
        TypeCase{"SzEightBit", reg::kSz, bytes("Caf\xe9 \xff\0"s), "\"V\"=\"Caf\xe9 \xff\""},
        TypeCase{"SzNoData", reg::kSz, {}, "\"V\"=hex(1):"},
        TypeCase{"SzWithoutZero", reg::kSz, bytes("Lib"), "\"V\"=hex(1):4c,69,62"},
        TypeCase{"SzEmbeddedZero", reg::kSz, bytes("a\0b\0"s), "\"V\"=hex(1):61,00,62,00"},
        TypeCase{"SzTwoZeros", reg::kSz, bytes("a\0\0"s), "\"V\"=hex(1):61,00,00"},
        TypeCase{"SzLineBreak", reg::kSz, bytes("a\r\nb\0"s), "\"V\"=hex(1):61,0d,0a,62,00"},
        TypeCase{"ExpandSz", reg::kExpandSz, bytes("%A%\0"s), "\"V\"=hex(2):25,41,25,00"},
        TypeCase{"BinaryEmpty", reg::kBinary, {}, "\"V\"=hex:"},
        TypeCase{"Binary", reg::kBinary, {0x00, 0xab, 0xff}, "\"V\"=hex:00,ab,ff"},
        TypeCase{"BinaryLong", reg::kBinary, counting(300), ""},
        TypeCase{"Dword", reg::kDword, {0x78, 0x56, 0x34, 0x12}, "\"V\"=dword:12345678"},
        TypeCase{"DwordZero", reg::kDword, {0, 0, 0, 0}, "\"V\"=dword:00000000"},
        TypeCase{"DwordShort", reg::kDword, {1, 2}, "\"V\"=hex(4):01,02"},
        TypeCase{"DwordLong", reg::kDword, {1, 2, 3, 4, 5}, "\"V\"=hex(4):01,02,03,04,05"},
        TypeCase{"MultiSz", reg::kMultiSz, bytes("a\0b\0\0"s), "\"V\"=hex(7):61,00,62,00,00"},
        TypeCase{"Qword", reg::kQword, {1, 0, 0, 0, 0, 0, 0, 0},
                 "\"V\"=hex(b):01,00,00,00,00,00,00,00"},
        TypeCase{"None", reg::kNone, {7}, "\"V\"=hex(0):07"},
        TypeCase{"LargeTypeNumber", 0x12345678u, {1}, "\"V\"=hex(12345678):01"}),
    TitleName());

// The exact layout: the REGEDIT4 header and a blank line, then one bracketed section per listed
// key in order, each followed by its values in the order set and a blank line, all with CR LF line
// ends. The empty value name is written as @.
TEST(HiveFormatWrite, WritesRegeditLayout) {
  HiveFormat::Hive hive;
  HiveFormat::Key& key = hive.ensure("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane");
  key.set("Library Name", reg::kSz, bytes("Lib 1\0"s));
  key.set("", reg::kSz, bytes("default\0"s));
  EXPECT_EQ(HiveFormat::write(hive),
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software]\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Zarnet]\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n"
            "\"Library Name\"=\"Lib 1\"\r\n"
            "@=\"default\"\r\n"
            "\r\n");
}

// One hundred bytes of hex do not fit one line, so the writer breaks them. Each line is at most 80
// characters, each but the last ends in a comma and backslash, each after the first is indented
// two spaces, and there are more than three lines in all.
TEST(HiveFormatWrite, WrapsLongHexDataLikeRegedit) {
  const std::string written = HiveFormat::write(oneValue("V", reg::kBinary, counting(100)));
  const std::string text = valueText(written);
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    if (end < text.size()) {
      EXPECT_EQ(line.substr(line.size() - 2), ",\\") << line;
    }
    if (lines > 0) {
      EXPECT_EQ(line.substr(0, 2), "  ") << line;
    }
    ++lines;
    // Skips the CR LF; after the last line, start passes the end of the text and the loop stops.
    start = end + 2;
  }
  EXPECT_GT(lines, 3u);
}

// A value name holding LF and a key path holding CR cannot be written on one line; ensure and set
// accept them, and only write throws invalid_argument.
TEST(HiveFormatWrite, RefusesNamesWithLineBreaks) {
  EXPECT_THROW(HiveFormat::write(oneValue("a\nb", reg::kDword, {0, 0, 0, 0})),
               std::invalid_argument);
  HiveFormat::Hive hive;
  hive.ensure("HKEY_LOCAL_MACHINE\\a\rb");
  EXPECT_THROW(HiveFormat::write(hive), std::invalid_argument);
}

// A key name placed below HKEY_CURRENT_USER\Software and a value name stored in it, each chosen to
// clash with some piece of the text syntax.
struct NameCase {
  const char* title;
  std::string keyName;
  std::string valueName;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.title; }

class HiveNameRoundTrip : public ::testing::TestWithParam<NameCase> {};

TEST_P(HiveNameRoundTrip, KeepsKeyAndValueNames) {
  const NameCase& c = GetParam();
  HiveFormat::Hive hive;
  const std::string path = "HKEY_CURRENT_USER\\Software\\" + c.keyName;
  hive.ensure(path).set(c.valueName, reg::kSz, bytes("x\0"s));
  // A second value after the awkward one shows that the reader picks up again at the right place
  // on the next line.
  hive.ensure(path).set("after", reg::kDword, {1, 0, 0, 0});

  const HiveFormat::Hive read = HiveFormat::parse(HiveFormat::write(hive));
  // ensure also lists HKEY_CURRENT_USER\Software, so the key under test is the second of two.
  ASSERT_EQ(read.keys().size(), 2u);
  EXPECT_EQ(read.keys()[1].path(), path);
  ASSERT_EQ(read.keys()[1].values().size(), 2u);
  EXPECT_EQ(read.keys()[1].values()[0].name, c.valueName);
  EXPECT_EQ(read.keys()[1].values()[0].data, bytes("x\0"s));
  EXPECT_EQ(read.keys()[1].values()[1].name, "after");
}

INSTANTIATE_TEST_SUITE_P(
    Names, HiveNameRoundTrip,
    ::testing::Values(NameCase{"Plain", "Molvane", "Library Name"},
                      NameCase{"Equals", "a=b", "x=\"y\""},
                      NameCase{"Brackets", "[x]y]", "]"},
                      NameCase{"Quotes", "say \"hi\"", "\"quoted\""},
                      NameCase{"Backslashes", "key", "a\\b\\"},
                      NameCase{"At", "@", "@"},
                      NameCase{"Default", "key", ""},
                      NameCase{"Spaces", " padded ", " padded "},
                      NameCase{"Semicolon", ";not a comment", ";x"},
                      NameCase{"EightBit", "Cl\xe9", "Val\xe9ur"}),
    TitleName());

// Text in the shape regedit exports, with comments, a continued hex value, mixed-case hex digits,
// the @ default and a second key, all read together.
TEST(HiveFormatParse, ReadsWhatRegeditWrites) {
  const std::string text =
      "REGEDIT4\r\n"
      "\r\n"
      "; exported by hand\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\r\n"
      "\"Library Name\"=\"Lib 1\"\r\n"
      "\"First Use\"=dword:00000001\r\n"
      "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
      "  17,18,19,1A,1B\r\n"
      "\"Path\"=hex(2):25,48,4f,4d,45,25,00\r\n"
      "@=\"default\"\r\n"
      "\r\n"
      "  ; an indented comment\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
      "\"Big\"=hex(b):ff,ff,ff,ff,ff,ff,ff,7f\r\n"
      "\r\n";
  const HiveFormat::Hive hive = HiveFormat::parse(text);
  ASSERT_EQ(hive.keys().size(), 2u);
  const HiveFormat::Key& k = hive.keys()[0];
  EXPECT_EQ(k.path(), "HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane");
  // Lines count from 1: the header, a blank line and a comment come before this key's header.
  EXPECT_EQ(k.line(), 4);
  ASSERT_EQ(k.values().size(), 5u);
  EXPECT_EQ(k.values()[0].type, reg::kSz);
  EXPECT_EQ(k.values()[0].data, bytes("Lib 1\0"s));
  EXPECT_EQ(k.values()[1].type, reg::kDword);
  // dword text is read as a little-endian 32-bit number: 00000001 becomes 01 00 00 00.
  EXPECT_EQ(k.values()[1].data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(k.values()[2].type, reg::kBinary);
  std::vector<std::uint8_t> blob;
  for (std::uint8_t i = 0; i < 28; ++i) blob.push_back(i);
  // Blob's first line holds 00 to 16, which is 23 bytes, and the continuation holds 17 to 1B in
  // capitals, so the data runs from 0 to 27.
  EXPECT_EQ(k.values()[2].data, blob);
  EXPECT_EQ(k.values()[3].type, reg::kExpandSz);
  EXPECT_EQ(k.values()[3].data, bytes("%HOME%\0"s));
  EXPECT_EQ(k.values()[4].name, "");
  EXPECT_EQ(k.values()[4].data, bytes("default\0"s));
  EXPECT_EQ(hive.keys()[1].values()[0].type, reg::kQword);
  // Thirteen, because the Blob continuation line and the indented comment each count as a line.
  EXPECT_EQ(hive.keys()[1].line(), 13);

  // The same text with LF line ends reads the same.
  std::string lf = text;
  // std::erase removes every CR, turning each CR LF into LF.
  std::erase(lf, '\r');
  const HiveFormat::Hive fromLf = HiveFormat::parse(lf);
  // Comparing the written forms checks keys, names, types and bytes in one step.
  EXPECT_EQ(HiveFormat::write(fromLf), HiveFormat::write(hive));
}

// The reader accepts trailing spaces after the header and key, spaces around = and commas,
// upper-case type words, a short dword padded to four bytes (1f gives 1f 00 00 00), an empty hex
// list, and a comma at the end of a hex list.
TEST(HiveFormatParse, AcceptsLooseSpellings) {
  const HiveFormat::Hive hive = HiveFormat::parse(
      "REGEDIT4  \n"
      "[HKEY_CURRENT_USER\\A]  \n"
      "\"d\" = DWORD:1f\n"
      "\"h\"=HEX(2):41 , 0,\\\n"
      "\n"
      "\"e\"=hex:\n"
      "\"z\"=hex:01,02,\n"
      "\"p\"=\"C:\\Program Files\\x\"\n");
  const HiveFormat::Key& k = hive.keys().at(0);
  ASSERT_EQ(k.values().size(), 5u);
  EXPECT_EQ(k.values()[0].data, (std::vector<std::uint8_t>{0x1f, 0, 0, 0}));
  // The continuation joins an empty line: the data ends there.
  EXPECT_EQ(k.values()[1].type, 2u);
  EXPECT_EQ(k.values()[1].data, (std::vector<std::uint8_t>{0x41, 0}));
  EXPECT_TRUE(k.values()[2].data.empty());
  EXPECT_EQ(k.values()[3].data, (std::vector<std::uint8_t>{1, 2}));
  // A backslash before anything but \ or " stays as it is.
  EXPECT_EQ(k.values()[4].data, bytes("C:\\Program Files\\x\0"s));
}

// Key paths compare without regard to case, so the fifth line's header names the first key again
// and its values join that key instead of making a third. ONE then replaces One in place, keeping
// the first spelling and position but taking the dword type.
TEST(HiveFormatParse, KeyNamedAgainAddsToItAndValueNamedAgainReplaces) {
  const HiveFormat::Hive hive = HiveFormat::parse(
      "REGEDIT4\n"
      "[HKEY_CURRENT_USER\\Software\\Zarnet]\n"
      "\"One\"=\"1\"\n"
      "[HKEY_CURRENT_USER\\Other]\n"
      "[hkey_current_user\\SOFTWARE\\zarnet]\n"
      "\"ONE\"=dword:00000001\n"
      "\"Two\"=\"2\"\n");
  ASSERT_EQ(hive.keys().size(), 2u);
  const HiveFormat::Key& k = hive.keys()[0];
  ASSERT_EQ(k.values().size(), 2u);
  EXPECT_EQ(k.values()[0].name, "One");
  EXPECT_EQ(k.values()[0].type, reg::kDword);
  EXPECT_EQ(k.values()[1].name, "Two");
}

// Text the reader must refuse, and the line, counted from 1, that the error must name.
struct BadText {
  const char* title;
  std::string text;
  int line;
};
void PrintTo(const BadText& c, std::ostream* os) { *os << c.title; }

class HiveParseError : public ::testing::TestWithParam<BadText> {};

// The error must carry that line, a non-empty reason, and the words "line N" in what().
TEST_P(HiveParseError, NamesTheLine) {
  try {
    HiveFormat::parse(GetParam().text);
    FAIL() << "parsed without complaint";
  } catch (const HiveFormat::ParseError& e) {
    EXPECT_EQ(e.line(), GetParam().line) << e.what();
    EXPECT_FALSE(e.reason().empty());
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(GetParam().line)),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HiveParseError,
    ::testing::Values(
        BadText{"Empty", "", 1}, BadText{"NoHeader", "[HKEY_CURRENT_USER\\A]\r\n", 1},
        BadText{"UnicodeHeader", "Windows Registry Editor Version 5.00\r\n", 1},
        BadText{"ValueBeforeKey", "REGEDIT4\r\n\r\n\"a\"=\"b\"\r\n", 3},
        BadText{"Garbage", "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\nname=1\r\n", 3},
        BadText{"UnclosedName", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a=\"b\"\n", 3},
        BadText{"UnclosedText", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\n", 3},
        BadText{"TextAfterQuote", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" x\n", 3},
        BadText{"NoEquals", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\" \"b\"\n", 3},
        BadText{"LongDword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n", 3},
        BadText{"EmptyDword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:\n", 3},
        BadText{"BadHexByte", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,1g\n", 3},
        BadText{"WideHexByte", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:012\n", 3},
        BadText{"BadByteOnContinuation",
                "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\\n  02,\\\n  zz\n", 5},
        BadText{"ContinuationAtEnd", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\\", 3},
        BadText{"EmptyHexItem", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,,02\n", 3},
        BadText{"BadTypeNumber", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex(q):01\n", 3},
        BadText{"UnknownData", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=qword:1\n", 3},
        BadText{"DeleteValue", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=-\n", 3},
        BadText{"DeleteKey", "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\A]\r\n", 3},
        BadText{"EmptyKey", "REGEDIT4\n[]\n", 2},
        BadText{"EmptyKeyName", "REGEDIT4\n[HKEY_CURRENT_USER\\\\A]\n", 2},
        BadText{"TrailingBackslash", "REGEDIT4\n[HKEY_CURRENT_USER\\A\\]\n", 2},
        BadText{"UnclosedKey", "REGEDIT4\n[HKEY_CURRENT_USER\\A\n", 2},
        BadText{"TextAfterKey", "REGEDIT4\n[HKEY_CURRENT_USER\\A] x\n", 2},
        BadText{"CrLfLineCount",
                "REGEDIT4\r\n\r\n; c\r\n[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"1\"\r\n\"b\"=dword:x\r\n",
                6},
        // Names no hive text can hold, which the writer could never write back.
        BadText{"ZeroByteKeyPath", "REGEDIT4\n[\0]"s, 2},
        BadText{"ZeroByteValueName", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\0\"=\"b\"\n"s, 3},
        BadText{"LoneCrInKeyPath", "REGEDIT4\n[HKEY_CURRENT_USER\\A\rB]\n", 2},
        BadText{"LoneCrInValueName", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\rb\"=\"c\"\n", 3},
        BadText{"LoneCrInText", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\rc\"\n", 3},
        BadText{"TwoCrsBeforeLf", "REGEDIT4\r\r\n", 1},
        BadText{"ZeroByteInComment", "REGEDIT4\n\n; \0\n"s, 3}),
    TitleName());

// Files that are no 8-bit REGEDIT4 text at all: refused on line 1, saying what they are.
struct OtherText {
  const char* title;
  std::string text;
  const char* said;  // part of the reason
};
void PrintTo(const OtherText& c, std::ostream* os) { *os << c.title; }

class HiveOtherText : public ::testing::TestWithParam<OtherText> {};

TEST_P(HiveOtherText, IsRefusedOnTheFirstLineSayingWhatItIs) {
  try {
    HiveFormat::parse(GetParam().text);
    FAIL() << "parsed without complaint";
  } catch (const HiveFormat::ParseError& e) {
    EXPECT_EQ(e.line(), 1) << e.what();
    EXPECT_NE(e.reason().find(GetParam().said), std::string::npos) << e.reason();
  }
}

// The text as regedit writes it in its "Windows Registry Editor Version 5.00" form.
std::string utf16(const std::string& ascii, bool littleEndian) {
  // Each char becomes two bytes, the char then a zero byte for little-endian or the reverse for
  // big-endian; it is used here only with ASCII text.
  std::string out;
  for (char c : ascii) {
    out += littleEndian ? c : '\0';
    out += littleEndian ? '\0' : c;
  }
  return out;
}
const std::string kVersion5 =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software]\r\n";

// The reasons expected: the same Version 5.00 text is named as such in UTF-16 of either byte order
// and with no byte order mark, while as 8-bit text the reason names Win9x/NT4 Registration Files.
// A file whose lines end in lone CRs is named for its carriage returns.
INSTANTIATE_TEST_SUITE_P(
    Files, HiveOtherText,
    ::testing::Values(
        OtherText{"Empty", "", "empty"},
        OtherText{"ZeroFilled", std::string(4096, '\0'), "nothing but zero bytes"},
        OtherText{"Utf8ByteOrderMark", "\xEF\xBB\xBFREGEDIT4\r\n", "UTF-8 byte order mark"},
        OtherText{"RegeditVersion5", "\xFF\xFE" + utf16(kVersion5, true),
                  "\"Windows Registry Editor Version 5.00\" form"},
        OtherText{"Version5BigEndian", "\xFE\xFF" + utf16(kVersion5, false), "Version 5.00"},
        OtherText{"Version5WithoutMark", utf16(kVersion5, true), "Version 5.00"},
        OtherText{"Version5AsEightBit", kVersion5, "Win9x/NT4 Registration Files"},
        OtherText{"Utf16Regedit4", "\xFF\xFE" + utf16("REGEDIT4\r\n", true), "UTF-16"},
        OtherText{"Utf16WithoutMark", utf16("REGEDIT4\r\n", true), "UTF-16"},
        OtherText{"CrLineEnds", "REGEDIT4\r[HKEY_CURRENT_USER\\A]\r", "carriage return"}),
    TitleName());

// What the reader takes, the writer writes, and reading that gives the same hive; writing it
// again gives the same bytes. Each text is the smallest that shows one thing the two must agree
// on.
struct AgreeText {
  const char* title;
  std::string text;
};
void PrintTo(const AgreeText& c, std::ostream* os) { *os << c.title; }

class HiveAgreement : public ::testing::TestWithParam<AgreeText> {};

// second == first compares the whole hive, so anything the writer drops or the reader adds shows
// up; the second write must equal the first, so the text is stable after one pass.
TEST_P(HiveAgreement, ParseWriteParseGivesTheSameHiveAndBytes) {
  const HiveFormat::Hive first = HiveFormat::parse(GetParam().text);
  const std::string written = HiveFormat::write(first);
  const HiveFormat::Hive second = HiveFormat::parse(written);
  EXPECT_TRUE(second == first) << written;
  EXPECT_EQ(HiveFormat::write(second), written);
}

// Each text holds one thing reader and writer must treat alike, such as spaces around a key path,
// a key named again in other case, names holding tabs or control bytes, a quoted empty name beside
// @, text or dword data given as hex, or hex data continued onto an empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, HiveAgreement,
    ::testing::Values(
        AgreeText{"HeaderOnly", "REGEDIT4"}, AgreeText{"KeyOnly", "REGEDIT4\n[A]"},
        AgreeText{"SpacesInAndAroundPath", "REGEDIT4\n  [ A \\ b ]  \n"},
        AgreeText{"BracketsInPath", "REGEDIT4\n[A]]\\[b]\n"},
        AgreeText{"KeyNamedAgainInOtherCase",
                  "REGEDIT4\n[A\\b]\n\"x\"=\"1\"\n[a\\B]\n\"X\"=\"2\"\n"},
        AgreeText{"TabsAndControlsInNames", "REGEDIT4\n[A\t\x01]\n\"\t\x7f\"=\"\x02\"\n"},
        AgreeText{"BackslashesKeptAsTheyAre", "REGEDIT4\n[A]\n\"a\\b\\\\\"=\"c\\d\\\"e\"\n"},
        AgreeText{"QuotedEmptyNameIsTheDefault", "REGEDIT4\n[A]\n\"\"=\"x\"\n@=\"y\"\n"},
        AgreeText{"TextTypedAsHex", "REGEDIT4\n[A]\n@=hex(1):61,00\n\"b\"=hex(1):0d,0a,00\n"},
        AgreeText{"DwordTypedAsHex", "REGEDIT4\n[A]\n@=hex(4):01,02,03,04\n\"b\"=hex(4):01\n"},
        AgreeText{"LooseSpellings",
                  "REGEDIT4 \n[A]\n\"d\" = DWORD:1F\n\"h\"=HEX(0):\n\"z\"=hex:1,\n"},
        AgreeText{"ContinuedHex", "REGEDIT4\n[A]\n@=hex:01,\\\n  02,\\\n\n"},
        AgreeText{"EightBitText", "REGEDIT4\n[Caf\xe9]\n\"\xff\"=\"\xe9\"\n"},
        AgreeText{"CommentsAndBlankLines", "REGEDIT4\n; x\n\n  ;[B]\n[A]\n;\"v\"=\"1\"\n"}),
    TitleName());

// Hive::add lists a path as given, so write itself must refuse paths the reader would not take.
// These are an empty path, one starting with -, one starting or ending with a backslash, and one
// with an empty name between two backslashes.
TEST(HiveFormatWrite, RefusesWhatTheReaderWouldRefuse) {
  for (const char* path : {"", "-HKEY_CURRENT_USER\\A", "\\A", "A\\", "A\\\\B"}) {
    HiveFormat::Hive hive;
    hive.add(path);
    EXPECT_THROW(HiveFormat::write(hive), std::invalid_argument) << path;
  }
  HiveFormat::Hive hive;
  // The s suffix keeps the zero byte in the name; without it the name would end at a.
  hive.add("A").set("a\0b"s, reg::kSz, {0});
  EXPECT_THROW(HiveFormat::write(hive), std::invalid_argument);
}

// exists holds for any listed key and for each level above one, compared name by name without
// regard to case, so Software exists but Soft does not; find returns only keys that are actually
// listed.
TEST(HiveModel, KeyExistsWhenAKeyBelowItIsListed) {
  HiveFormat::Hive hive = HiveFormat::parse("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane]\n");
  EXPECT_TRUE(hive.exists("HKEY_LOCAL_MACHINE\\software"));
  EXPECT_TRUE(hive.exists("HKEY_LOCAL_MACHINE\\Software\\ZARNET\\Molvane"));
  EXPECT_FALSE(hive.exists("HKEY_LOCAL_MACHINE\\Soft"));
  EXPECT_FALSE(hive.exists("HKEY_LOCAL_MACHINE\\Software\\Zarnet\\Molvane\\Sub"));
  EXPECT_EQ(hive.find("HKEY_LOCAL_MACHINE\\Software"), nullptr);
}

// ensure adds each missing level below the root once, matching existing levels without regard to
// case, and lists the new key with the spelling it was given.
TEST(HiveModel, EnsureMakesTheLevelsAboveOnce) {
  HiveFormat::Hive hive;
  hive.ensure("HKEY_CURRENT_USER\\A\\B");
  // Only C is new here; A and A\B already exist in other case.
  hive.ensure("hkey_current_user\\a\\b\\C");
  ASSERT_EQ(hive.keys().size(), 3u);
  EXPECT_EQ(hive.keys()[0].path(), "HKEY_CURRENT_USER\\A");
  EXPECT_EQ(hive.keys()[1].path(), "HKEY_CURRENT_USER\\A\\B");
  EXPECT_EQ(hive.keys()[2].path(), "hkey_current_user\\a\\b\\C");
}

// set on a name already present in any case replaces its type and data in place and keeps the
// first spelling; find matches whole names, ignoring case.
TEST(HiveModel, SetReplacesIgnoringCaseAndKeepsTheFirstSpelling) {
  HiveFormat::Key key;
  key.set("Library Name", reg::kSz, bytes("a\0"s));
  key.set("LIBRARY NAME", reg::kDword, {1, 0, 0, 0});
  ASSERT_EQ(key.values().size(), 1u);
  EXPECT_EQ(key.values()[0].name, "Library Name");
  EXPECT_EQ(key.values()[0].type, reg::kDword);
  EXPECT_NE(key.find("library name"), nullptr);
  EXPECT_EQ(key.find("Library"), nullptr);
}

// Past a few values a key finds them through its index: the same answers as before it.
TEST(HiveModel, AKeyWithManyValuesFindsEachIgnoringCase) {
  HiveFormat::Key key("HKEY_CURRENT_USER\\A");
  for (int i = 0; i < 40; ++i) key.set("Value " + std::to_string(i), reg::kDword, {1, 0, 0, 0});
  // Replaces the fourth value in place: the count stays at 40 and the name keeps its first
  // spelling.
  key.set("VALUE 3", reg::kSz, bytes("x\0"s));
  ASSERT_EQ(key.values().size(), 40u);
  EXPECT_EQ(key.values()[3].name, "Value 3");
  EXPECT_EQ(key.values()[3].type, reg::kSz);
  for (int i = 0; i < 40; ++i) {
    const HiveFormat::Value* v = key.find("value " + std::to_string(i));
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->name, "Value " + std::to_string(i));
  }
  EXPECT_EQ(key.find("Value 40"), nullptr);
  // A copy answers from its own values.
  HiveFormat::Key copy = key;
  copy.set("value 0", reg::kBinary, {});
  EXPECT_EQ(copy.find("Value 0")->type, reg::kBinary);
  EXPECT_EQ(key.find("Value 0")->type, reg::kDword);
}

// remove takes the path and each key below it by whole names, ignoring case, so Volatile
// Environment2 stays although its name starts with the removed one.
TEST(HiveModel, RemoveTakesTheKeyAndItsSubkeysOnly) {
  HiveFormat::Hive hive;
  hive.ensure("HKEY_CURRENT_USER\\Volatile Environment\\1");
  hive.ensure("HKEY_CURRENT_USER\\Volatile Environment2");
  hive.remove("HKEY_CURRENT_USER\\volatile environment");
  ASSERT_EQ(hive.keys().size(), 1u);
  EXPECT_EQ(hive.keys()[0].path(), "HKEY_CURRENT_USER\\Volatile Environment2");
  // The lookups follow.
  EXPECT_FALSE(hive.exists("HKEY_CURRENT_USER\\Volatile Environment"));
  EXPECT_EQ(hive.find("HKEY_CURRENT_USER\\Volatile Environment\\1"), nullptr);
  EXPECT_NE(hive.find("hkey_current_user\\volatile environment2"), nullptr);
  // The root still exists because a key below it is still listed.
  EXPECT_TRUE(hive.exists("HKEY_CURRENT_USER"));
  // ensure after remove brings the removed level back.
  hive.ensure("HKEY_CURRENT_USER\\Volatile Environment\\1");
  EXPECT_TRUE(hive.exists("HKEY_CURRENT_USER\\Volatile Environment"));
}

}  // namespace
