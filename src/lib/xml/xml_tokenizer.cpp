/*
 * Turns a source of UTF-8 XML bytes into start, end and text events, one for each call of next().
 * The loop there lets parse_token choose a parser from the first bytes of the unread window [pos_,
 * end_); a parser that finds its token cut short asks for more, and runs again from the token's
 * start once refill() has added bytes. Names, values and text are views of the buffer where the
 * bytes can stand as written, and of scratch strings otherwise, so they hold only until the next
 * call. The names of open elements are copied aside, so that end tags can be matched after the
 * buffer has moved. The first error ends the parsing, and later calls return it again.
 */
#include "xml/xml_tokenizer.hpp"

#include "core/utf8.hpp"
#include "xml/xml_chars.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace gridpack {
namespace {

// Byte classes, looked up once per byte on the scanning loops.
enum : std::uint8_t {
  kNameStart = 1 << 0,   // ASCII name-start character.
  kName = 1 << 1,        // ASCII name character.
  kSpace = 1 << 2,       // XML white space.
  kTextSpecial = 1 << 3, // Needs a look in character data.
  kValueSpecial = 1 << 4,// Needs a look in an attribute value.
  kCharSpecial = 1 << 5, // Needs a look in skipped content (comments, PIs).
  kQuote = 1 << 6,       // Ends an attribute value when it is the opening quote.
  kLess = 1 << 7,        // '<': ends character data.
};

// Builds the table at compile time. One byte can carry several bits: CR is white space and also
// special in text, in attribute values and in skipped content.
constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t v = 0;
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alpha || c == '_' || c == ':') v |= kNameStart | kName;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') v |= kName;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') v |= kSpace;
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    // Bytes from 0x80 up are special everywhere, because their UTF-8 sequences have to be checked
    // before they are passed on.
    if (control || c >= 0x80) v |= kTextSpecial | kValueSpecial | kCharSpecial;
    // A ']' matters in text alone, where it may begin "]]>".
    if (c == '&' || c == '\r' || c == ']') v |= kTextSpecial;
    // TAB and LF count here but not in text: an attribute value reports them as spaces, while text
    // keeps them.
    if (c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r') v |= kValueSpecial;
    if (c == '\r') v |= kCharSpecial;
    if (c == '"' || c == '\'') v |= kQuote;
    if (c == '<') v |= kLess;
    t[static_cast<std::size_t>(c)] = v;
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = make_classes();

// The cast keeps the index in 0 to 255. Where char is signed, a byte such as 0xC3 would otherwise
// index before the table.
inline std::uint8_t byte_class(char c) { return kClasses[static_cast<unsigned char>(c)]; }
inline bool is_space(char c) { return (byte_class(c) & kSpace) != 0; }

// Covers only code points beyond ASCII; scan_name_slow judges ASCII bytes by their class instead.
// The gaps at 0xD7 and 0xF7 are the multiplication and division signs.
bool is_name_start_code_point(char32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds what may continue a name but not begin one, such as the combining marks from 0x300.
bool is_name_code_point(char32_t c) {
  return is_name_start_code_point(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// Scans a name starting at p. Returns the first byte after it (p itself when
// no name starts there), or nullptr when a non-ASCII byte there is malformed.
// A name that reaches `end` may continue past it; callers check for that.
const char* scan_name_slow(const char* p, const char* q, const char* end) {
  while (q < end) {
    if (static_cast<unsigned char>(*q) < 0x80) {
      // The first character is held to the stricter class, so for "-a" the scan returns p, which
      // callers read as no name.
      if ((byte_class(*q) & (q == p ? kNameStart : kName)) == 0) return q;
      ++q;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(q, end, cp);
    // A length of 0 means either malformed or cut short. No sequence is longer than four bytes, so
    // with four or more bytes left it cannot have been cut.
    if (n == 0) {
      // A sequence cut by the end of the buffer is judged after a refill.
      if (static_cast<std::size_t>(end - q) < 4) return end;
      return nullptr;
    }
    // A valid character that does not belong in a name simply ends it; whether it may stand there
    // is for the caller to judge.
    if (!(q == p ? is_name_start_code_point(cp) : is_name_code_point(cp))) return q;
    q += n;
  }
  return q;
}

// ASCII names are scanned here without a call. At the first non-ASCII byte the slow scan takes
// over at q, and still gets p to tell whether it is at the name's first character.
inline const char* scan_name(const char* p, const char* end) {
  if (p == end) return p;
  if ((byte_class(*p) & kNameStart) == 0) {
    return static_cast<unsigned char>(*p) < 0x80 ? p : scan_name_slow(p, p, end);
  }
  const char* q = p + 1;
  while (q < end && (byte_class(*q) & kName) != 0) ++q;
  if (q < end && static_cast<unsigned char>(*q) >= 0x80) return scan_name_slow(p, q, end);
  return q;
}

// Drops a prefix without looking up its namespace: "x:row" gives "row", and a name without a colon
// is returned whole.
inline std::string_view local_part(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline const char* skip_spaces(const char* p, const char* end) {
  while (p < end && is_space(*p)) ++p;
  return p;
}


// Needed for character references, whose code points come from digits and so never pass through
// utf8_sequence. It refuses 0, surrogates, 0xFFFE and 0xFFFF, for example.
bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Folds ASCII letters only, which is enough for the encoding name and for the reserved target
// "xml".
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Marks in decoded_at_ a value that is a view of the buffer; other entries there are offsets into
// value_scratch_.
constexpr std::uint32_t kNotDecoded = 0xFFFFFFFFu;

// The code point of a character reference's digits (after "&#": decimal, or
// hexadecimal after 'x'); nullptr, or what is wrong with them.
const char* character_reference_value(std::string_view digits, char32_t& cp) {
  // Only a lower-case x selects hexadecimal; in "X41" the X is taken as a bad decimal digit.
  unsigned base = 10;
  if (!digits.empty() && digits[0] == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return "malformed character reference";
  cp = 0;
  for (const char d : digits) {
    unsigned v;
    if (d >= '0' && d <= '9') v = static_cast<unsigned>(d - '0');
    else if (base == 16 && d >= 'a' && d <= 'f') v = static_cast<unsigned>(d - 'a' + 10);
    else if (base == 16 && d >= 'A' && d <= 'F') v = static_cast<unsigned>(d - 'A' + 10);
    else return "malformed character reference";
    // For "x41" cp goes 4, then 4 * 16 + 1 = 65, which is 'A'. Testing the range after every digit
    // keeps cp small enough that the next step cannot overflow 32 bits, however many digits
    // follow.
    cp = cp * base + v;
    if (cp > 0x10FFFF) return "character reference out of range";
  }
  if (!is_xml_char(cp)) return "character reference to an invalid character";
  return nullptr;
}

// The character a predefined entity stands for, or 0 for any other name.
char predefined_entity(std::string_view name) {
  // As DOCTYPE is refused, a document cannot declare entities of its own, so these five names are
  // the only ones accepted.
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return 0;
}

}  // namespace

// The buffer and capacity_ must use the same lower bound of 64. It keeps doubling effective even
// for a requested size of 0, and leaves room for the few bytes the parsers wait for before
// choosing a construct.
XmlTokenizer::XmlTokenizer(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source)),
      buffer_(new char[std::max<std::size_t>(buffer_size, 64)]),
      capacity_(std::max<std::size_t>(buffer_size, 64)) {}

XmlTokenizer::XmlTokenizer(XmlTokenizer&&) noexcept = default;
XmlTokenizer& XmlTokenizer::operator=(XmlTokenizer&&) noexcept = default;
XmlTokenizer::~XmlTokenizer() = default;

// Compares the full name as written, prefix included. Only the first attribute_count_ slots belong
// to the current event; later ones may hold leftovers of an earlier tag. The pointer refers to
// such a slot, so it is good only until the next event.
const std::string_view* XmlTokenizer::attribute(std::string_view name) const {
  for (std::size_t i = 0; i < attribute_count_; ++i) {
    if (attributes_[i].name == name) return &attributes_[i].value;
  }
  return nullptr;
}

// Goes round until there is an event or a final outcome. Comments, processing instructions and
// white space outside the root element are consumed without an event.
Result<XmlEvent> XmlTokenizer::next() {
  for (;;) {
    // A tag such as <c/> gives two events. Its element is popped only here, so it still counts as
    // open while its start event is being handled.
    if (pending_end_) {
      // name_ and local_name_ still show the self-closed element: the buffer
      // has not moved since its start tag was reported.
      pending_end_ = false;
      attribute_count_ = 0;
      pop_element();
      return XmlEvent::end_element;
    }
    // A failure in a parser or in refill() is not returned where it happens; the next round
    // arrives here and reports it.
    if (failed_ || finished_) [[unlikely]] return stopped_outcome();
    XmlEvent event = XmlEvent::end_document;
    const Step step = parse_token(event);
    if (step == Step::done) [[likely]] return event;
    // At the end of the input the parsers finish or fail on their own, so a
    // refill that adds nothing still makes progress.
    if (step == Step::more) refill();
    // After a refill, a skipped construct or a failure, go round again.
  }
}

// Changes nothing, so every call after the end or after an error gives the same answer.
Result<XmlEvent> XmlTokenizer::stopped_outcome() const {
  if (failed_) {
    if (source_error_) return fail(error_, *source_error_);
    return fail(error_);
  }
  return XmlEvent::end_document;
}

// Returns Step::failed so that a parser can record the error and leave in one statement.
XmlTokenizer::Step XmlTokenizer::set_error(std::string message) {
  failed_ = true;
  error_ = std::move(message);
  return Step::failed;
}

// Makes room and reads more input. It moves or replaces the buffer, so every view into it goes
// stale; next() therefore calls it only while no event is being returned.
void XmlTokenizer::refill() {
  if (source_done_) return;
  // Only the unread bytes are kept: with pos_ = 100 and end_ = 164, 64 bytes move to the front and
  // end_ becomes 64. The two ranges may overlap, hence memmove.
  const std::size_t tail = end_ - pos_;
  if (pos_ > 0) {
    if (tail > 0) std::memmove(buffer_.get(), buffer_.get() + pos_, tail);
    pos_ = 0;
    end_ = tail;
  }
  if (end_ == capacity_) {
    // One token fills the whole buffer: grow, up to the token size bound.
    if (capacity_ >= max_token_size) {
      set_error("XML token exceeds the size limit");
      return;
    }
    // Doubling keeps the total copying in proportion to the token's length; the last step may be
    // smaller, so that the size ends exactly at the bound.
    const std::size_t grown = std::min(capacity_ * 2, max_token_size);
    std::unique_ptr<char[]> bigger(new char[grown]);
    std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = grown;
  }
  // The token that asked for more is scanned again from its start, so the
  // buffer is filled whole first: a source that gives a few bytes at a time
  // must not make a long token cost its length squared. The end or an error
  // met after the first read is left for the next refill, which meets it
  // again (a source repeats both), so that it surfaces only once the bytes
  // before it have been parsed, as with one read per refill.
  for (bool first = true; end_ < capacity_; first = false) {
    // The loop condition leaves at least one free byte, so a read of 0 bytes can only mean the end
    // of the input.
    const Result<std::size_t> n = source_->read(std::span<char>(buffer_.get() + end_, capacity_ - end_));
    if (!n || *n == 0) {
      if (!first) return;
      if (!n) {
        // The source's own error stays whole, as the cause.
        set_error("cannot read the XML input");
        // Kept apart from the message, so that stopped_outcome can attach it.
        source_error_ = n.error();
      } else {
        // From now on refill() does nothing and incomplete() turns into an error, which is what
        // stops next() from looping on a cut token.
        source_done_ = true;
      }
      return;
    }
    end_ += *n;
  }
}

// Token parsers look at [pos_, end_). When the token is not complete they
// return incomplete(): Step::more, without changing any state that outlives
// the attempt, so that they are called again on the same token once the
// buffer holds more bytes; at the end of the input, an error instead.
XmlTokenizer::Step XmlTokenizer::incomplete(const char* what) {
  if (!source_done_) return Step::more;
  return set_error(std::string("unexpected end of input in ") + what);
}

// Runs before the first token, and again until started_ is set. After a byte order mark it returns
// skipped, and the next round comes back to look for the declaration.
XmlTokenizer::Step XmlTokenizer::parse_prolog() {
  const char* const base = buffer_.get();
  const std::size_t avail = end_ - pos_;
  // Six bytes are "<?xml" and the white space after it. A shorter document is judged as it stands
  // once the source is done.
  if (avail < 6 && !source_done_) return Step::more;
  const char* p = base + pos_;
  // The mark is looked for once, even when a long declaration takes several refills; a second mark
  // is then refused as content before the root element.
  if (!mark_checked_) {
    mark_checked_ = true;
    if (avail >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      pos_ += 3;
      return Step::skipped;
    }
    if (avail >= 2 && (std::memcmp(p, "\xFE\xFF", 2) == 0 || std::memcmp(p, "\xFF\xFE", 2) == 0)) {
      return set_error("UTF-16 XML is not supported");
    }
  }
  // The white space tells the declaration from a target that only begins alike, such as
  // "<?xml-stylesheet", which is left to parse_processing_instruction.
  if (avail >= 6 && std::memcmp(p, "<?xml", 5) == 0 && is_space(p[5])) {
    const std::string_view rest(p, avail);
    const std::size_t close = rest.find("?>");
    if (close == std::string_view::npos) return incomplete("the XML declaration");
    if (parse_xml_declaration(p + 6, p + close) == Step::failed) return Step::failed;
    pos_ += close + 2;
  }
  // Set with or without a declaration, so a later "<?xml " is refused as misplaced.
  started_ = true;
  return Step::done;
}

// Needs at most two bytes to choose the parser; each parser checks the rest of its own construct.
GRIDPACK_ALWAYS_INLINE XmlTokenizer::Step XmlTokenizer::parse_token(XmlEvent& event) {
  const char* const base = buffer_.get();
  if (!started_) [[unlikely]] {
    const Step step = parse_prolog();
    if (step != Step::done) return step;
  }
  // Running out of bytes is a proper end only after the root element has closed. Before that, the
  // message tells a document without any element from one cut inside an element.
  if (pos_ == end_) {
    if (!source_done_) return Step::more;
    if (root_closed_) {
      finished_ = true;
      event = XmlEvent::end_document;
      return Step::done;
    }
    if (!root_seen_) return set_error("XML document has no root element");
    return set_error("unexpected end of input inside an element");
  }
  const char* p = base + pos_;
  if (*p != '<') return parse_text(event);
  // A lone '<' at the end of the window may still begin any kind of markup.
  if (end_ - pos_ < 2) return incomplete("markup");
  switch (p[1]) {
    case '/':
      return parse_end_tag(event);
    case '?':
      return parse_processing_instruction();
    case '!':
      return parse_markup_declaration(event);
    // Whatever else follows '<' is tried as an element name, so "< a>" fails there with the name
    // error.
    default:
      return parse_start_tag(event);
  }
}

// Gets the bytes between "<?xml " and "?>". They are complete, so nothing here asks for more
// input.
XmlTokenizer::Step XmlTokenizer::parse_xml_declaration(const char* p, const char* end) {
  // version, then optional encoding and standalone, in that order, each
  // preceded by white space.
  std::string_view values[3];
  static constexpr std::string_view kNames[3] = {"version", "encoding", "standalone"};
  int next_name = 0;
  bool first = true;
  for (;;) {
    const char* q = skip_spaces(p, end);
    if (q == end) break;
    // The white space before the first name was consumed by the caller, so only later names must
    // show their own.
    if (q == p && !first) return set_error("malformed XML declaration");
    first = false;
    const char* name_end = scan_name(q, end);
    if (name_end == nullptr || name_end == q) return set_error("malformed XML declaration");
    const std::string_view name(q, static_cast<std::size_t>(name_end - q));
    // Searching from next_name on enforces the order and refuses repeats: after standalone
    // next_name is 3, so a following encoding finds no match and fails.
    int index = next_name;
    while (index < 3 && kNames[index] != name) ++index;
    // The second test refuses a declaration that starts with encoding or standalone, since version
    // has to come first.
    if (index == 3 || (index > 0 && next_name == 0)) return set_error("malformed XML declaration");
    next_name = index + 1;
    q = skip_spaces(name_end, end);
    if (q == end || *q != '=') return set_error("malformed XML declaration");
    q = skip_spaces(q + 1, end);
    if (q == end || (*q != '"' && *q != '\'')) return set_error("malformed XML declaration");
    const char* close =
        static_cast<const char*>(std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1)));
    if (close == nullptr) return set_error("malformed XML declaration");
    values[index] = std::string_view(q + 1, static_cast<std::size_t>(close - q - 1));
    p = close + 1;
  }
  if (next_name == 0) return set_error("XML declaration without a version");
  const std::string_view version = values[0];
  // Any well-formed version number is read as XML 1.x, as other parsers do.
  if (version.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-") !=
          std::string_view::npos) {
    return set_error("malformed XML version");
  }
  // A null data() means that the declaration had no encoding. An encoding given as an empty string
  // has a non-null pointer, and so fails the comparison.
  if (values[1].data() != nullptr && !equals_ignoring_case(values[1], "utf-8")) {
    return set_error("unsupported XML encoding (only UTF-8 is read)");
  }
  if (values[2].data() != nullptr && values[2] != "yes" && values[2] != "no") {
    return set_error("malformed XML declaration");
  }
  return Step::done;
}

// Checks content that is not decoded: comments, processing instructions and CDATA sections. Bad
// bytes there fail the document even though most of this content is never reported. False means
// that the error is already set.
bool XmlTokenizer::check_chars(const char* p, const char* end) {
  while (p < end) {
    if ((byte_class(*p) & kCharSpecial) == 0) {
      ++p;
      continue;
    }
    if (static_cast<unsigned char>(*p) >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence(p, end, cp);
      if (n == 0) {
        set_error("invalid UTF-8 or character in XML");
        return false;
      }
      p += n;
    } else if (*p == '\r') {
      // CR is allowed here; a CDATA section has its line ends rewritten by its own parser.
      ++p;
    } else {
      set_error("invalid control character in XML");
      return false;
    }
  }
  return true;
}

// Appends to `out` without clearing it, so callers prepare it first. Plain runs are copied whole,
// and each special byte goes to decode_special. The range must not end inside a reference or a
// UTF-8 sequence, as either is then taken for an error.
bool XmlTokenizer::decode(const char* p, const char* end, bool attribute, std::string& out) {
  const std::uint8_t special = attribute ? kValueSpecial : kTextSpecial;
  while (p < end) {
    const char* run = p;
    while (p < end && (byte_class(*p) & special) == 0) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    p = decode_special(p, end, attribute, out);
    if (p == nullptr) return false;
  }
  return true;
}

// Expects p at a byte that is special in this context. Appends what it stands for and returns the
// first byte after everything it used, or nullptr once an error is set.
const char* XmlTokenizer::decode_special(const char* p, const char* end, bool attribute, std::string& out) {
  const char c = *p;
  if (static_cast<unsigned char>(c) >= 0x80) {
    char32_t cp = 0;
    const std::size_t n = utf8_sequence(p, end, cp);
    if (n == 0) return fail_decoding("invalid UTF-8 or character in XML");
    out.append(p, n);
    return p + n;
  }
  switch (c) {
    case '\r':
      // CR and CR LF both count as one line end: "a\r\nb" becomes "a\nb" in text and "a b" in an
      // attribute value.
      out.push_back(attribute ? ' ' : '\n');
      return p + ((p + 1 < end && p[1] == '\n') ? 2 : 1);
    case '\t':
    case '\n':
      out.push_back(attribute ? ' ' : c);
      return p + 1;
    // Arises for text only, as kValueSpecial leaves ']' out; a "]]>" in an attribute value is
    // accepted.
    case ']':
      if (end - p >= 3 && p[1] == ']' && p[2] == '>') return fail_decoding("']]>' in character data");
      out.push_back(c);
      return p + 1;
    case '<':
      return fail_decoding("'<' in an attribute value");
    case '&':
      return decode_reference(p, end, out);
    default:
      return fail_decoding("invalid control character in XML");
  }
}

// What a reference yields goes straight to `out` and is not scanned again: "&amp;lt;" gives the
// text "&lt;", and "&#10;" in an attribute value stays a line feed instead of becoming a space.
const char* XmlTokenizer::decode_reference(const char* amp, const char* end, std::string& out) {
  const char* semi = static_cast<const char*>(std::memchr(amp, ';', static_cast<std::size_t>(end - amp)));
  // The search stops at the end of the text or value, so a ';' in later markup cannot close the
  // reference.
  if (semi == nullptr) return fail_decoding("unterminated reference");
  const std::string_view ref(amp + 1, static_cast<std::size_t>(semi - amp - 1));
  if (!ref.empty() && ref[0] == '#') {
    char32_t cp = 0;
    if (const char* problem = character_reference_value(ref.substr(1), cp)) return fail_decoding(problem);
    append_utf8(out, cp);
    return semi + 1;
  }
  const char entity = predefined_entity(ref);
  // None of the predefined entities stands for the character 0, so 0 can mean an unknown name.
  if (entity == 0) return fail_decoding("undefined entity reference");
  out.push_back(entity);
  return semi + 1;
}

// The counterpart of set_error for the decoding functions, which signal failure by nullptr.
const char* XmlTokenizer::fail_decoding(std::string message) {
  set_error(std::move(message));
  return nullptr;
}

// Takes the text up to the next '<' as one event. Comments and CDATA sections begin with '<' too,
// so the text of one element can arrive in several events.
XmlTokenizer::Step XmlTokenizer::parse_text(XmlEvent& event) {
  const char* const p = buffer_.get() + pos_;
  const char* const buffer_end = buffer_.get() + end_;
  // Short runs, the usual case, are found and checked in one pass.
  const char* q = p;
  while (q < buffer_end && (byte_class(*q) & (kTextSpecial | kLess)) == 0) ++q;
  const char* end = q;
  // When the first pass stopped at '<', the whole run is already checked and the loop further down
  // has nothing to do. Otherwise the end of the run is still to be found.
  if (q == buffer_end || *q != '<') {
    end = static_cast<const char*>(std::memchr(q, '<', static_cast<std::size_t>(buffer_end - q)));
    if (end == nullptr) {
      if (!source_done_) {
        // Text that will not be reported is dropped piece by piece, so a long run does not make
        // the buffer grow. Reported text has to be in the buffer whole.
        if (open_count_ == 0 || !report_text_) return skip_partial_text(p, buffer_end);
        return Step::more;
      }
      // The last bytes of the input count as a run of their own; if an element is still open, the
      // next round reports the missing end.
      end = buffer_end;
    }
  }
  if (open_count_ == 0) {
    // Outside the root element only white space may appear.
    if (skip_spaces(p, end) != end) {
      return set_error(root_closed_ ? "content after the root element" : "content before the root element");
    }
    pos_ = static_cast<std::size_t>(end - buffer_.get());
    return Step::skipped;
  }
  // Check what remains; only references and CR need a decoded copy.
  while (q < end) {
    const std::uint8_t cls = byte_class(*q);
    if ((cls & kTextSpecial) == 0) {
      ++q;
      continue;
    }
    if (static_cast<unsigned char>(*q) >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence(q, end, cp);
      if (n == 0) return set_error("invalid UTF-8 or character in XML");
      q += n;
      continue;
    }
    if (*q == ']') {
      if (end - q >= 3 && q[1] == ']' && q[2] == '>') return set_error("']]>' in character data");
      ++q;
      continue;
    }
    // Stops at '&', CR or a control character. Everything before q has been checked and can be
    // copied as it is.
    break;
  }
  if (q == end) {
    text_ = std::string_view(p, static_cast<std::size_t>(end - p));
  } else {
    // Only the part from q on goes through decode: for "ab&lt;c" the scratch starts as "ab" and
    // ends as "ab<c".
    text_scratch_.assign(p, static_cast<std::size_t>(q - p));
    if (!decode(q, end, false, text_scratch_)) return Step::failed;
    text_ = text_scratch_;
  }
  pos_ = static_cast<std::size_t>(end - buffer_.get());
  // Tested only now, so that text nobody asked for is still checked in full.
  if (!report_text_) return Step::skipped;
  attribute_count_ = 0;
  event = XmlEvent::text;
  return Step::done;
}

// Handles a run whose closing '<' is not in the buffer yet. It moves pos_ past the part that can
// be judged now, and asks for more only when there is no such part.
XmlTokenizer::Step XmlTokenizer::skip_partial_text(const char* p, const char* end) {
  if (open_count_ == 0) {
    // Outside the root element only white space may appear.
    if (skip_spaces(p, end) != end) {
      return set_error(root_closed_ ? "content after the root element" : "content before the root element");
    }
    pos_ = end_;
    return Step::skipped;
  }
  // Check and drop what the bytes still to come cannot change; keep back a
  // UTF-8 sequence the buffer may have cut, a reference still open, and a
  // "]" or "]]" that may begin "]]>".
  const char* cut = end;
  // Steps back over the last character if it is not ASCII, whole or not: after "abc" and the two
  // bytes E2 82, the cut falls behind "abc".
  for (int i = 0; i < 3 && cut > p && (static_cast<unsigned char>(cut[-1]) & 0xC0) == 0x80; ++i) --cut;
  if (cut > p && static_cast<unsigned char>(cut[-1]) >= 0xC0) --cut;
  const std::string_view run(p, static_cast<std::size_t>(cut - p));
  // Only the last '&' can still be open. In "x &am" the cut falls before the '&', so the reference
  // is decoded whole after the refill.
  const std::size_t reference = run.rfind('&');
  if (reference != std::string_view::npos && run.find(';', reference) == std::string_view::npos) {
    cut = p + reference;
  }
  for (int i = 0; i < 2 && cut > p && cut[-1] == ']'; ++i) --cut;
  if (cut == p) return Step::more;
  // The decoded copy is thrown away; decode runs for its checks alone.
  text_scratch_.clear();
  if (!decode(p, cut, false, text_scratch_)) return Step::failed;
  pos_ = static_cast<std::size_t>(cut - buffer_.get());
  return Step::skipped;
}

// Names lie back to back in open_names_, and open_ends_ holds where each one ends: "worksheet" and
// then "row" give 9 and 12. They are copied because a refill moves the buffer that the parsed name
// points into.
XmlTokenizer::Step XmlTokenizer::push_element(std::string_view name) {
  if (open_count_ == 0) {
    if (root_closed_) return set_error("second root element");
    root_seen_ = true;
  }
  if (open_count_ >= max_depth) return set_error("XML elements nested too deeply");
  const std::size_t start = open_ends_.empty() ? 0 : open_ends_.back();
  const std::size_t needed = start + name.size();
  if (needed > max_open_names) return set_error("XML element names too long");
  if (needed > open_names_capacity_) {
    // Only the first `start` bytes are in use, so only they are carried over. Taking `needed` into
    // account covers a single name longer than the doubled size.
    const std::size_t grown = std::max<std::size_t>({needed, open_names_capacity_ * 2, 1024});
    std::unique_ptr<char[]> bigger(new char[grown]);
    if (start > 0) std::memcpy(bigger.get(), open_names_.get(), start);
    open_names_ = std::move(bigger);
    open_names_capacity_ = grown;
  }
  char* copy = open_names_.get() + start;
  if (name.size() <= 16) {
    for (std::size_t i = 0; i < name.size(); ++i) copy[i] = name[i];  // Short names: no call.
  } else {
    std::memcpy(copy, name.data(), name.size());
  }
  open_ends_.push_back(static_cast<std::uint32_t>(needed));
  ++open_count_;
  return Step::done;
}

// The element is pushed and the event's fields are set only after the whole tag has been read and
// checked, so a tag cut by the buffer can be parsed again from its '<'.
XmlTokenizer::Step XmlTokenizer::parse_start_tag(XmlEvent& event) {
  const char* const base = buffer_.get();
  const char* const end = base + end_;
  const char* p = base + pos_ + 1;
  const char* name_end = scan_name(p, end);
  if (name_end == nullptr) return set_error("invalid UTF-8 in an element name");
  // A name that touches the end of the window may go on in the next bytes, so it cannot be
  // accepted yet.
  if (name_end == end) return incomplete("a start tag");
  if (name_end == p) return set_error("invalid element name");
  const std::string_view name(p, static_cast<std::size_t>(name_end - p));
  p = name_end;

  std::size_t count = 0;
  // Also drops the values decoded by an earlier attempt at this same tag.
  value_scratch_.clear();
  bool self_closing = false;
  for (;;) {
    const char* q = skip_spaces(p, end);
    if (q == end) return incomplete("a start tag");
    if (*q == '>') {
      p = q + 1;
      break;
    }
    if (*q == '/') {
      if (q + 1 == end) return incomplete("a start tag");
      if (q[1] != '>') return set_error("malformed start tag");
      p = q + 2;
      self_closing = true;
      break;
    }
    // An attribute must follow white space.
    if (q == p) return set_error("malformed start tag");
    const Step step = parse_attribute(q, end, count, p);
    if (step != Step::done) return step;
    ++count;
  }

  // Has to wait until the last attribute is read: each decoded value may make value_scratch_
  // reallocate, and a pointer set earlier would dangle.
  place_decoded_values(count);
  if (has_duplicate_attribute(count)) return set_error("duplicate attribute");
  if (push_element(name) == Step::failed) return Step::failed;
  attribute_count_ = count;
  name_ = name;
  local_name_ = local_part(name);
  // Makes the following call of next() report the end event without parsing anything.
  pending_end_ = self_closing;
  // The tag's bytes stay in place behind pos_ until a refill, which keeps the views of its names
  // and values good for this event.
  pos_ = static_cast<std::size_t>(p - base);
  event = XmlEvent::start_element;
  return Step::done;
}

// Reads one attribute whose name starts at q into slot `index`. `after` is set on success only, to
// the byte behind the closing quote.
XmlTokenizer::Step XmlTokenizer::parse_attribute(const char* q, const char* end, std::size_t index,
                                                 const char*& after) {
  const char* name_end = scan_name(q, end);
  if (name_end == nullptr) return set_error("invalid UTF-8 in an attribute name");
  if (name_end == end) return incomplete("a start tag");
  if (name_end == q) return set_error("malformed start tag");
  const std::string_view name(q, static_cast<std::size_t>(name_end - q));
  q = skip_spaces(name_end, end);
  if (q == end) return incomplete("a start tag");
  if (*q != '=') return set_error("attribute without a value");
  q = skip_spaces(q + 1, end);
  if (q == end) return incomplete("a start tag");
  if (*q != '"' && *q != '\'') return set_error("attribute value without quotes");
  const char quote = *q++;
  // One pass finds the closing quote and the first byte needing a look.
  const char* special = q;
  while (special < end && (byte_class(*special) & (kValueSpecial | kQuote)) == 0) ++special;
  // The first pass may have stopped at the other kind of quote: in "it's" between double quotes,
  // special is at the apostrophe and close goes on to the real end.
  const char* close = special;
  while (close < end && *close != quote) ++close;
  if (close == end) return incomplete("a start tag");
  std::uint32_t decoded_at = kNotDecoded;
  // With special at the closing quote the value is all plain ASCII, and the buffer can be viewed
  // without a further look.
  if (special != close && !take_attribute_value(q, special, close, decoded_at)) return Step::failed;
  store_attribute(index, name, q, close, decoded_at);
  after = close + 1;
  return Step::done;
}

// Checks the value from its first special byte on, and leaves decoded_at untouched when the
// buffer's bytes can serve unchanged.
bool XmlTokenizer::take_attribute_value(const char* value, const char* special, const char* close,
                                        std::uint32_t& decoded_at) {
  // Non-ASCII text alone needs checking, not copying.
  for (const char* w = special; w < close;) {
    // Quotes of the other kind pass here, as they are not special inside the value.
    if ((byte_class(*w) & kValueSpecial) == 0) {
      ++w;
    } else if (static_cast<unsigned char>(*w) >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence(w, close, cp);
      if (n == 0) {
        set_error("invalid UTF-8 or character in XML");
        return false;
      }
      w += n;
    } else {
      // References, white space to normalise, or '<': decode a copy.
      decoded_at = static_cast<std::uint32_t>(value_scratch_.size());
      // The plain start is copied and the rest decoded: for "a&lt;b" that is "a" and then "<b",
      // three bytes in all.
      value_scratch_.append(value, static_cast<std::size_t>(special - value));
      return decode(special, close, true, value_scratch_);
    }
  }
  return true;
}

// Slots are reused from tag to tag and the vectors only grow, so attribute_count_, and not their
// size, tells how many attributes an event has.
void XmlTokenizer::store_attribute(std::size_t index, std::string_view name, const char* value,
                                   const char* close, std::uint32_t decoded_at) {
  if (index == attributes_.size()) {
    attributes_.emplace_back();
    decoded_at_.push_back(kNotDecoded);
  }
  XmlAttribute& attr = attributes_[index];
  attr.name = name;
  attr.local_name = local_part(name);
  if (decoded_at == kNotDecoded) {
    attr.value = std::string_view(value, static_cast<std::size_t>(close - value));
  } else {
    // Placed by place_decoded_values, once value_scratch_ has stopped growing.
    attr.value = std::string_view(nullptr, value_scratch_.size() - decoded_at);
  }
  decoded_at_[index] = decoded_at;
}

// Second half of storing decoded values: store_attribute has left the length, and the pointer
// follows here. With decoded values of 3 and 5 bytes the offsets are 0 and 3, so the second view
// starts at data() + 3. An empty scratch means that nothing was decoded, and the loop ends at
// once.
void XmlTokenizer::place_decoded_values(std::size_t count) {
  for (std::size_t i = 0; i < count && !value_scratch_.empty(); ++i) {
    if (decoded_at_[i] != kNotDecoded) {
      attributes_[i].value =
          std::string_view(value_scratch_.data() + decoded_at_[i], attributes_[i].value.size());
    }
  }
}

// Compares names as written, so "a:x" and "b:x" count as different whatever their prefixes are
// bound to.
bool XmlTokenizer::has_duplicate_attribute(std::size_t count) {
  // A direct comparison for the usual handful, a sort for the rare element
  // with many.
  if (count <= 16) {
    for (std::size_t i = 1; i < count; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        const std::string_view a = attributes_[i].name, b = attributes_[j].name;
        // Reading a[0] needs a name that is not empty, which parse_attribute guarantees. The size
        // and first byte settle most pairs before the full comparison.
        if (a.size() == b.size() && a[0] == b[0] && a == b) return true;
      }
    }
    return false;
  }
  // A copy is sorted, so the attributes keep the order of the document.
  sorted_names_.clear();
  for (std::size_t i = 0; i < count; ++i) sorted_names_.push_back(attributes_[i].name);
  std::sort(sorted_names_.begin(), sorted_names_.end());
  // After the sort equal names are neighbours, so one pass finds them.
  return std::adjacent_find(sorted_names_.begin(), sorted_names_.end()) != sorted_names_.end();
}

// Needs an open element. The name's bytes stay in open_names_ until the next push writes over
// them.
void XmlTokenizer::pop_element() {
  open_ends_.pop_back();
  --open_count_;
  if (open_count_ == 0) root_closed_ = true;
}

// With ends 9 and 12 the name starts at 9 and is 3 bytes long; the outermost one starts at 0. At
// least one element must be open.
std::string_view XmlTokenizer::innermost_open_name() const {
  const std::size_t start = open_ends_.size() > 1 ? open_ends_[open_ends_.size() - 2] : 0;
  return {open_names_.get() + start, open_ends_.back() - start};
}

// Expects `name` to be a view of the buffer, not of open_names_: the popped bytes there no longer
// belong to an open element.
XmlTokenizer::Step XmlTokenizer::close_element(std::string_view name, const char* after, XmlEvent& event) {
  pop_element();
  name_ = name;
  local_name_ = local_part(name);
  attribute_count_ = 0;
  pos_ = static_cast<std::size_t>(after - buffer_.get());
  event = XmlEvent::end_element;
  return Step::done;
}

XmlTokenizer::Step XmlTokenizer::parse_end_tag(XmlEvent& event) {
  const char* const base = buffer_.get();
  const char* const end = base + end_;
  const char* p = base + pos_ + 2;
  if (open_count_ > 0) {
    // The usual end tag names the open element and closes at once.
    const std::string_view open = innermost_open_name();
    const std::size_t size = open.size();
    // The size test keeps p[size] inside the window, and the '>' there makes sure that "rows" is
    // not taken for an open "row".
    if (static_cast<std::size_t>(end - p) > size && p[size] == '>') {
      bool same = true;
      for (std::size_t i = 0; i < size; ++i) same &= p[i] == open[i];
      if (same) return close_element(std::string_view(p, size), p + size + 1, event);
    }
  }
  // The general way, for white space before '>', for a tag cut by the buffer, and for finding the
  // right error.
  const char* name_end = scan_name(p, end);
  if (name_end == nullptr) return set_error("invalid UTF-8 in an element name");
  if (name_end == end) return incomplete("an end tag");
  if (name_end == p) return set_error("invalid element name in an end tag");
  const std::string_view name(p, static_cast<std::size_t>(name_end - p));
  const char* q = skip_spaces(name_end, end);
  if (q == end) return incomplete("an end tag");
  if (*q != '>') return set_error("malformed end tag");
  if (open_count_ == 0) return set_error("end tag without a start tag");
  const std::string_view open = innermost_open_name();
  bool same = open.size() == name.size();
  if (same && open.size() <= 16) {
    for (std::size_t i = 0; i < open.size(); ++i) same &= open[i] == name[i];
  } else if (same) {
    same = std::memcmp(open.data(), name.data(), open.size()) == 0;
  }
  if (!same) return set_error("end tag does not match the open element");
  return close_element(name, q + 1, event);
}

// Tells comments, CDATA sections and DOCTYPE apart by their opening bytes, waiting until enough of
// them are there to decide.
XmlTokenizer::Step XmlTokenizer::parse_markup_declaration(XmlEvent& event) {
  const char* const p = buffer_.get() + pos_;
  const std::string_view avail(p, end_ - pos_);
  if (avail.size() < 4 && !source_done_) return Step::more;
  if (avail.starts_with("<!--")) {
    // "--" may appear only as the start of the closing "-->".
    const std::size_t dashes = avail.find("--", 4);
    // The byte after the two dashes must be in the window too, since it decides between the end of
    // the comment and an error. In "<!--a-->" dashes is 5 and the '>' is at 7, so 8 bytes are
    // consumed.
    if (dashes == std::string_view::npos || dashes + 2 >= avail.size()) return incomplete("a comment");
    if (avail[dashes + 2] != '>') return set_error("'--' inside a comment");
    if (!check_chars(p + 4, p + dashes)) return Step::failed;
    pos_ += dashes + 3;
    return Step::skipped;
  }
  // Both "<![CDATA[" and "<!DOCTYPE" are nine bytes long, so a shorter window could be misjudged
  // as malformed.
  if (avail.size() < 9 && !source_done_) return Step::more;
  if (avail.starts_with("<![CDATA[")) {
    if (open_count_ == 0) return set_error("CDATA section outside the root element");
    const std::size_t close = avail.find("]]>", 9);
    if (close == std::string_view::npos) return incomplete("a CDATA section");
    const char* q = p + 9;
    const char* content_end = p + close;
    if (!check_chars(q, content_end)) return Step::failed;
    pos_ += close + 3;
    if (q == content_end || !report_text_) return Step::skipped;  // Nothing to report.
    const std::string_view content(q, static_cast<std::size_t>(content_end - q));
    // Line ends are all that is rewritten in a CDATA section; '&' and '<' stand for themselves, so
    // decode must not be used here.
    if (content.find('\r') == std::string_view::npos) {
      text_ = content;
    } else {
      text_scratch_.clear();
      for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r') {
          text_scratch_.push_back('\n');
          // Skips the LF of a CR LF pair, for which one LF has already been written.
          if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
          text_scratch_.push_back(content[i]);
        }
      }
      text_ = text_scratch_;
    }
    attribute_count_ = 0;
    event = XmlEvent::text;
    return Step::done;
  }
  if (avail.starts_with("<!DOCTYPE")) return set_error("DOCTYPE declarations are not allowed");
  return set_error("malformed markup declaration");
}

// Checked and passed over without an event. Until "?>" is in the window the instruction is scanned
// again from its start after each refill.
XmlTokenizer::Step XmlTokenizer::parse_processing_instruction() {
  const char* const base = buffer_.get();
  const char* const end = base + end_;
  const char* p = base + pos_ + 2;
  const char* target_end = scan_name(p, end);
  if (target_end == nullptr) return set_error("invalid UTF-8 in a processing instruction");
  if (target_end == end) return incomplete("a processing instruction");
  if (target_end == p) return set_error("processing instruction without a target");
  const std::string_view target(p, static_cast<std::size_t>(target_end - p));
  // Only the whole target is reserved, in any case of letters; "xml-stylesheet" is an ordinary
  // target.
  if (equals_ignoring_case(target, "xml")) return set_error("misplaced XML declaration");
  const std::string_view rest(target_end, static_cast<std::size_t>(end - target_end));
  const std::size_t close = rest.find("?>");
  if (close == std::string_view::npos) return incomplete("a processing instruction");
  // With close at 0, as in "<?a?>", there is no content and so no need for white space; otherwise
  // the target must be set off from what follows.
  if (close > 0 && !is_space(rest[0])) return set_error("malformed processing instruction");
  if (!check_chars(target_end, target_end + close)) return Step::failed;
  pos_ = static_cast<std::size_t>(target_end + close + 2 - base);
  return Step::skipped;
}

}  // namespace gridpack
