// Recognises the form in which writers store nearly every worksheet cell,
// straight on the XML tokenizer's raw window, so that the sheet stream does
// not have to take such a cell apart event by event:
//
//   <c r="B2" s="3" t="s"><f>SUM(A1)</f><v>42</v></c>     or     <c r="B2"/>
//   <c r="B2" t="inlineStr"><is><t>text</t></is></c>
//
// with any of the attributes r, s and t (each at most once), an optional
// formula child (plain text, simple attributes) and then either a value
// child of plain text or an inline string of one plain text element (bare
// or with xml:space="preserve", which changes nothing a parser reports).
// Anything else (other attributes, rich or phonetic inline text, both a
// value and an inline string, references, white space between children, a
// cell cut by the end of the window) is left to the general path, which
// also reports every error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text_word.hpp"
#include "xlsx/cell_tag.hpp"

namespace gridpack::xlsx {

// The row digits of the last reference read, with its closing quote, as
// the low bytes of a text word (see core/text_word.hpp), and the row they
// name: the cells of a row repeat them, and comparing one word is cheaper
// than reading the number again. With the quote, digits that only begin
// the next reference's row never match; an empty cache matches nothing.
class RowWordCache {
 public:
  // Whether `word`, the text word at a reference's row digits, starts with
  // the cached digits and quote.
  bool matches(std::uint64_t word) const { return mask_ != 0 && (word & mask_) == word_; }
  // The cached row digits' count and the 0-based row they name.
  // REQUIRES: the last call to matches returned true.
  std::uint32_t digits() const { return digits_; }
  std::uint32_t row() const { return row_; }

  // Caches the `count` row digits that start `word`, naming 0-based `row`,
  // and the quote after them. REQUIRES: 1 <= count <= 7 (the quote is in
  // the word) and byte `count` of `word` is the quote.
  void fill(std::uint64_t word, std::uint32_t count, std::uint32_t row) {
    mask_ = text_prefix_mask(static_cast<int>(count) + 1);
    word_ = word & mask_;
    digits_ = count;
    row_ = row;
  }

 private:
  std::uint64_t word_ = 0;
  std::uint64_t mask_ = 0;
  std::uint32_t digits_ = 0;
  std::uint32_t row_ = 0;
};

// A matched cell: its start tag, with r and s read whenever they are in
// their usual form, and its value.
struct ScannedCell : CellTag {
  std::string_view value;  // The v child's text, when has_value.
  bool has_value = false;
  std::string_view inline_text;  // The is child's text, when has_inline.
  bool has_inline = false;
  // The v text read as an unsigned index, when t is exactly "s" and the
  // text is one to eighteen ASCII digits (so never past 2^64): the
  // shared-string index, read on the way. False says nothing otherwise.
  bool has_value_index = false;
  std::uint64_t value_index = 0;
  // Kept from call to call when the same ScannedCell is passed again.
  RowWordCache row_cache;
};

// Matches one cell element in the form above at the start of `window`,
// after any XML white space other than CR. Returns the number of bytes
// matched, or 0 when the window does not start with such a cell.
std::size_t scan_simple_cell(std::string_view window, ScannedCell& cell);

// A matched row start tag: its r value, when it has one, and whether the
// tag closes the (empty) row at once.
struct ScannedRowStart {
  std::string_view reference;
  bool has_reference = false;
  bool self_closing = false;
};

// Matches one row start tag at the start of `window`, after any XML white
// space other than CR, in the form writers use:
//
//   <row r="2" spans="1:20" ht="15" x14ac:dyDescent="0.25">     or     <row r="3"/>
//
// with up to eight attributes, each a name of ASCII letters, digits and
// "_-.:" (starting with a letter or '_') and a double-quoted value of
// printable ASCII other than '<' and '&', no name twice, one space before
// each and none before the end. Returns the number of bytes matched, or 0;
// anything else is left to the general path.
std::size_t scan_row_start(std::string_view window, ScannedRowStart& row);

// Matches "</row>" at the start of `window`, after any XML white space
// other than CR. Returns the number of bytes matched, or 0.
std::size_t scan_row_end(std::string_view window);

}  // namespace gridpack::xlsx
