// A streaming pull tokenizer for the XML parts of a workbook.
//
// The tokenizer reads UTF-8 XML from a ByteSource through one reusable
// buffer and yields start tags, end tags and character data one at a time.
// It checks well-formedness as it goes (matching tags, one root element,
// attribute syntax, references, character validity), refuses a DOCTYPE and
// any encoding but UTF-8, and bounds the nesting depth and the size of a
// single token, so that damaged input ends in an error rather than in
// unbounded memory, a crash or a hang. Namespaces are not processed: names
// are reported as written, with the local name (after the last ':') beside
// them so that callers can match elements whatever prefix a writer chose.
//
// Character data is reported with references resolved and line ends
// normalised (CR LF and lone CR become LF); attribute values are also
// normalised (tab, LF and CR become a space), as an XML parser does for
// attributes without a declared type. Comments and processing instructions
// are skipped; a CDATA section is reported as character data.
//
// A caller that needs the text of some elements only turns text reports off
// elsewhere (report_text): character data that is not reported is checked
// and dropped as it streams, whatever its length, so the size bound applies
// only to what must be held whole, a tag or a text that is reported. A token
// that spans many refills of the buffer is scanned again only when the
// buffer has filled, which keeps its cost linear in its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.hpp"
#include "core/compiler.hpp"
#include "core/error.hpp"

namespace gridpack {

enum class XmlEvent : std::uint8_t {
  start_element,  // name(), local_name(), attributes()
  end_element,    // name(), local_name(); also follows every self-closing tag
  text,           // text(): one run of character data (may be split at markup)
  end_document,   // the root element has closed and the input has ended
};

struct XmlAttribute {
  std::string_view name;        // As written, prefix included.
  std::string_view local_name;  // After the last ':' of the name.
  std::string_view value;       // References resolved, whitespace normalised.
};

class XmlTokenizer {
 public:
  static constexpr std::size_t default_buffer_size = 256 * 1024;
  static constexpr std::size_t max_token_size = 16 * 1024 * 1024;
  static constexpr std::size_t max_depth = 256;

  // Reads from `source`, which the tokenizer owns.
  explicit XmlTokenizer(std::unique_ptr<ByteSource> source,
                        std::size_t buffer_size = default_buffer_size);

  XmlTokenizer(XmlTokenizer&&) noexcept;
  XmlTokenizer& operator=(XmlTokenizer&&) noexcept;
  XmlTokenizer(const XmlTokenizer&) = delete;
  XmlTokenizer& operator=(const XmlTokenizer&) = delete;
  ~XmlTokenizer();

  // Advances to the next event. After end_document or an error every further
  // call repeats that outcome. The views below stay valid until the next call.
  Result<XmlEvent> next();

  // The element's name as written (start_element, end_element).
  std::string_view name() const { return name_; }
  // The element's name after its prefix (start_element, end_element).
  std::string_view local_name() const { return local_name_; }
  // The start tag's attributes in document order (start_element).
  std::span<const XmlAttribute> attributes() const { return {attributes_.data(), attribute_count_}; }
  // The value of the attribute named exactly `name`, or nullptr (start_element).
  const std::string_view* attribute(std::string_view name) const;
  // The character data (text).
  std::string_view text() const { return text_; }
  // The number of open elements, counting the one just started.
  std::size_t depth() const { return open_count_; }

  // Whether character data (CDATA sections included) is reported as text
  // events, as it is from the start. Takes effect at the next call of
  // next(); a caller switches it on after the start tag of an element whose
  // text it keeps and off again at its end tag.
  void report_text(bool report) { report_text_ = report; }

  // Raw access for callers that recognise their commonest constructs
  // themselves. raw_window() is the input buffered past the last event
  // (empty while a self-closing tag still owes its end event, and after the
  // end or an error); it is valid until the next call of next(). A caller
  // that has matched a complete construct there passes its length to
  // consume_raw(). REQUIRES: the consumed bytes are whole, well-formed
  // markup and character data that open and close only elements below the
  // current one, every element closed again, with no references, no CR and
  // nothing a tokenizer event would have to report as an error.
  std::string_view raw_window() const {
    if (pending_end_ || failed_ || finished_ || !started_) return {};
    return {buffer_.get() + pos_, end_ - pos_};
  }
  void consume_raw(std::size_t n) { pos_ += n; }
  // Consumes a start tag of n bytes that the caller matched in raw_window()
  // and opens its element, named `name`, as the start tag's event would,
  // without reporting one. REQUIRES: the bytes are one whole start tag of
  // that name, not self-closing, that no event would refuse (attributes
  // included). Returns false when the element cannot be opened (too deep),
  // after which next() reports the error.
  bool consume_raw_start_tag(std::size_t n, std::string_view name) {
    if (push_element(name) == Step::failed) return false;
    pos_ += n;
    return true;
  }
  // The name of the innermost open element, as written. REQUIRES: depth() > 0.
  std::string_view open_element_name() const { return innermost_open_name(); }
  // Consumes an end tag of n bytes that the caller matched in raw_window()
  // and closes the innermost element, as the end tag's event would, without
  // reporting one. REQUIRES: the bytes are that element's end tag, whole,
  // and depth() > 1 (the root's end is left to events).
  void consume_raw_end_tag(std::size_t n) {
    pop_element();
    pos_ += n;
  }

  // The stream the tokenizer reads, for what it says of its progress.
  const ByteSource& source() const { return *source_; }

 private:
  enum class Step : std::uint8_t { done, more, skipped, failed };

  Step parse_token(XmlEvent& event);
  GRIDPACK_NOINLINE Step parse_prolog();
  Step parse_text(XmlEvent& event);
  // Character data with no '<' in the buffer yet, not to be reported.
  Step skip_partial_text(const char* p, const char* end);
  Step parse_start_tag(XmlEvent& event);
  // Parses the attribute whose name starts at `q` into attributes_[index]
  // and sets `after` past its closing quote.
  Step parse_attribute(const char* q, const char* end, std::size_t index, const char*& after);
  // Checks the value [value, close), whose first byte needing a look is at
  // `special`; a value with references or white space to normalise is
  // decoded into value_scratch_ and `decoded_at` set to its offset there.
  // Returns false after setting the error.
  bool take_attribute_value(const char* value, const char* special, const char* close,
                            std::uint32_t& decoded_at);
  void store_attribute(std::size_t index, std::string_view name, const char* value, const char* close,
                       std::uint32_t decoded_at);
  // Points decoded values into value_scratch_, which no longer moves.
  void place_decoded_values(std::size_t count);
  bool has_duplicate_attribute(std::size_t count);
  Step parse_end_tag(XmlEvent& event);
  // Reports the end of the innermost element, named `name`, whose end tag
  // ends just before `after`.
  Step close_element(std::string_view name, const char* after, XmlEvent& event);
  Step parse_markup_declaration(XmlEvent& event);
  Step parse_processing_instruction();
  Step parse_xml_declaration(const char* p, const char* end);
  Step set_error(std::string message);
  // Step::more, or the error at the end of the input, for a token `what`
  // that the buffer holds only part of.
  Step incomplete(const char* what);
  GRIDPACK_NOINLINE void refill();  // Sets the error when reading fails.
  GRIDPACK_NOINLINE Result<XmlEvent> stopped_outcome() const;
  Step push_element(std::string_view name);
  void pop_element();
  std::string_view innermost_open_name() const;
  // Checks the characters of [p, end) and appends them, normalised and with
  // references resolved, to `out`. Returns false after setting the error.
  bool decode(const char* p, const char* end, bool attribute, std::string& out);
  // Decodes the one byte class that needs a look at `p` (a UTF-8 sequence,
  // a line end, a bracket, a reference...); returns the position after it,
  // or nullptr after setting the error.
  const char* decode_special(const char* p, const char* end, bool attribute, std::string& out);
  // Resolves the reference starting at `amp`, as decode_special.
  const char* decode_reference(const char* amp, const char* end, std::string& out);
  const char* fail_decoding(std::string message);
  bool check_chars(const char* p, const char* end);

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;  // Start of the next token.
  std::size_t end_ = 0;  // End of the bytes read so far.
  bool source_done_ = false;
  bool mark_checked_ = false;  // A byte-order mark has been looked for.
  bool started_ = false;      // The byte-order mark and declaration are behind.
  bool root_seen_ = false;
  bool root_closed_ = false;
  bool pending_end_ = false;  // A self-closing tag still owes its end event.
  bool finished_ = false;
  bool report_text_ = true;
  std::string error_;
  std::optional<Error> source_error_;  // The cause of error_ when reading failed.
  bool failed_ = false;

  static constexpr std::size_t max_open_names = 1024 * 1024;  // Bytes of open element names.
  std::unique_ptr<char[]> open_names_;    // Names of the open elements, end to end.
  std::size_t open_names_capacity_ = 0;
  std::vector<std::uint32_t> open_ends_;  // End offset of each open name.
  std::size_t open_count_ = 0;

  std::string_view name_;
  std::string_view local_name_;
  std::string_view text_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::uint32_t> decoded_at_;  // Per attribute: offset into value_scratch_, or none.
  std::size_t attribute_count_ = 0;
  std::string text_scratch_;
  std::string value_scratch_;
  std::vector<std::string_view> sorted_names_;
};

}  // namespace gridpack
