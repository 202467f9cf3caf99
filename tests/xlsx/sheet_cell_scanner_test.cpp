// The sheet reader's fast path for cells in their usual form. First the raw
// scanner on its own: what it must take (with the right fields and length)
// and what it must leave to the general path. Then whole sheets: each is
// read with its cells in the usual form and again with every cell written
// so that only the general event path can take it; both must stream the
// same cells and fail alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/text_word.hpp"
#include "xlsx/cell_reference.hpp"
#include "workbook/number_text.hpp"
#include "xlsx/sheet_cell_scanner.hpp"
#include "xlsx/xlsx_book.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack::xlsx {
namespace {

using Lines = std::vector<std::string>;
using Field = std::optional<std::string_view>;

std::size_t scan(std::string_view window) {
  ScannedCell cell;
  return scan_simple_cell(window, cell);
}

// ---------------------------------------------------------------------------
// The scanner on its own

struct MatchCase {
  const char* name;
  std::string cell;  // Matched whole, leading white space included.
  Field reference;
  Field style;
  Field type;
  Field value;
  Field inline_text = {};
};

const MatchCase kMatches[] = {
    {"all three attributes", "<c r=\"B2\" s=\"3\" t=\"s\"><v>42</v></c>", "B2", "3", "s", "42"},
    {"attributes in any order", "<c t=\"str\" s=\"0\" r=\"XFD1048576\"><v>x</v></c>", "XFD1048576", "0", "str", "x"},
    {"several spaces between attributes", "<c  r=\"A1\"   s=\"1\"/>", "A1", "1", {}, {}},
    {"self-closing", "<c r=\"B2\"/>", "B2", {}, {}, {}},
    {"bare self-closing", "<c/>", {}, {}, {}, {}},
    {"bare with an end tag", "<c></c>", {}, {}, {}, {}},
    {"empty attribute values", "<c r=\"\" s=\"\" t=\"\"/>", "", "", "", {}},
    {"empty value", "<c r=\"A1\" t=\"s\"><v></v></c>", "A1", {}, "s", ""},
    {"leading white space", " \n\t \n<c r=\"C3\"><v>1</v></c>", "C3", {}, {}, "1"},
    {"formula and value", "<c r=\"A1\"><f>SUM(A1:A2)</f><v>3</v></c>", "A1", {}, {}, "3"},
    {"shared formula master", "<c r=\"A1\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1+1</f><v>2</v></c>", "A1", {}, {},
     "2"},
    {"shared formula follower", "<c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>3</v></c>", "A2", {}, {}, "3"},
    {"empty formula, no value", "<c r=\"A1\"><f></f></c>", "A1", {}, {}, {}},
    {"formula text with '>' and ']'", "<c t=\"b\"><f>IF(A1>2,B1[1],0)</f><v>1</v></c>", {}, {}, "b", "1"},
    {"value before formula", "<c><v>7</v><f>A1</f></c>", {}, {}, {}, "7"},
    {"non-ASCII value", "<c t=\"str\"><v>Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5</v></c>", {}, {},
     "str", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5"},
    {"largest characters", "<c><v>\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xC2\x80</v></c>", {}, {}, {},
     "\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xC2\x80"},
    {"tab, LF, '>' and lone brackets in a value", "<c><v>a\tb\nc>d]e]]f]</v></c>", {}, {}, {}, "a\tb\nc>d]e]]f]"},
    {"'>' in an attribute value", "<c s=\"a>b\"/>", {}, "a>b", {}, {}},
    {"usual form, r and t", "<c r=\"AB12\" t=\"s\"><v>7</v></c>", "AB12", {}, "s", "7"},
    {"usual form, r and s", "<c r=\"XFD1048576\" s=\"12\"><v>-1.5E-3</v></c>", "XFD1048576", "12", {}, "-1.5E-3"},
    {"usual form, self-closing", "<c r=\"C3\" s=\"1\"/>", "C3", "1", {}, {}},
    {"usual form, long type", "<c r=\"C3\" t=\"str\"><v>a b</v></c>", "C3", {}, "str", "a b"},
    {"usual form, s and t empty", "<c r=\"C3\" t=\"\"><v></v></c>", "C3", {}, "", ""},
    {"usual form, shared index not digits", "<c r=\"C3\" t=\"s\"><v>+1</v></c>", "C3", {}, "s", "+1"},
    {"usual form, then a formula", "<c r=\"C3\" t=\"s\"><v>1</v><f>A1</f></c>", "C3", {}, "s", "1"},
    {"usual form, empty end tag", "<c r=\"C3\" t=\"b\"></c>", "C3", {}, "b", {}},
    {"lower-case reference", "<c r=\"c3\" t=\"s\"><v>1</v></c>", "c3", {}, "s", "1"},
    {"inline string", "<c r=\"C4\" t=\"inlineStr\"><is><t>Z\xC3\xBCrich a>b</t></is></c>", "C4", {}, "inlineStr", {},
     "Z\xC3\xBCrich a>b"},
    {"inline string kept with its spaces", "<c t=\"inlineStr\" s=\"2\"><is><t xml:space=\"preserve\"> x\ty </t></is></c>", {},
     "2", "inlineStr", {}, " x\ty "},
    {"empty inline string", "<c t=\"inlineStr\"><is><t></t></is></c>", {}, {}, "inlineStr", {}, ""},
    {"formula and inline string", "<c t=\"inlineStr\"><f>A1</f><is><t>_x000D_</t></is></c>", {}, {}, "inlineStr", {},
     "_x000D_"},
};

// What may follow a cell in the window; none of it changes the match.
// A long tail gives the scanner the room in which it tries the usual form
// first.
const std::string kLongTail = "</row><row r=\"10\" spans=\"1:20\"><c r=\"A10\" t=\"s\"><v>1</v></c></row>";
const std::string kTails[] = {"", "<c r=\"Z9\"><v>9</v></c></row>", "</row></sheetData>", "<<&\r\xFF", "]]>", kLongTail};

Field field(bool has, std::string_view text) { return has ? Field(text) : std::nullopt; }

TEST(ScanSimpleCell, MatchesCellsInTheirUsualForm) {
  for (const MatchCase& c : kMatches) {
    for (const std::string& tail : kTails) {
      const std::string window = c.cell + tail;
      ScannedCell got;
      ASSERT_EQ(scan_simple_cell(window, got), c.cell.size()) << c.name << " + " << tail;
      EXPECT_EQ(field(got.has_reference, got.reference), c.reference) << c.name;
      EXPECT_EQ(field(got.has_style, got.style), c.style) << c.name;
      EXPECT_EQ(field(got.has_type, got.type), c.type) << c.name;
      EXPECT_EQ(field(got.has_value, got.value), c.value) << c.name;
      EXPECT_EQ(field(got.has_inline, got.inline_text), c.inline_text) << c.name;
      // The fields view the window itself.
      if (got.has_value) {
        const char* cell_end = window.data() + c.cell.size();
        EXPECT_TRUE(got.value.data() >= window.data() && got.value.data() + got.value.size() <= cell_end) << c.name;
      }
    }
  }
}

// The cache of the last reference's row digits: it takes a reference of
// the same row, digits and quote, and nothing else, however alike.
struct RowCacheCase {
  const char* name;
  std::string cached;  // Row digits, then '"' and padding to eight bytes.
  std::string probe;   // Eight bytes at the next reference's row digits.
  bool matches;
};

const RowCacheCase kRowCacheCases[] = {
    {"SameOneDigitRow", "7\"/><c r", "7\" s=\"3\"", true},
    {"SameSevenDigitRow", "1048576\"", "1048576\"", true},
    {"SameRowOtherBytesAfterTheQuote", "42\"><v>1", "42\" t=\"s", true},
    {"LongerRowWithTheSamePrefix", "12\"/><c ", "123\"/><c", false},
    {"ShorterRowThatPrefixesTheCachedOne", "123\"><v>", "12\"><v>1", false},
    {"OtherRowOfAsManyDigits", "1000\"/><", "1001\"/><", false},
    {"SevenDigitsDifferingInTheLast", "9999998\"", "9999999\"", false},
    {"NoQuoteWhereTheCachedOneWas", "5\" s=\"1\"", "5 s=\"1\" ", false},
};

class RowWordCacheCases : public testing::TestWithParam<RowCacheCase> {};

TEST_P(RowWordCacheCases, MatchesOnlyTheSameDigitsAndQuote) {
  const RowCacheCase& c = GetParam();
  ASSERT_EQ(c.cached.size(), 8u);
  ASSERT_EQ(c.probe.size(), 8u);
  const auto count = static_cast<std::uint32_t>(c.cached.find('"'));
  RowWordCache cache;
  EXPECT_FALSE(cache.matches(load_text_word(c.probe.data()))) << "an empty cache";
  EXPECT_FALSE(cache.matches(0)) << "an empty cache";
  cache.fill(load_text_word(c.cached.data()), count, 4711);
  EXPECT_TRUE(cache.matches(load_text_word(c.cached.data())));
  EXPECT_EQ(cache.matches(load_text_word(c.probe.data())), c.matches);
  EXPECT_EQ(cache.digits(), count);
  EXPECT_EQ(cache.row(), 4711u);
}

INSTANTIATE_TEST_SUITE_P(References, RowWordCacheCases, testing::ValuesIn(kRowCacheCases),
                         [](const testing::TestParamInfo<RowCacheCase>& info) {
                           return std::string(info.param.name);
                         });

// A window cut anywhere inside a cell never matches, even when the bytes
// past the cut (still in memory) would complete it.
TEST(ScanSimpleCell, NeverMatchesACellCutByTheWindow) {
  for (const MatchCase& c : kMatches) {
    const std::string whole = c.cell + "<c r=\"Z9\"/>";
    for (std::size_t cut = 0; cut < c.cell.size(); ++cut) {
      EXPECT_EQ(scan(std::string_view(whole).substr(0, cut)), 0u) << c.name << " cut at " << cut;
    }
  }
}

struct RefusedCase {
  const char* name;
  std::string window;
};

const RefusedCase kRefused[] = {
    {"entity in a value", "<c r=\"A1\" t=\"str\"><v>a&amp;b</v></c>"},
    {"character reference in a value", "<c r=\"A1\"><v>&#49;</v></c>"},
    {"entity in the reference", "<c r=\"A&#49;\"><v>1</v></c>"},
    {"entity in the type", "<c t=\"&#115;\"><v>0</v></c>"},
    {"entity in formula text", "<c><f>A1&amp;B1</f><v>1</v></c>"},
    {"entity in a formula attribute", "<c><f ref=\"A1&amp;\" t=\"shared\" si=\"0\"/><v>1</v></c>"},
    {"CR in a value", "<c><v>a\rb</v></c>"},
    {"CR LF in a value", "<c><v>a\r\nb</v></c>"},
    {"CR in formula text", "<c><f>A1\r+1</f><v>1</v></c>"},
    {"CR before the cell", "\r\n<c r=\"A1\"/>"},
    {"tab in an attribute value", "<c r=\"A1\t\"/>"},
    {"LF in an attribute value", "<c s=\"1\n\"/>"},
    {"'<' in an attribute value", "<c t=\"<\"/>"},
    {"']]>' in a value", "<c><v>a]]>b</v></c>"},
    {"']]>' in formula text", "<c><f>a]]>b</f><v>1</v></c>"},
    {"control character in a value", "<c><v>a\x01</v></c>"},
    {"NUL in a value", std::string("<c><v>a\0b</v></c>", 16)},
    {"r twice", "<c r=\"A1\" r=\"B1\"/>"},
    {"s twice", "<c s=\"1\" r=\"A1\" s=\"1\"><v>1</v></c>"},
    {"t twice", "<c t=\"n\" t=\"n\"><v>1</v></c>"},
    {"formula attribute twice", "<c><f t=\"shared\" si=\"0\" t=\"shared\"/><v>1</v></c>"},
    {"cm attribute", "<c r=\"A1\" cm=\"1\"><v>1</v></c>"},
    {"vm attribute", "<c r=\"A1\" vm=\"1\"><v>1</v></c>"},
    {"prefixed attribute", "<c x:r=\"A1\"/>"},
    {"namespace declaration", "<c xmlns=\"u\"/>"},
    {"single quotes", "<c r='A1'/>"},
    {"single quotes in the formula", "<c><f t='shared' si=\"0\"/><v>1</v></c>"},
    {"unquoted formula attribute", "<c><f t=shared/><v>1</v></c>"},
    {"'<' in a formula attribute", "<c><f ref=\"<\"/><v>1</v></c>"},
    {"space before '>'", "<c r=\"A1\" ><v>1</v></c>"},
    {"space before '/>'", "<c r=\"A1\" />"},
    {"space in '/ >'", "<c r=\"A1\"/ >"},
    {"space around '='", "<c r = \"A1\"/>"},
    {"tab before an attribute", "<c\tr=\"A1\"/>"},
    {"LF before an attribute", "<c\nr=\"A1\"/>"},
    {"space in the value's start tag", "<c><v >1</v></c>"},
    {"space in the value's end tag", "<c><v>1</v ></c>"},
    {"space in the cell's end tag", "<c><v>1</v></c >"},
    {"attribute on the value", "<c><v xml:space=\"preserve\"> 1</v></c>"},
    {"self-closing value", "<c r=\"A1\"><v/></c>"},
    {"rich inline string", "<c t=\"inlineStr\"><is><r><t>x</t></r></is></c>"},
    {"inline string with phonetic text", "<c t=\"inlineStr\"><is><t>x</t><rPh sb=\"0\" eb=\"1\"><t>y</t></rPh></is></c>"},
    {"inline string and value", "<c t=\"inlineStr\"><is><t>x</t></is><v>1</v></c>"},
    {"value and inline string", "<c t=\"inlineStr\"><v>1</v><is><t>x</t></is></c>"},
    {"two inline strings", "<c t=\"inlineStr\"><is><t>x</t></is><is><t>y</t></is></c>"},
    {"entity in an inline string", "<c t=\"inlineStr\"><is><t>a&amp;b</t></is></c>"},
    {"CR in an inline string", "<c t=\"inlineStr\"><is><t>a\r\nb</t></is></c>"},
    {"other attribute on the inline text", "<c t=\"inlineStr\"><is><t xml:space=\"default\">x</t></is></c>"},
    {"self-closing inline text", "<c t=\"inlineStr\"><is><t/></is></c>"},
    {"empty inline string element", "<c t=\"inlineStr\"><is/></c>"},
    {"space in the inline string", "<c t=\"inlineStr\"><is> <t>x</t></is></c>"},
    {"other child", "<c><v>1</v><extLst/></c>"},
    {"child named like f", "<c><fo>1</fo><v>1</v></c>"},
    {"child named like v", "<c><vx>1</vx></c>"},
    {"prefixed child", "<c><x:v>1</x:v></c>"},
    {"two values", "<c><v>1</v><v>2</v></c>"},
    {"two formulas", "<c><f>1</f><f>2</f><v>1</v></c>"},
    {"element in a value", "<c><v>1<b/></v></c>"},
    {"comment in a value", "<c><v>1<!--x--></v></c>"},
    {"CDATA in a value", "<c><v><![CDATA[1]]></v></c>"},
    {"mismatched end tag", "<c><v>1</f></c>"},
    {"space between children", "<c r=\"A1\"><f>1</f> <v>1</v></c>"},
    {"LF before the first child", "<c r=\"A1\">\n<v>1</v></c>"},
    {"LF before the end tag", "<c r=\"A1\"><v>1</v>\n</c>"},
    {"col element", "<col min=\"1\" max=\"2\"/>"},
    {"longer name", "<cx/>"},
    {"prefixed cell", "<x:c r=\"A1\"/>"},
    {"row", "<row r=\"1\"/>"},
    {"end tag", "</row>"},
    {"text before the cell", "x<c r=\"A1\"/>"},
    {"lone continuation byte", "<c><v>\x80</v></c>"},
    {"overlong two-byte form", "<c><v>\xC0\xAF</v></c>"},
    {"overlong three-byte form", "<c><v>\xE0\x80\xAF</v></c>"},
    {"overlong four-byte form", "<c><v>\xF0\x80\x80\xAF</v></c>"},
    {"surrogate", "<c><v>\xED\xA0\x80</v></c>"},
    {"U+FFFE", "<c><v>\xEF\xBF\xBE</v></c>"},
    {"U+FFFF", "<c><v>\xEF\xBF\xBF</v></c>"},
    {"past U+10FFFF", "<c><v>\xF4\x90\x80\x80</v></c>"},
    {"F5 lead byte", "<c><v>\xF5\x80\x80\x80</v></c>"},
    {"sequence cut by '<'", "<c><v>\xE2\x82</v></c>"},
    {"invalid UTF-8 in formula text", "<c><f>\xFF</f><v>1</v></c>"},
    {"non-ASCII in an attribute value", "<c t=\"\xC3\xA9\"/>"},
};

TEST(ScanSimpleCell, LeavesEverythingElseToTheGeneralPath) {
  for (const RefusedCase& c : kRefused) {
    EXPECT_EQ(scan(c.window), 0u) << c.name;
    EXPECT_EQ(scan(c.window + "<c r=\"B1\"/>"), 0u) << c.name;
  }
}

// Texts of every length up to well past a 16-byte block, with one piece at
// every offset: plain pieces are taken into the value as written (and never
// past a cut window), pieces an XML parser would change or refuse stop the
// match, in values and formulas.
TEST(ScanSimpleCell, ChecksEveryByteOfLongTexts) {
  const std::string_view plain[] = {"\xC3\xA9",  "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "]", "]]", "]>", "> ]]",
                                    "\t", "\n", "~", "\xEF\xBF\xBD"};
  const std::string_view refused[] = {"&amp;", "\r", "]]>", "\x01", "\x1F", "\x80", "\xC0\xAF", "\xED\xA0\x80",
                                      "\xEF\xBF\xBE", "\xF8\x88\x80\x80\x80", "\xE2\x82", "\xC3", "<"};
  for (std::size_t before = 0; before <= 40; ++before) {
    for (std::size_t after : {0, 1, 15, 16, 17, 33}) {
      for (std::string_view piece : plain) {
        const std::string text = std::string(before, 'a') + std::string(piece) + std::string(after, 'b');
        const std::string cell = "<c t=\"str\"><f>" + text + "</f><v>" + text + "</v></c>";
        const std::string window = cell + "<c/>";
        ScannedCell got;
        ASSERT_EQ(scan_simple_cell(window, got), cell.size()) << before << " " << after << " " << piece;
        EXPECT_EQ(got.value, text);
        for (std::size_t cut = 0; cut < cell.size(); ++cut) {
          ASSERT_EQ(scan(std::string_view(window).substr(0, cut)), 0u) << cell << " cut at " << cut;
        }
      }
      for (std::string_view piece : refused) {
        const std::string text = std::string(before, 'a') + std::string(piece) + std::string(after, 'b');
        EXPECT_EQ(scan("<c><v>" + text + "</v></c>"), 0u) << before << " " << after << " " << piece;
        EXPECT_EQ(scan("<c><f>" + text + "</f><v>1</v></c>"), 0u) << before << " " << after << " " << piece;
      }
    }
  }
}

// The scanner reads r and s as it passes them: it must read a reference
// exactly when parse_cell_reference takes the value, and a style index only
// as the general reading gives it. One ScannedCell serves every cell, as in
// a sheet stream, so each reference also meets the row digits the one
// before it left (same digits, their prefixes and extensions, the same
// digits followed by something other than the closing quote).
TEST(ScanSimpleCell, ReadsReferencesAndStylesAsTheGeneralReadingDoes) {
  const char* references[] = {"A1", "B7", "XFD1048576", "MWLQKWU4294967295", "MWLQKWV1", "A4294967296",
                              "A0", "A01", "a1", "xfd1048576", "aB12", "Ab12", "mwlqkwv1", "a0",
                              "$A$1", "A$1", "A", "1", "A1B", "AB12C", "", "A1:B2",
                              "AAAAAAAAAAAAAAAAAAAA1", "A99999999999999999999", "Z9~", "ZZ 9",
                              "A12", "B12", "B12x", "C12$", "C1", "D12", "D123", "AB12", "12", "A1234567",
                              "B1234567", "B12345678", "C12345678", "C1234567", "D1234567 ", "E1234567",
                              "ZZZ12", "AAAA1", "A999999999", "A4294967295", "A100000000"};
  const char* styles[] = {"0", "3", "007", "+3", "123456789012345678", "1234567890123456789",
                          "99999999999999999999", "-1", "", "1x", "1.0", " 1"};
  ScannedCell got;
  for (const std::string& tail : {std::string("</row>"), kLongTail}) {
    for (const char* reference : references) {
      for (const char* style : styles) {
        const std::string cell = fmt::format("<c r=\"{}\" s=\"{}\" t=\"n\"><v>1</v></c>", reference, style);
        const std::string window = cell + tail;
        ASSERT_EQ(scan_simple_cell(window, got), cell.size()) << cell;
        const std::optional<CellPosition> position = parse_cell_reference(reference);
        ASSERT_EQ(got.has_position, position.has_value()) << cell;
        if (position) {
          EXPECT_EQ(got.position.row, position->row) << cell;
          EXPECT_EQ(got.position.col, position->col) << cell;
        }
        if (got.has_style_index) {
          EXPECT_EQ(got.style_index, parse_unsigned_index(style)) << cell;
        }
        EXPECT_EQ(got.reference, reference);
        EXPECT_EQ(got.style, style);
      }
    }
  }
}

// The v text of a t="s" cell is read as an index on the way exactly when it
// is one to eighteen ASCII digits, to the number parse_unsigned_index reads;
// the stream reads any other text (and every index past the table) the
// general way. Other types are never read so. Short windows and long ones,
// where the scanner tries the usual form first.
TEST(ScanSimpleCell, ReadsASharedStringIndexOnTheWay) {
  const char* texts[] = {"0", "7", "42", "1234567", "12345678", "99999999", "123456789012345678",
                         "1234567890123456789", "00000000000000000001", "007", "4294967296", "", "+1", "-1",
                         "1.0", "1e3", "1 ", " 1", "12a", "\xD9\xA1", "9:", "0/"};
  const char* forms[] = {"<c r=\"B2\" t=\"s\"><v>{}</v></c>", "<c r=\"B2\" s=\"4\" t=\"s\"><v>{}</v></c>",
                         "<c t=\"s\" r=\"B2\"><v>{}</v></c>", "<c t=\"s\"><f>A1</f><v>{}</v></c>",
                         "<c r=\"B2\" t=\"n\"><v>{}</v></c>", "<c r=\"B2\"><v>{}</v></c>",
                         "<c r=\"B2\" t=\"str\"><v>{}</v></c>"};
  ScannedCell got;
  for (const char* form : forms) {
    const bool shared = std::string_view(form).find("t=\"s\"") != std::string_view::npos;
    for (const char* text : texts) {
      const std::string cell = fmt::format(fmt::runtime(form), text);
      for (const std::string& tail : {std::string("</row>"), kLongTail}) {
        const std::string window = cell + tail;
        ASSERT_EQ(scan_simple_cell(window, got), cell.size()) << cell;
        const std::string_view digits(text);
        const bool index = shared && !digits.empty() && digits.size() <= 18 &&
                           digits.find_first_not_of("0123456789") == std::string_view::npos;
        ASSERT_EQ(got.has_value_index, index) << cell << " + " << tail.size();
        if (index) {
          EXPECT_EQ(got.value_index, parse_unsigned_index(digits)) << cell;
        }
        EXPECT_EQ(got.value, digits) << cell;
      }
    }
  }
}

// Attribute values of every length up to well past a 16-byte block, with one
// piece at every offset: plain pieces are taken as written, others stop the
// match, in each of the cell's attributes and in a formula's.
TEST(ScanSimpleCell, ChecksEveryByteOfLongAttributeValues) {
  const std::string_view plain[] = {"A1", "~", " ", ">", "]]>", "'", "0"};
  const std::string_view refused[] = {"&amp;", "<", "\t", "\n", "\r", "\x01", "\x7F", "\x80", "\xC3\xA9"};
  const char* templates[] = {"<c r=\"{}\"/>", "<c s=\"{}\"/>", "<c r=\"A1\" t=\"{}\"><v>1</v></c>",
                             "<c><f ref=\"{}\"/><v>1</v></c>"};
  for (const char* form : templates) {
    for (std::size_t before = 0; before <= 20; ++before) {
      for (std::size_t after : {0, 1, 15, 16, 17}) {
        for (std::string_view piece : plain) {
          const std::string text = std::string(before, 'B') + std::string(piece) + std::string(after, '7');
          const std::string cell = fmt::format(fmt::runtime(form), text);
          EXPECT_EQ(scan(cell + "<c/>"), cell.size()) << cell;
          EXPECT_EQ(scan(cell.substr(0, cell.size() - 1)), 0u) << cell;
        }
        for (std::string_view piece : refused) {
          const std::string text = std::string(before, 'B') + std::string(piece) + std::string(after, '7');
          EXPECT_EQ(scan(fmt::format(fmt::runtime(form), text) + "<c/>"), 0u) << form << " " << text;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Whole sheets, fast path against the general path

// The sheet's cells as lines; a failure ends them with "ERROR <chain>".
Lines read_sheet(const std::string& xml, bool stored = false) {
  test_support::Book book;
  book.sheets.push_back({"S", xml});
  book.shared_strings = test_support::sst_xml({"<t>first</t>", "<t>second</t>", "<t>third</t>"});
  book.styles = test_support::kTestStyles;
  std::vector<test_support::ZipMember> members = test_support::book_members(book);
  if (stored) {
    for (test_support::ZipMember& member : members) member.method = test_support::ZipMethod::stored;
  }
  const std::string bytes = test_support::build_zip(members);
  Result<XlsxWorkbook> workbook = XlsxWorkbook::open_memory(bytes);
  if (!workbook) return {"OPEN ERROR " + workbook.error().chain()};
  Result<XlsxSheetStream> stream = workbook->open_sheet("S");
  if (!stream) return {"SHEET ERROR " + stream.error().chain()};
  return test_support::stream_lines(*stream);
}

// How the cells of a sheet are written.
enum class Form {
  usual,            // As given.
  space_in_tag,     // <c r="A1" ><v>1</v></c>, <c r="A1" />; rows as <row r="1" > and </row >
  newline_in_cell,  // <c r="A1">\n<v>1</v>\n</c> (self-closing cells as space_in_tag); rows as space_in_tag
};
constexpr Form kGeneralForms[] = {Form::space_in_tag, Form::newline_in_cell};

const char* form_name(Form form) {
  switch (form) {
    case Form::usual: return "usual";
    case Form::space_in_tag: return "space in the start tag";
    case Form::newline_in_cell: return "newline between children";
  }
  return "?";
}

bool is_cell(std::string_view xml) {
  return xml.starts_with("<c ") || xml.starts_with("<c>") || xml.starts_with("<c/");
}

// `xml` (one element of a row) in `form`: the first '>' of a cell ends its
// start tag (no attribute value here holds one); elements other than cells
// are kept as they are.
std::string written(std::string_view xml, Form form) {
  std::string out(xml);
  if (form == Form::usual || !is_cell(xml)) return out;
  const std::size_t gt = out.find('>');
  const bool self_closing = out[gt - 1] == '/';
  if (form == Form::space_in_tag || self_closing) {
    out.insert(self_closing ? gt - 1 : gt, " ");
  } else {
    out.insert(out.size() - 4, "\n");
    out.insert(gt + 1, "\n");
  }
  return out;
}

// Row tags: the start tags the scanner takes, with the r value it reports,
// and the ones it leaves to the general path.
TEST(ScanRowTags, TakesRowTagsInTheirUsualForm) {
  struct RowCase {
    const char* name;
    std::string tag;
    Field reference;
    bool self_closing;
  };
  const RowCase matches[] = {
      {"r alone", "<row r=\"7\">", "7", false},
      {"as Excel writes it", "<row r=\"2\" spans=\"1:20\" ht=\"15\" customHeight=\"1\" x14ac:dyDescent=\"0.25\">", "2", false},
      {"r last", "<row spans=\"1:3\" r=\"12\">", "12", false},
      {"no r", "<row spans=\"1:3\">", {}, false},
      {"bare", "<row>", {}, false},
      {"self-closing", "<row r=\"3\"/>", "3", true},
      {"leading white space", "\n\t <row r=\"4\" s=\"1\" customFormat=\"1\">", "4", false},
      {"r not a number", "<row r=\"x\">", "x", false},
      {"names with _-.", "<row _a=\"1\" b-c.d=\"2\" r=\"5\">", "5", false},
  };
  for (const RowCase& c : matches) {
    for (const std::string tail : {"", "<c r=\"A1\"/></row>", "\r\n<"}) {
      const std::string window = c.tag + tail;
      ScannedRowStart got;
      ASSERT_EQ(scan_row_start(window, got), c.tag.size()) << c.name;
      EXPECT_EQ(field(got.has_reference, got.reference), c.reference) << c.name;
      EXPECT_EQ(got.self_closing, c.self_closing) << c.name;
    }
    for (std::size_t cut = 0; cut < c.tag.size(); ++cut) {
      ScannedRowStart got;
      EXPECT_EQ(scan_row_start(std::string_view(c.tag).substr(0, cut), got), 0u) << c.name << " cut at " << cut;
    }
  }
  const char* refused[] = {
      "<row r=\"1\" >", "<row r=\"1\" />", "<row  r=\"1\">", "<row\tr=\"1\">", "<row r=\"1\" r=\"2\">",
      "<row r='1'>", "<row r=\"&#49;\">", "<row r=\"1\t\">", "<row r = \"1\">", "<row 1a=\"1\">",
      "<rows r=\"1\">", "<x:row r=\"1\">", "\r\n<row r=\"1\">", "<row r=\"1\"/ >",
      "<row a=\"1\" b=\"1\" c=\"1\" d=\"1\" e=\"1\" f=\"1\" g=\"1\" h=\"1\" i=\"1\">",
  };
  for (const char* tag : refused) {
    ScannedRowStart got;
    EXPECT_EQ(scan_row_start(tag, got), 0u) << tag;
  }
  EXPECT_EQ(scan_row_end("</row><row>"), 6u);
  EXPECT_EQ(scan_row_end("\n  </row>"), 9u);
  EXPECT_EQ(scan_row_end("</row >"), 0u);
  EXPECT_EQ(scan_row_end("</rows>"), 0u);
  EXPECT_EQ(scan_row_end("</x:row>"), 0u);
  EXPECT_EQ(scan_row_end("\r\n</row>"), 0u);
  EXPECT_EQ(scan_row_end("</row"), 0u);
}

// Which path takes a cell in its usual form.
enum class Path { fast, general, either };

struct Item {
  std::string xml;  // A cell in its usual form, or another element of the row.
  Path path = Path::fast;
};

struct Row {
  std::string start;  // The row's start tag; a self-closing one makes an empty row.
  std::vector<Item> items;
  std::string gap;    // Between items.
};

// A row's start tag in `form`: with a space before its end in the general
// forms, which no scanner takes.
std::string row_start_written(const std::string& start, Form form) {
  if (form == Form::usual) return start;
  std::string out = start;
  out.insert(out.size() - (start.ends_with("/>") ? 2 : 1), " ");
  return out;
}

std::string rows_xml(const std::vector<Row>& rows, Form form) {
  std::string out;
  for (const Row& row : rows) {
    out += row_start_written(row.start, form);
    if (row.start.ends_with("/>")) continue;
    for (std::size_t i = 0; i < row.items.size(); ++i) {
      if (i != 0) out += row.gap;
      out += written(row.items[i].xml, form);
    }
    out += form == Form::usual ? "</row>" : "</row >";
  }
  return out;
}

// The scanner takes each cell in its usual form when it is marked fast, and
// no cell in the general forms: the comparisons below do pit the two paths
// against each other.
void expect_forms_reach_their_paths(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    for (const Item& item : row.items) {
      if (!is_cell(item.xml)) continue;
      if (item.path != Path::either) {
        EXPECT_EQ(scan(item.xml + "</row>"), item.path == Path::fast ? item.xml.size() : 0) << item.xml;
      }
      for (Form form : kGeneralForms) {
        EXPECT_EQ(scan(written(item.xml, form)), 0u) << item.xml << " " << form_name(form);
      }
    }
  }
}

// The sheet's lines read in the usual form, after checking that every
// general form reads the same.
Lines read_in_every_form(const std::vector<Row>& rows, bool stored = false) {
  expect_forms_reach_their_paths(rows);
  const Lines usual = read_sheet(test_support::sheet_xml(rows_xml(rows, Form::usual)), stored);
  for (Form form : kGeneralForms) {
    EXPECT_EQ(read_sheet(test_support::sheet_xml(rows_xml(rows, form)), stored), usual) << form_name(form);
  }
  return usual;
}

TEST(XlsxSheetFastPath, StreamsTheSameCellsAsTheGeneralPath) {
  const std::vector<Row> rows = {
      {"<row r=\"1\">",
       {{"<c r=\"A1\"><v>1.5</v></c>"},
        {"<c><v>2</v></c>"},
        {"<c r=\"D1\" t=\"s\"><v>1</v></c>"},
        {"<c t=\"s\"><v>0</v></c>"},
        {"<c t=\"s\"><v></v></c>"},
        {"<c t=\"str\"><v>x_x000D_y</v></c>"},
        {"<c t=\"str\"><v></v></c>"},
        {"<c t=\"b\"><v>0</v></c>"},
        {"<c t=\"b\"><v>1</v></c>"},
        {"<c t=\"e\"><v>#DIV/0!</v></c>"},
        {"<c t=\"n\"><v></v></c>"},
        {"<c t=\"n\"><v>-1e3</v></c>"},
        {"<c t=\"d\"><v>2024-01-02T03:04:05</v></c>"},
        {"<c><v></v></c>"},
        {"<c><v>007x</v></c>"}},
       ""},
      {"<row>",
       {{"<c s=\"1\"><v>45000.25</v></c>"},
        {"<c s=\"2\"><v>1.5</v></c>"},
        {"<c s=\"3\"><v>2</v></c>"},
        {"<c s=\"99\"><v>3</v></c>"},
        {"<c s=\"x\"><v>4</v></c>"},
        {"<c s=\"\"><v>5</v></c>"},
        {"<c s=\"1\" t=\"n\"><v>6</v></c>"},
        {"<c s=\"1\"><v>text</v></c>"},
        {"<c r=\"K2\" s=\"1\"/>"},
        {"<c/>"},
        {"<c></c>"},
        {"<c t=\"x\"/>"},
        {"<c t=\"inlineStr\"/>"},
        {"<c><v>1</v></c>"}},
       "\n  "},
      {"<row r=\"3\"/>", {}, ""},
      {"<row spans=\"1:20\">",
       {{"<c r=\"A4\"><f>SUM(A1:A3)</f><v>45</v></c>"},
        {"<c><f t=\"shared\" ref=\"B4:B6\" si=\"0\">A4+1</f><v>46</v></c>"},
        {"<c><f t=\"shared\" si=\"0\"/><v>47</v></c>"},
        {"<c t=\"str\"><f>\"a\"</f><v>a</v></c>"},
        {"<c t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"},
        {"<c><f>NOW()</f></c>"},
        {"<c><v>1</v><f>X1</f></c>"},
        {"<c><f t=\"array\" ref=\"H4:H5\" aca=\"0\" ca=\"1\">{1;2}</f><v>1</v></c>"},
        {"<c t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>", Path::general},
        {"<c><f>a</f><f>b</f><v>9</v></c>", Path::general},
        {"<c><v>1</v><v>2</v></c>", Path::general},
        {"<c t=\"inlineStr\"><is><t>in</t></is></c>"},
        {"<c t=\"s\"><is><t xml:space=\"preserve\"> _x0041_ </t></is></c>"},
        {"<c t=\"inlineStr\" s=\"1\"><is><t></t></is></c>"},
        {"<c t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>", Path::general},
        {"<c t=\"inlineStr\"><is><t>x&lt;y</t></is></c>", Path::general},
        {"<c cm=\"1\"><v>3</v></c>", Path::general},
        {"<c t=\"str\"><v xml:space=\"preserve\"> x </v></c>", Path::general},
        {"<c t=\"str\"><v>&lt;b&gt;</v></c>", Path::general},
        {"<c><v><![CDATA[12]]></v></c>", Path::general},
        {"<c><v>1<!--c-->2</v></c>", Path::general},
        {"<c><v>after</v></c>"}},
       ""},
      {"<row r=\"9\" spans=\"1:3\" ht=\"15\" customHeight=\"1\">",
       {{"<c t=\"str\"><v>Z\xC3\xBCrich \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC</v></c>"},
        {"<c t=\"str\"><v>a>b]c]]d</v></c>"},
        {"<c t=\"str\"><v>tab\there\nline</v></c>"},
        {"<c t=\"str\"><v>\xC2\x85\xEF\xB7\x90\xF4\x8F\xBF\xBF</v></c>"},
        {"<c><v>_x0041_</v></c>"},
        {"<c t=\"str\"><v>a\r\nb</v></c>", Path::general},
        {"<c t=\"str\"><v>del\x7F</v></c>", Path::either},
        {"<c r=\"XFD9\"><v>1</v></c>"},
        {"<c r=\"MWLQKWU9\"><v>2</v></c>"}},
       "\r\n  "},
      {"<row r=\"10\">",
       {{"<c r=\"B10\"><v>1</v></c>"},
        {"<extLst><ext uri=\"u\"><c r=\"Z10\"><v>5</v></c></ext></extLst>"},
        {"<c><v>2</v></c>"},
        {"<!-- <c r=\"Y10\"/> -->"},
        {"<c><v>3</v></c>"},
        {"<?pi <c/>?>"},
        {"<c><v>4</v></c>"}},
       "\t"},
      {"<row r=\"11\">",
       {{"<c r=\"b11\"><v>1</v></c>"},
        {"<c r=\"c11\" s=\"1\" t=\"s\"><v>0</v></c>"},
        {"<c r=\"aB11\"><f>B11</f><v>3</v></c>"},
        {"<c r=\"xfd11\"/>"},
        {"<c r=\"mwlqkwu12\"><v>5</v></c>"}},
       ""},
      {"<row r=\"13\" spans=\"1:9\">",
       {{"<c r=\"A13\" t=\"s\"><v>2</v></c>"},
        {"<c r=\"B13\" t=\"s\"><v>00000002</v></c>"},
        {"<c r=\"C13\" s=\"1\" t=\"s\"><v>+1</v></c>"},
        {"<c r=\"D13\" t=\"s\"><v>x</v></c>"},
        {"<c r=\"E13\" t=\"s\"><v>0000000000000000001</v></c>"},
        {"<c r=\"F13\" t=\"s\"/>"},
        {"<c r=\"G13\" s=\"3\" t=\"s\"><v>1</v></c>"},
        {"<c r=\"H13\" t=\"s\"><v>0</v></c>"},
        {"<c r=\"I13\" t=\"n\"><v>2</v></c>"},
        // An empty shared-string index is an empty cell, in either form.
        {"<c r=\"J13\" t=\"s\"><v></v></c>"},
        {"<c r=\"K13\" s=\"1\" t=\"s\"><v/></c>", Path::general},
        // An inline string whose text is in v (as LibreOffice writes it).
        {"<c r=\"L13\" t=\"inlineStr\"><v>in v</v></c>"},
        {"<c r=\"M13\" t=\"inlineStr\"><v>a_x0041_</v></c>"},
        {"<c r=\"N13\" s=\"0\" t=\"inlineStr\"><f aca=\"false\">X!A2</f><v t=\"inlineStr\">POI rocks!</v></c>",
         Path::general},
        {"<c r=\"O13\" t=\"inlineStr\"><v></v></c>"}},
       ""},
  };
  const Lines expected = {
      "0,0 float 1.5",
      "0,1 float 2",
      "0,3 shared second",
      "0,4 shared first",
      "0,5 empty ",
      "0,6 text x\ry",
      "0,7 text ",
      "0,8 bool false",
      "0,9 bool true",
      "0,10 error Div0",
      "0,11 empty ",
      "0,12 float -1000",
      "0,13 isodate 2024-01-02T03:04:05",
      "0,14 text ",
      "0,15 text 007x",
      "1,0 datetime 45000.25",
      "1,1 datetime 1.5 duration",
      "1,2 float 2",
      "1,3 float 3",
      "1,4 float 4",
      "1,5 float 5",
      "1,6 datetime 6",
      "1,7 text text",
      "1,10 empty ",
      "1,11 empty ",
      "1,12 empty ",
      "1,13 empty ",
      "1,14 empty ",
      "1,15 float 1",
      "3,0 float 45",
      "3,1 float 46",
      "3,2 float 47",
      "3,3 text a",
      "3,4 error Div0",
      "3,5 empty ",
      "3,6 float 1",
      "3,7 float 1",
      "3,8 text ab",
      "3,9 float 9",
      "3,10 float 2",
      "3,11 text in",
      "3,12 text  A ",
      "3,13 empty ",
      "3,14 text ab",
      "3,15 text x<y",
      "3,16 float 3",
      "3,17 text  x ",
      "3,18 text <b>",
      "3,19 float 12",
      "3,20 float 12",
      "3,21 text after",
      "8,0 text Z\xC3\xBCrich \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC",
      "8,1 text a>b]c]]d",
      "8,2 text tab\there\nline",
      "8,3 text \xC2\x85\xEF\xB7\x90\xF4\x8F\xBF\xBF",
      "8,4 text A",
      "8,5 text a\nb",
      "8,6 text del\x7F",
      "8,16383 float 1",
      "8,4294967294 float 2",
      "9,1 float 1",
      "9,2 float 2",
      "9,3 float 3",
      "9,4 float 4",
      "10,1 float 1",
      "10,2 shared first",
      "10,27 float 3",
      "10,16383 empty ",
      "11,4294967294 float 5",
      "12,0 shared third",
      "12,1 shared third",
      "12,2 shared second",
      "12,3 shared first",
      "12,4 shared second",
      "12,5 empty ",
      "12,6 shared second",
      "12,7 shared first",
      "12,8 float 2",
      "12,9 empty ",
      "12,10 empty ",
      "12,11 text in v",
      "12,12 text aA",
      "12,13 text POI rocks!",
      "12,14 text ",
  };
  EXPECT_EQ(read_in_every_form(rows), expected);

  // Cells only count inside rows: none is taken outside one, at any depth.
  const std::string stray =
      "<c r=\"A1\"><v>1</v></c><x><c r=\"A2\"><v>2</v></c></x><row r=\"3\"><c><v>3</v></c></row><c r=\"A4\"/>";
  EXPECT_EQ(read_sheet(test_support::sheet_xml(stray)), Lines{"2,0 float 3"});
}

// Cells the scanner takes whole but the reader must refuse: the fast path
// leaves them to the general path, which fails the stream the same way.
TEST(XlsxSheetFastPath, RefusesWhatTheGeneralPathRefuses) {
  const std::vector<std::vector<std::string>> cases = {
      {"<c r=\"a$1\"><v>1</v></c>"},
      {"<c r=\"A0\"/>"},
      {"<c r=\"$B$1\"><v>1</v></c>"},
      {"<c r=\"\"/>"},
      {"<c r=\"A4294967296\"><v>1</v></c>"},
      {"<c t=\"x\"><v>1</v></c>"},
      {"<c t=\"S\"><v>0</v></c>"},
      {"<c t=\"\"><v>1</v></c>"},
      {"<c t=\"s\"><v>3</v></c>"},
      {"<c r=\"B1\" t=\"s\"><v>3</v></c>"},
      {"<c r=\"B1\" s=\"2\" t=\"s\"><v>12345678</v></c>"},
      {"<c r=\"B1\" t=\"s\"><v>4294967296</v></c>"},
      {"<c t=\"s\"><v>99999999999999999999999</v></c>"},
      {"<c r=\"C1\" s=\"1\" t=\"s\"><f>X</f><v>3</v></c>"},
      {"<c t=\"n\"><v>abc</v></c>"},
      {"<c t=\"n\"><v> 1</v></c>"},
      {"<c s=\"1\" t=\"n\"><v>1,5</v></c>"},
      {"<c t=\"e\"><v>#SPILL!</v></c>"},
      {"<c t=\"e\"><v></v></c>"},
      {"<c r=\"MWLQKWU1\"/>", "<c/>"},
      {"<c r=\"MWLQKWU1\"><v>1</v></c>", "<c><v>2</v></c>"},
  };
  for (const std::vector<std::string>& bad : cases) {
    Row row{"<row r=\"1\">", {{"<c r=\"A1\"><v>1</v></c>"}}, ""};
    for (const std::string& cell : bad) row.items.push_back({cell});
    row.items.push_back({"<c><v>2</v></c>"});
    const Lines lines = read_in_every_form({row});
    ASSERT_GE(lines.size(), 2u) << bad.back();
    EXPECT_EQ(lines.front(), "0,0 float 1") << bad.back();
    EXPECT_TRUE(lines.back().starts_with("ERROR ")) << bad.back() << ": " << lines.back();
  }
}

std::string column_name(std::uint32_t col) {
  std::string name;
  for (std::uint64_t n = std::uint64_t{col} + 1; n != 0; n = (n - 1) / 26) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return name;
}

// Sheets of random rows mixing every form: with and without row and cell
// references, every type, styles, formulas, empty and self-closing cells,
// cells only the general path takes, and white space (CR included) between.
std::vector<Row> random_rows(std::uint32_t seed, std::size_t cell_count) {
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto chance = [&](unsigned percent) { return rng() % 100 < percent; };
  const char* const numbers[] = {"0", "1", "-7", "12.5", "-0.001", "1E+20", "3.0000000000000004", "1e-310", "+4", ".5"};
  const char* const texts[] = {"abc", "1e", " 7", "Z\xC3\xBCrich", "\xF0\x9F\x98\x80", "a_x000D_b", "a>b", "x]y]]z",
                               "tab\tLF\n", "\x7F", "\xC2\x85", "", "TRUE", "#N/A"};
  const char* const errors[] = {"#DIV/0!", "#N/A", "#NAME?", "#NULL!", "#NUM!", "#REF!", "#VALUE!"};
  const char* const styles[] = {"0", "1", "2", "3", "99", "x"};
  const char* const formulas[] = {"<f>SUM(A1:B2)</f>", "<f t=\"shared\" ref=\"A1:A9\" si=\"3\">A1*2</f>",
                                  "<f t=\"shared\" si=\"3\"/>", "<f t=\"array\" ref=\"A1:A2\" aca=\"0\">{1,2}</f>",
                                  "<f></f>"};
  const char* const general_only[] = {
      "<c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>", "<c t=\"str\"><v>a&amp;b</v></c>",
      "<c cm=\"1\"><v>5</v></c>",                      "<c t=\"str\"><v xml:space=\"preserve\"> p </v></c>",
      "<c><v><![CDATA[8]]></v></c>",                   "<c t=\"str\"><v>cr\r\nlf</v></c>",
  };
  const char* const gaps[] = {"", "", "", "\n", "\n    ", "\r\n", " \t"};

  std::vector<Row> rows;
  std::uint64_t row_number = 0;  // 1-based number of the last row.
  std::size_t cells = 0;
  while (cells < cell_count) {
    Row row;
    // A row without r follows the one before; one with r may skip some.
    const bool numbered = chance(50);
    row_number += numbered && chance(30) ? 1 + pick(3) : 1;
    row.start = numbered ? fmt::format("<row r=\"{}\"{}>", row_number,
                                       chance(30) ? " spans=\"1:9\" s=\"1\" customFormat=\"1\"" : "")
                         : "<row>";
    if (chance(5)) {
      row.start.insert(row.start.size() - 1, "/");
      rows.push_back(row);
      continue;
    }
    row.gap = gaps[pick(std::size(gaps))];
    std::uint64_t next_col = 0;
    const std::size_t count = pick(12);
    for (std::size_t i = 0; i < count; ++i, ++cells) {
      if (chance(4)) {
        row.items.push_back({general_only[pick(std::size(general_only))], Path::general});
        ++next_col;
        continue;
      }
      std::string attributes;
      if (chance(60)) {
        next_col += pick(3);
        attributes += fmt::format(" r=\"{}{}\"", column_name(static_cast<std::uint32_t>(next_col)), row_number);
      }
      ++next_col;
      std::string value;
      bool has_value = true;
      std::string type;
      std::string inline_string;  // An is child instead of a value.
      switch (pick(10)) {
        case 0: value = numbers[pick(std::size(numbers))]; break;
        case 1: value = texts[pick(std::size(texts))]; break;
        case 2: type = "n"; value = chance(20) ? "" : numbers[pick(std::size(numbers))]; break;
        case 3: type = "s"; value = chance(10) ? "" : std::to_string(pick(3)); break;
        case 4: type = "str"; value = texts[pick(std::size(texts))]; break;
        case 5: type = "b"; value = chance(50) ? "0" : "1"; break;
        case 6: type = "e"; value = errors[pick(std::size(errors))]; break;
        case 7: type = "d"; value = "2024-02-29T23:59:59"; break;
        case 8:
          has_value = false;
          type = chance(80) ? "inlineStr" : "s";
          value = texts[pick(std::size(texts))];
          inline_string = std::string(chance(30) ? "<is><t xml:space=\"preserve\">" : "<is><t>") + value + "</t></is>";
          break;
        default:
          // No value; an unknown type is then no error.
          has_value = false;
          if (chance(30)) type = "x";
          break;
      }
      std::string style = chance(40) ? fmt::format(" s=\"{}\"", styles[pick(std::size(styles))]) : "";
      // Attributes in a random order.
      std::vector<std::string> parts = {attributes, style, type.empty() ? "" : " t=\"" + type + "\""};
      std::shuffle(parts.begin(), parts.end(), rng);
      std::string cell = "<c" + parts[0] + parts[1] + parts[2];
      const std::string formula = chance(20) ? formulas[pick(std::size(formulas))] : "";
      if (!has_value && inline_string.empty() && formula.empty() && chance(70)) {
        cell += "/>";
      } else {
        cell += ">" + formula + (has_value ? "<v>" + value + "</v>" : inline_string) + "</c>";
      }
      // DEL is an XML character that the scanner may leave to the general
      // path; the twins agree either way.
      row.items.push_back({cell, value.find('\x7F') == std::string::npos ? Path::fast : Path::either});
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(XlsxSheetFastPath, RandomSheetsStreamAlike) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<Row> rows = random_rows(seed, 400);
    const Lines lines = read_in_every_form(rows);
    std::size_t cells = 0;
    for (const Row& row : rows) cells += row.items.size();
    EXPECT_EQ(lines.size(), cells) << seed;
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("ERROR")) << seed << ": " << line;
  }
}

// The scanner sees only what the tokenizer has buffered, so the end of the
// buffer cuts some cell. A comment before the rows moves that cut one byte
// at a time across a group of cells of every form; the cells read must not
// change.
TEST(XlsxSheetFastPath, CellsCutByTheEndOfTheBuffer) {
  const std::vector<Item> group = {
      {"<c r=\"A1\" s=\"1\" t=\"n\"><f t=\"shared\" ref=\"A1:A3\" si=\"0\">B1</f><v>45000.5</v></c>"},
      {"<c/>"},
      {"<c t=\"str\"><v>\xF0\x9F\x98\x80\xC3\xBC]]</v></c>"},
      {"<c t=\"inlineStr\"><is><t>i\xC3\xBC</t></is></c>"},
      {"<c t=\"inlineStr\"><is><r><t>i</t></r></is></c>", Path::general},
  };
  std::string group_xml;
  for (const Item& item : group) group_xml += item.xml + "\n";
  constexpr std::size_t kGroups = 40;
  std::string cells;
  for (std::size_t i = 0; i < kGroups; ++i) cells += group_xml;
  const std::string rows = "<row r=\"1\">" + cells + "</row>";

  Lines expected;
  {
    Row row{"<row r=\"1\">", {}, "\n"};
    for (std::size_t i = 0; i < kGroups; ++i) row.items.insert(row.items.end(), group.begin(), group.end());
    expected = read_in_every_form({row}, true);
    ASSERT_EQ(expected.size(), kGroups * group.size());
  }
  // Stored, the part fills the tokenizer's first buffer whole, so the cut
  // falls at that many bytes: about the middle of the cells.
  const std::size_t before_comment = test_support::sheet_xml("<!--").find("<!--") + 4;
  const std::size_t before_cells = before_comment + std::string_view("--><row r=\"1\">").size();
  const std::size_t base = XmlTokenizer::default_buffer_size - before_cells - cells.size() / 2;
  for (std::size_t shift = 0; shift < group_xml.size(); ++shift) {
    const std::string xml = test_support::sheet_xml("<!--" + std::string(base + shift, 'p') + "-->" + rows);
    EXPECT_EQ(read_sheet(xml, true), expected) << "shift " << shift;
  }
}

}  // namespace
}  // namespace gridpack::xlsx
