// One value of a nullable UTF-8 column held by reference: null, a text that
// lives elsewhere, or entry k of a string table together with that entry's
// text. A column of such values is built where it is encoded and dropped
// right after, so its texts are never copied; the table entry lets an
// encoder that has seen the entry before skip the text altogether.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/dcheck.hpp"

namespace gridpack {

class TextRef {
 public:
  // What key() is for a null and for a text without a table entry; entry k
  // has key k + kFirstEntryKey.
  static constexpr std::uint32_t kNullKey = 0;
  static constexpr std::uint32_t kTextKey = 1;
  static constexpr std::uint32_t kFirstEntryKey = 2;

  TextRef() = default;

  static TextRef null() { return TextRef(); }

  // A text that stays where it is while the value is in use. REQUIRES:
  // text.size() < 2^32.
  static TextRef text(std::string_view text) { return TextRef(text, kTextKey); }

  // Entry `index` of a string table, whose text is `text`. The few indices
  // too large to be keyed are held as plain texts: they are then looked up
  // by their text, which gives the same result. REQUIRES: text.size() < 2^32.
  static TextRef entry(std::uint32_t index, std::string_view text) {
    if (index > UINT32_MAX - kFirstEntryKey) [[unlikely]] return TextRef(text, kTextKey);
    return TextRef(text, index + kFirstEntryKey);
  }

  bool is_null() const { return key_ == kNullKey; }
  // The text; empty for a null.
  std::string_view view() const { return std::string_view(data_, size_); }
  // kNullKey, kTextKey, or a key >= kFirstEntryKey that stands for one table
  // entry: equal keys of one table stand for equal texts.
  std::uint32_t key() const { return key_; }

 private:
  TextRef(std::string_view text, std::uint32_t key)
      : data_(text.data()), size_(static_cast<std::uint32_t>(text.size())), key_(key) {
    GRIDPACK_DCHECK(text.size() <= UINT32_MAX);
  }

  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t key_ = kNullKey;
};

}  // namespace gridpack
