// Assigns dense indices to distinct byte strings, in order of first
// appearance, for dictionary-encoded column chunks.
//
// The dictionary keeps its entries already PLAIN encoded (4-byte little-endian
// length, then the bytes) in one arena, so the arena is the dictionary page
// body. Lookups go through an open-addressing table of entry numbers with a
// cached hash; a value is hashed once and nothing is allocated per value.
// A value that comes with the key of a string-table entry (TextRef) is found
// by its key, so that its text is hashed and compared only the first time
// its key appears in the chunk: keys below 16384 (a string table of ordinary
// size) index a flat array stamped per chunk, larger ones a second, smaller
// hash table from key to entry number.
// clear() keeps the buffers for the next column chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/text_ref.hpp"
#include "core/dcheck.hpp"

namespace gridpack::parquet {

class DictionaryEncoder {
 public:
  DictionaryEncoder();

  // The index of `value`, adding it as a new entry if it is not present.
  std::uint32_t index_of(std::string_view value);

  // Appends the index of each of `values` to `indices`, adding new entries
  // as index_of does, with the table's cache misses overlapped. `hashes` is
  // scratch space, kept by the caller so that it can be shared.
  void append_indices(std::span<const std::string_view> values,
                      std::vector<std::uint32_t>& indices, std::vector<std::uint64_t>& hashes);

  // The same for values given by reference, none of them null. Two keys
  // whose texts are equal get the same entry.
  void append_indices(std::span<const TextRef> values, std::vector<std::uint32_t>& indices,
                      std::vector<std::uint64_t>& hashes);

  std::size_t size() const { return entries_.size(); }
  // The PLAIN encoding of every entry in index order: the dictionary page body.
  std::string_view plain_bytes() const { return arena_; }
  // The text of entry `index`. REQUIRES: index < size().
  std::string_view entry(std::uint32_t index) const {
    GRIDPACK_DCHECK(index < entries_.size());
    const Entry& e = entries_[index];
    return std::string_view(arena_).substr(e.offset, e.length);
  }

  // Forgets every entry and sizes the table for `expected_entries`, so that
  // a chunk about that large needs no growing on the way. The storage is
  // kept: one encoder serves column after column, large and small.
  void clear(std::size_t expected_entries);

  // The hash used for lookups; exposed for tests of its spread.
  static std::uint64_t hash(std::string_view value);

 private:
  struct Entry {
    // Of the text in arena_, after its length prefix. 32 bits suffice: the
    // arena stops growing at the size limit plus one run of one batch,
    // whose texts are under 2 GiB.
    std::uint32_t offset;
    std::uint32_t length;
  };

  void grow();
  // Inline where values are looked up one after another; defined, and
  // used, only in the .cpp.
  inline std::uint32_t find_or_insert(std::string_view value, std::uint64_t hash);
  // Adds `value` as a new entry in empty slot `pos`, its hash's upper bits
  // being `tag`.
  std::uint32_t insert(std::size_t pos, std::uint64_t tag, std::string_view value);
  // The entry of a value keyed `key` (>= TextRef::kFirstEntryKey) whose
  // text is `value`.
  std::uint32_t find_or_insert_keyed(std::uint32_t key, std::string_view value);
  void grow_keys();
  // The entry `key` was given in this chunk, else kNoEntry. Inline, as
  // nearly every keyed value of a chunk ends here.
  std::uint32_t known_entry(std::uint32_t key) const {
    if (key < direct_.size()) {
      const std::uint64_t slot = direct_[key];
      return (slot >> 32) == chunk_stamp_ ? static_cast<std::uint32_t>(slot) : kNoEntry;
    }
    if (!keys_ready_) return kNoEntry;
    const std::uint64_t slot = key_slots_[key_slot(key)];
    return slot != 0 ? static_cast<std::uint32_t>(slot) : kNoEntry;
  }
  // Where `key` is in key_slots_, or the empty slot where it goes: probing
  // on from its home slot ends at one or the other, as the table is kept at
  // most half full. REQUIRES: keys_ready_.
  std::size_t key_slot(std::uint32_t key) const {
    const std::uint64_t tag = static_cast<std::uint64_t>(key) << 32;
    std::size_t pos = key_home(key) & key_mask_;
    for (;; pos = (pos + 1) & key_mask_) {
      const std::uint64_t slot = key_slots_[pos];
      if (slot == 0 || (slot & 0xffffffff00000000ULL) == tag) return pos;
    }
  }
  // Fibonacci hashing: the multiply spreads consecutive keys across the table.
  static std::size_t key_home(std::uint32_t key) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9e3779b97f4a7c15ULL) >> 32);
  }

  static constexpr std::uint32_t kNoEntry = UINT32_MAX;  // Entries stay far below.

  std::string arena_;
  std::vector<Entry> entries_;
  // Slot = (upper 32 bits of the hash << 32) | (entry number + 1); 0 is empty.
  // Tables stay below 2^32 slots, so those bits also give the home slot.
  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  // Slot = (key << 32) | entry number; 0 is empty, as keys are never 0.
  // Sized for the chunk at its first keyed value, so that chunks without
  // keys never touch it.
  std::vector<std::uint64_t> key_slots_;
  std::size_t key_mask_ = 0;
  std::size_t keys_ = 0;
  std::size_t expected_entries_ = 0;
  bool keys_ready_ = false;
  // Keys below kDirectKeys: slot = (chunk stamp << 32) | entry number, at
  // index key, grown to the largest key seen. Stamps start at 1, so a slot
  // never set is 0 and matches no chunk.
  static constexpr std::uint32_t kDirectKeys = 1u << 14;
  std::vector<std::uint64_t> direct_;
  std::uint32_t chunk_stamp_ = 1;
};

}  // namespace gridpack::parquet
