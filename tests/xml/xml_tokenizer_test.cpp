/*
 * Checks the XML tokenizer against expat: fixed and random documents run through both, and the
 * resulting event lines, or the single line "ERROR", must be equal. The tokenizer repeats each
 * document with different read and buffer sizes and with text reports off, because neither may
 * change the outcome. Where expat cannot serve as the reference, as with a refused DOCTYPE or the
 * tokenizer's own bounds on depth and token size, the expected lines are written out in the test.
 * One test calls the tokenizer directly to check names, attribute lookup, depth and repeated calls
 * at the end.
 */
#include "xml/xml_tokenizer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/expat_oracle.hpp"

namespace gridpack {
namespace {

using test_support::EventLines;
using test_support::expat_events;
using test_support::tokenizer_events;
using test_support::without_text;

// `name` only labels failures. `doc` is a std::string because some rows are built by repetition or
// by a lambda.
struct Case {
  const char* name;
  std::string doc;
};

// Every document is read whole, one byte per read through a small buffer
// (so that each token straddles refills), and compared with expat; then
// again with text reports off, when its character data streams past.
void expect_same_as_expat(const std::string& doc) {
  const EventLines expected = expat_events(doc);
  EXPECT_EQ(tokenizer_events(doc), expected) << "document: " << doc;
  EXPECT_EQ(tokenizer_events(doc, 1, 8), expected) << "byte by byte: " << doc;
  // 64 is not a multiple of 7, so reads do not line up with the end of the buffer.
  EXPECT_EQ(tokenizer_events(doc, 7, 64), expected) << "7 bytes per read: " << doc;
  // Only lines beginning with "T " are removed, so a refused document keeps its "ERROR" line and
  // must be refused with text reports off as well.
  const EventLines expected_without_text = without_text(expected);
  EXPECT_EQ(tokenizer_events(doc, 1, 8, nullptr, false), expected_without_text) << "no text, byte by byte: " << doc;
  EXPECT_EQ(tokenizer_events(doc, 7, 64, nullptr, false), expected_without_text) << "no text, 7 bytes per read: " << doc;
}

// Each row must be accepted by expat. Some rows hinge on normalisation: in an attribute, tab, LF,
// CR and the pair CR LF each become one space, so "x\ty\nz\r\nw\rv" reads "x y z w v"; in text,
// "x\r\ny\rz\n" becomes "x\ny\nz\n". A CR written as &#13; is kept.
const Case kWellFormed[] = {
    {"empty root", "<a/>"},
    {"declaration and namespaces",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
     "<x:worksheet xmlns:x=\"urn:x\"><x:c r=\"A1\" t='s'><x:v>12</x:v></x:c></x:worksheet>"},
    {"version numbers read as 1.x", "<?xml version='1.1'?><a/>"},
    {"odd but accepted version", "<?xml version='a_b-c.1'?><a/>"},
    {"byte order mark", "\xEF\xBB\xBF<?xml version='1.0'?><a>x</a>"},
    {"white space around = and before > and />", "<a  b = \"1\"\n c\t=\t'2' ><d\n/></a\n>"},
    {"predefined entities", "<a b=\"&lt;&gt;&amp;&apos;&quot;\">&lt;&gt;&amp;&apos;&quot;</a>"},
    {"character references", "<a b='&#65;&#x42;&#x43;'>&#65;&#x10FFFF;&#xe9;&#9;&#13;</a>"},
    {"quotes inside the other quote", "<a b=\"it's\" c='say \"hi\"'/>"},
    {"attribute white space normalised", "<a b=\"x\ty\nz\r\nw\rv\"/>"},
    {"line ends normalised in text", "<a>x\r\ny\rz\n</a>"},
    {"CDATA as text", "<a>1<![CDATA[ <not markup> & ]]>2<![CDATA[]]></a>"},
    {"CDATA line ends", "<a><![CDATA[x\r\ny]]></a>"},
    {"comments and processing instructions skipped",
     "<!-- before --><?pi data?><a><!--in-->x<?pi?>y</a><!-- after --><?pi?>\n"},
    {"non-ASCII text and names", "<caf\xC3\xA9 \xE6\x97\xA5='\xF0\x9F\x98\x80'>\xE2\x82\xAC</caf\xC3\xA9>"},
    {"greater-than in text and values", "<a b='>'>></a>"},
    {"single bracket in text", "<a>]] ]>]</a>"},
    {"colons in names", "<a:b:c d:e='1' xmlns='u'/>"},
    {"deep nesting within bound", std::string(200 * 3, ' ').replace(0, 600, [] {
       // The 600 spaces are replaced entirely, so the document is just 200 start tags and 200 end
       // tags, 1400 characters.
       std::string s;
       for (int i = 0; i < 200; ++i) s += "<e>";
       for (int i = 0; i < 200; ++i) s += "</e>";
       return s;
     }())},
    {"long text", "<a>" + std::string(300000, 'x') + "</a>"},
};

// Each row must be refused by expat too; a document that only the tokenizer refuses belongs in
// RefusesWhatExpatWouldExpand. When adding bytes, note that a \x escape swallows all hex digits
// after it, so the next character must not be one.
const Case kMalformed[] = {
    {"empty input", ""},
    {"no root", "<?xml version='1.0'?><!-- c -->"},
    {"mismatched end tag", "<a><b></a></b>"},
    {"unclosed element", "<a><b></b>"},
    {"end tag without start", "</a>"},
    {"second root", "<a/><b/>"},
    {"text after root", "<a/>x"},
    {"text before root", "x<a/>"},
    {"less-than in value", "<a b='<'/>"},
    {"duplicate attribute", "<a b='1' b='2'/>"},
    {"many attributes with a duplicate", [] {
       // The names run from a0 to a39 and then a7 returns as the 41st attribute, so the duplicate
       // lies far from its first use in a long list.
       std::string s = "<a";
       for (int i = 0; i < 40; ++i) s += " a" + std::to_string(i) + "='1'";
       return s + " a7='2'/>";
     }()},
    {"undefined entity", "<a>&nbsp;</a>"},
    {"reference without semicolon", "<a>&amp</a>"},
    {"reference to NUL", "<a>&#0;</a>"},
    {"reference to a surrogate", "<a>&#xD800;</a>"},
    {"reference past Unicode", "<a>&#x110000;</a>"},
    {"huge reference", "<a>&#99999999999999999999;</a>"},
    {"empty character reference", "<a>&#;</a>"},
    {"upper-case hex marker", "<a>&#X41;</a>"},
    {"invalid element name", "<1a/>"},
    {"attribute without value", "<a b/>"},
    {"unquoted attribute", "<a b=1/>"},
    {"attributes without separating space", "<a b='1'c='2'/>"},
    {"unterminated start tag", "<a b='1'"},
    {"unterminated comment", "<a><!-- x</a>"},
    {"double dash in comment", "<a><!-- x -- y --></a>"},
    {"unterminated CDATA", "<a><![CDATA[x</a>"},
    {"CDATA outside root", "<![CDATA[x]]><a/>"},
    {"CDATA end in text", "<a>]]></a>"},
    {"misplaced declaration", " <?xml version='1.0'?><a/>"},
    {"colon in version", "<?xml version='1.:0'?><a/>"},
    {"space in version", "<?xml version=' 1.0'?><a/>"},
    {"declaration without version", "<?xml encoding='UTF-8'?><a/>"},
    {"control character", "<a>\x01</a>"},
    {"invalid UTF-8", "<a>\xC3(</a>"},
    {"noncharacter U+FFFE", "<a>\xEF\xBF\xBE</a>"},
    {"overlong UTF-8", "<a>\xC0\xAF</a>"},
    {"UTF-8 surrogate", "<a>\xED\xA0\x80</a>"},
    {"unknown markup declaration", "<a><!ELEMENT a ANY></a>"},
};

TEST(XmlTokenizer, WellFormedDocumentsGiveExpatsEvents) {
  for (const Case& c : kWellFormed) {
    SCOPED_TRACE(c.name);
    // Guards the table: if expat refused a row, both sides could agree on "ERROR" and the row
    // would prove nothing about events.
    ASSERT_NE(expat_events(c.doc), EventLines{"ERROR"});
    expect_same_as_expat(c.doc);
  }
}

TEST(XmlTokenizer, MalformedDocumentsAreRefusedLikeExpat) {
  for (const Case& c : kMalformed) {
    SCOPED_TRACE(c.name);
    // The reverse guard: a row that expat accepts does not belong in this table.
    ASSERT_EQ(expat_events(c.doc), EventLines{"ERROR"});
    expect_same_as_expat(c.doc);
  }
}

// Expat itself can read a DOCTYPE and ISO-8859-1, so the expected refusal is stated here and not
// taken from it.
TEST(XmlTokenizer, RefusesWhatExpatWouldExpand) {
  // A DOCTYPE could declare entities; it is refused outright. Workbook parts
  // are UTF-8, so any other encoding is refused rather than transcoded.
  for (const std::string doc : {"<!DOCTYPE a><a/>", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
                                "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
                                "\xFF\xFE<\0a\0/\0>\0"}) {
    EXPECT_EQ(tokenizer_events(doc), EventLines{"ERROR"}) << doc;
  }
}

// Character data that is not reported is checked and dropped as it streams
// through a buffer far smaller than it, and so has no size bound; what
// would be refused in one piece is refused wherever the buffer cuts it.
TEST(XmlTokenizer, UnreportedTextStreamsPastWhateverItsLength) {
  // One byte more than a token may have. BoundsDepthAndTokenSize expects reported text of this
  // length to be refused, so passing here shows that unreported text is not held whole.
  const std::size_t run = XmlTokenizer::max_token_size + 1;
  struct TextCase {
    const char* name;
    std::string doc;
    EventLines expected;
  } cases[] = {
      {"white space between elements", "<a><b/>" + std::string(run, ' ') + "<b/></a>",
       {"S a", "S b", "E b", "S b", "E b", "E a"}},
      {"white space before and after the root", std::string(run, '\n') + "<a/>" + std::string(run, '\t'),
       {"S a", "E a"}},
      {"character data with references, brackets and UTF-8", [] {
         // The repeated piece is 30 bytes long, which does not divide the 4096-byte buffer, so
         // refills can fall at changing places: inside a reference, between brackets or within the
         // three-byte character.
         std::string text;
         while (text.size() < (1u << 20)) text += "x &amp; ] ]] \xE2\x82\xAC &#x10FFFF; \r\n";
         return "<a>" + text + "</a>";
       }(), {"S a", "E a"}},
      {"']]>' late in a long run", "<a>" + std::string(1u << 20, 'x') + "]]></a>", {"ERROR"}},
      {"a bad byte late in a long run", "<a>" + std::string(1u << 20, 'x') + "\x01</a>", {"ERROR"}},
      {"an undefined entity late in a long run", "<a>" + std::string(1u << 20, 'x') + "&e;</a>", {"ERROR"}},
      {"text after the root late in a long run", "<a/>" + std::string(1u << 20, ' ') + "x", {"ERROR"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first step exceeds the buffer; the second falls 3 bytes short of its 4096, so reads
    // drift against its end.
    for (const std::size_t step : {std::size_t{1} << 20, std::size_t{4093}}) {
      EventLines lines = tokenizer_events(c.doc, step, 4096, nullptr, false);
      // Start and end events only: the attribute-free documents need no more.
      EXPECT_EQ(lines, c.expected) << "read " << step << " bytes at a time";
    }
  }
}

// A token held whole (here a reported text) is scanned again only when the
// buffer has filled, so reading it a byte at a time costs time linear in
// its length: quadratic rescanning of these 8 MiB would take hours.
TEST(XmlTokenizer, LongTokenReadByteByByte) {
  const std::string doc = "<a b='" + std::string(8u << 20, 'v') + "'>" + std::string(8u << 20, 't') + "</a>";
  const EventLines lines = tokenizer_events(doc, 1, 64);
  // The lines are "S a", the attribute, the text and "E a". The sizes below add the prefixes "A
  // b=" (4) and "T " (2) to the 8 MiB of content.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].size(), 4 + (8u << 20));
  EXPECT_EQ(lines[2].size(), 2 + (8u << 20));
}

TEST(XmlTokenizer, BoundsDepthAndTokenSize) {
  std::string deep;
  // The <= makes one start tag more than max_depth.
  for (std::size_t i = 0; i <= XmlTokenizer::max_depth; ++i) deep += "<e>";
  EXPECT_EQ(tokenizer_events(deep), EventLines{"ERROR"});

  // Text reports are on here, so the run counts as a single token and is one byte too long.
  const std::string huge = "<a>" + std::string(XmlTokenizer::max_token_size + 1, 'x') + "</a>";
  EXPECT_EQ(tokenizer_events(huge), EventLines{"ERROR"});
}

TEST(XmlTokenizer, ReportsLocalNamesAndRepeatsTheEnd) {
  const std::string doc = "<x:a xmlns:x='u' r:id='7'><x:b/></x:a>";
  XmlTokenizer t(std::make_unique<MemoryByteSource>(doc));
  ASSERT_EQ(t.next(), XmlEvent::start_element);
  EXPECT_EQ(t.name(), "x:a");
  EXPECT_EQ(t.local_name(), "a");
  // A namespace declaration counts as an ordinary attribute: xmlns:x is the first and r:id the
  // second.
  ASSERT_EQ(t.attributes().size(), 2u);
  EXPECT_EQ(t.attributes()[1].local_name, "id");
  ASSERT_NE(t.attribute("r:id"), nullptr);
  EXPECT_EQ(*t.attribute("r:id"), "7");
  // Lookup goes by the full name with its prefix, so "id" finds nothing although it is the local
  // name of r:id.
  EXPECT_EQ(t.attribute("id"), nullptr);
  ASSERT_EQ(t.next(), XmlEvent::start_element);
  // The element just started is counted: x:a is at depth 1, x:b at 2.
  EXPECT_EQ(t.depth(), 2u);
  // The empty-element tag <x:b/> gives a start and then an end event, just like a pair of tags.
  ASSERT_EQ(t.next(), XmlEvent::end_element);
  EXPECT_EQ(t.local_name(), "b");
  ASSERT_EQ(t.next(), XmlEvent::end_element);
  EXPECT_EQ(t.local_name(), "a");
  // The end may be asked for again: next() goes on giving end_document and no error.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(t.next(), XmlEvent::end_document);
}

// Random documents built from pieces that are each usually, but not always,
// well formed, so that both accepted and refused documents come up often.
std::string random_document(std::mt19937& rng) {
  // Gives 0 to n - 1; n must be positive. The table sizes are repeated as literals in the calls (6
  // names, 10 and 8 texts, 7 and 3 values), so a table that gains or loses an entry needs its
  // number changed.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kNames[] = {"a", "b", "x:c", "v", "is", "_d.e-f"};
  static const char* const kTexts[] = {"x", "12.5", " ", "&amp;", "&#x41;", "&lt;b", "\r\n", "]]", "\xC3\xA9", "\t"};
  // Not each of these is malformed: &#xD;, the quotes and a lone CR are legal in text, but easy to
  // get wrong.
  static const char* const kBadTexts[] = {"&bad;", "<", "&#0;", "]]>", "\x01", "&#xD;", "'\"", "\r"};
  // The last value, a single quote, is fine between double quotes but ends a single-quoted value
  // early, which is one more source of refusals.
  static const char* const kValues[] = {"1", "", "a&amp;b", "x\ty", "&#10;", "\r\n", "'"};
  static const char* const kBadValues[] = {"<", "&q;", "\""};
  // pick(12) is zero once in twelve, and only then is the bad table used; value() does the same.
  auto text = [&] { return pick(12) ? kTexts[pick(10)] : kBadTexts[pick(8)]; };
  auto value = [&] { return pick(12) ? kValues[pick(7)] : kBadValues[pick(3)]; };
  std::string doc;
  if (pick(3) == 0) doc += "<?xml version=\"1.0\"?>\n";
  // Names of the elements still open, innermost last, so that end tags can be made to match.
  std::vector<std::string> open;
  const int steps = 1 + pick(40);
  doc += "<r>";
  open.push_back("r");
  for (int i = 0; i < steps; ++i) {
    // Start tags and text have two of the seven cases each, so elements tend to open faster than
    // case 4 closes them.
    switch (pick(7)) {
      case 0:
      case 1: {
        std::string name = kNames[pick(6)];
        doc += "<" + name;
        const int attrs = pick(4);
        // Up to three attributes draw their names independently, so a tag may repeat one and must
        // then be refused.
        for (int k = 0; k < attrs; ++k) {
          const char quote = pick(2) ? '"' : '\'';
          doc += std::string(pick(2) ? " " : "\n ") + kNames[pick(6)] + (pick(4) ? "=" : " = ") + quote +
                 value() + quote;
        }
        if (pick(3) == 0) {
          doc += pick(2) ? "/>" : " />";
        } else {
          doc += ">";
          open.push_back(name);
        }
        break;
      }
      case 2:
      case 3:
        doc += text();
        break;
      case 4:
        // This may close the root as well. Later steps then write behind it, where text or a
        // second element makes the document malformed.
        if (!open.empty()) {
          doc += "</" + open.back() + (pick(5) ? ">" : " >");
          open.pop_back();
        }
        break;
      case 5:
        doc += pick(2) ? "<!-- c -->" : "<![CDATA[ d\r\n ]]>";
        break;
      case 6:
        if (pick(30) == 0) doc += "</" + std::string(kNames[pick(6)]) + ">";  // Often a mismatch.
        break;
    }
  }
  // Each round has a 1 in 40 chance to stop and leave the rest unclosed. With five elements open,
  // all get closed in about 88% of cases.
  while (!open.empty() && pick(40) != 0) {
    doc += "</" + open.back() + ">";
    open.pop_back();
  }
  return doc;
}

TEST(XmlTokenizer, RandomDocumentsGiveExpatsOutcome) {
  // The fixed seed lets a failing document come up again when the test is rerun.
  std::mt19937 rng(20240611);
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string doc = random_document(rng);
    const EventLines expected = expat_events(doc);
    if (expected != EventLines{"ERROR"}) ++accepted;
    // Asserted, so the run stops at the first mismatch and prints that document.
    ASSERT_EQ(tokenizer_events(doc), expected) << "document: " << doc;
    ASSERT_EQ(tokenizer_events(doc, 3, 16), expected) << "document: " << doc;
    ASSERT_EQ(tokenizer_events(doc, 3, 16, nullptr, false), without_text(expected)) << "document: " << doc;
  }
  // Both outcomes must be well represented for the comparison to mean much.
  EXPECT_GT(accepted, 300);
  // Of 3000 documents, more than 300 must be accepted and more than 300 refused. Changing the odds
  // in random_document can push the count out of this range.
  EXPECT_LT(accepted, 2700);
}

}  // namespace
}  // namespace gridpack
