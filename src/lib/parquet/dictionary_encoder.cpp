#include "parquet/dictionary_encoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/compiler.hpp"
#include "core/text_word.hpp"
#include "core/uint128.hpp"

namespace gridpack::parquet {
namespace {

constexpr std::size_t kInitialSlots = 64;  // For a chunk expected to be small.

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  // 64x64->128 multiply folded: cheap and spreads every input bit.
  const Uint128 product = static_cast<Uint128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Equality of two n-byte texts. Most cell texts are short, and a call to
// memcmp per lookup costs more than these few overlapping loads.
bool equal_bytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    return load_text_word(a) == load_text_word(b) && load_text_word(a + n - 8) == load_text_word(b + n - 8);
  }
  if (n >= 4) {
    return load_text_half_word(a) == load_text_half_word(b) &&
           load_text_half_word(a + n - 4) == load_text_half_word(b + n - 4);
  }
  return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// Copies the n bytes at src (kWidth <= n <= 2 * kWidth) as their first and
// their last kWidth bytes, which overlap or meet: both read before either
// is written, in fixed-size copies that compile to a load and a store each.
template <std::size_t kWidth>
void copy_ends(char* dst, const char* src, std::size_t n) {
  char head[kWidth];
  char tail[kWidth];
  std::memcpy(head, src, kWidth);
  std::memcpy(tail, src + n - kWidth, kWidth);
  std::memcpy(dst, head, kWidth);
  std::memcpy(dst + n - kWidth, tail, kWidth);
}

// Copies n bytes; a short text with a few overlapping loads and stores
// instead of a call to memcpy.
void copy_bytes(char* dst, const char* src, std::size_t n) {
  if (n > 16) {
    std::memcpy(dst, src, n);
  } else if (n >= 8) {
    copy_ends<8>(dst, src, n);
  } else if (n >= 4) {
    copy_ends<4>(dst, src, n);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

constexpr std::uint64_t kSeed0 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kSeed1 = 0xc2b2ae3d27d4eb4fULL;
constexpr std::uint64_t kSeed2 = 0x165667b19e3779f9ULL;

// The slots of a table for about `expected_entries`, kept at most half full
// so that probe sequences stay short.
std::size_t table_size_for(std::size_t expected_entries) {
  return std::max(kInitialSlots, std::bit_ceil(expected_entries * 2 + 1));
}

// Doubles an open-addressing table whose empty slots are 0, placing every
// slot again from home(slot).
template <typename Home>
void double_table(std::vector<std::uint64_t>& slots, std::size_t& mask, Home&& home) {
  std::vector<std::uint64_t> old = std::move(slots);
  slots.assign(old.size() * 2, 0);
  mask = slots.size() - 1;
  for (std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t pos = home(slot) & mask;
    while (slots[pos] != 0) pos = (pos + 1) & mask;
    slots[pos] = slot;
  }
}

// The hash of `value`, inline where values are hashed one after another.
GRIDPACK_ALWAYS_INLINE std::uint64_t hash_text(std::string_view value) {
  const char* p = value.data();
  std::size_t n = value.size();
  std::uint64_t h = kSeed0 ^ (n * kSeed1);
  while (n >= 16) {
    h = mix(load_text_word(p) ^ kSeed1, load_text_word(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (n >= 8) {
    a = load_text_word(p);
    b = load_text_word(p + n - 8);  // Overlaps a when n < 16; fine for hashing.
  } else if (n >= 4) {
    a = load_text_half_word(p);
    b = load_text_half_word(p + n - 4);
  } else if (n > 0) {
    a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
        (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  return mix(a ^ kSeed2, b ^ h);
}

}  // namespace

std::uint64_t DictionaryEncoder::hash(std::string_view value) { return hash_text(value); }

GRIDPACK_ALWAYS_INLINE std::uint32_t DictionaryEncoder::find_or_insert(std::string_view value,
                                                                      std::uint64_t h) {
  const std::uint64_t tag = h & 0xffffffff00000000ULL;
  // The home slot comes from the same upper bits that are cached in the
  // slot, so growing the table never has to hash the texts again.
  std::size_t pos = static_cast<std::size_t>(h >> 32) & mask_;
  for (;;) {
    const std::uint64_t slot = slots_[pos];
    if (slot == 0) return insert(pos, tag, value);
    if ((slot & 0xffffffff00000000ULL) == tag) {
      const auto index = static_cast<std::uint32_t>(slot) - 1;
      const Entry& e = entries_[index];
      if (e.length == value.size() &&
          equal_bytes(arena_.data() + e.offset, value.data(), value.size())) {
        return index;
      }
    }
    pos = (pos + 1) & mask_;
  }
}

DictionaryEncoder::DictionaryEncoder() : slots_(kInitialSlots, 0), mask_(kInitialSlots - 1) {}

std::uint32_t DictionaryEncoder::index_of(std::string_view value) {
  return find_or_insert(value, hash_text(value));
}

void DictionaryEncoder::append_indices(std::span<const std::string_view> values,
                                       std::vector<std::uint32_t>& indices,
                                       std::vector<std::uint64_t>& hashes) {
  // Hashing first lets each probe prefetch the slot of a value a few places
  // ahead, so that table misses overlap instead of stalling one by one.
  constexpr std::size_t kPrefetchDistance = 16;
  hashes.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) hashes[i] = hash_text(values[i]);
  const std::size_t start = indices.size();
  indices.resize(start + values.size());
  std::uint32_t* out = indices.data() + start;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i + kPrefetchDistance < values.size()) {
      prefetch(
          &slots_[static_cast<std::size_t>(hashes[i + kPrefetchDistance] >> 32) & mask_]);
    }
    out[i] = find_or_insert(values[i], hashes[i]);
  }
}

void DictionaryEncoder::append_indices(std::span<const TextRef> values,
                                       std::vector<std::uint32_t>& indices,
                                       std::vector<std::uint64_t>& hashes) {
  // Texts without a key are hashed first, as in the other overload, so that
  // their probes can prefetch; keyed values are hashed only on a miss.
  constexpr std::size_t kPrefetchDistance = 16;
  hashes.resize(values.size());
  // Texts given by reference lie wherever their rows put them: each is asked
  // for a few values ahead. A keyed value's text is read only the first
  // time its key comes: a key of the flat array is asked about first, and
  // its text is asked for only when the key is new to the chunk. A larger
  // key (a large string table, where most keys of a column come once) has
  // its text asked for without asking; a key that came before wastes a hint
  // on a text that is mostly in the cache already.
  constexpr std::size_t kTextDistance = 8;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i + kTextDistance < values.size()) {
      const TextRef& ahead = values[i + kTextDistance];
      const std::uint32_t key = ahead.key();
      if (key == TextRef::kTextKey || key >= direct_.size() || known_entry(key) == kNoEntry) {
        prefetch(ahead.view().data());
      }
    }
    if (values[i].key() == TextRef::kTextKey) hashes[i] = hash_text(values[i].view());
  }
  const std::size_t start = indices.size();
  indices.resize(start + values.size());
  std::uint32_t* out = indices.data() + start;
  for (std::size_t i = 0; i < values.size(); ++i) {
    GRIDPACK_DCHECK(!values[i].is_null());
    if (i + kPrefetchDistance < values.size()) {
      const std::uint32_t key = values[i + kPrefetchDistance].key();
      if (key == TextRef::kTextKey) {
        prefetch(&slots_[static_cast<std::size_t>(hashes[i + kPrefetchDistance] >> 32) & mask_]);
      } else if (key >= kDirectKeys && keys_ready_) {
        prefetch(&key_slots_[key_home(key) & key_mask_]);
      }
    }
    const TextRef& value = values[i];
    if (value.key() == TextRef::kTextKey) {
      out[i] = find_or_insert(value.view(), hashes[i]);
    } else {
      // A key seen before in the chunk costs one load; the rest is out of line.
      const std::uint32_t known = known_entry(value.key());
      out[i] = known != kNoEntry ? known : find_or_insert_keyed(value.key(), value.view());
    }
  }
}

std::uint32_t DictionaryEncoder::find_or_insert_keyed(std::uint32_t key, std::string_view value) {
  GRIDPACK_DCHECK(key >= TextRef::kFirstEntryKey);
  if (key < kDirectKeys) {
    // Keys of a string table of ordinary size index a flat array; an entry
    // counts only when it was set in this chunk.
    if (key >= direct_.size()) {
      direct_.resize(std::min<std::size_t>(kDirectKeys, std::bit_ceil(std::size_t{key} + 1)), 0);
    }
    const std::uint32_t known = known_entry(key);
    if (known != kNoEntry) return known;
    // First sight of the key: two table entries may hold the same text, so
    // the text decides the entry.
    const std::uint32_t index = find_or_insert(value, hash_text(value));
    direct_[key] = (static_cast<std::uint64_t>(chunk_stamp_) << 32) | index;
    return index;
  }
  if (!keys_ready_) {
    key_slots_.assign(table_size_for(expected_entries_), 0);
    key_mask_ = key_slots_.size() - 1;
    keys_ = 0;
    keys_ready_ = true;
  }
  const std::size_t pos = key_slot(key);
  if (key_slots_[pos] != 0) return static_cast<std::uint32_t>(key_slots_[pos]);
  // First sight of the key, as above.
  const std::uint32_t index = find_or_insert(value, hash_text(value));
  key_slots_[pos] = (static_cast<std::uint64_t>(key) << 32) | index;
  if (++keys_ * 2 > key_slots_.size()) grow_keys();
  return index;
}

void DictionaryEncoder::grow_keys() {
  double_table(key_slots_, key_mask_,
               [](std::uint64_t slot) { return key_home(static_cast<std::uint32_t>(slot >> 32)); });
}

GRIDPACK_NOINLINE std::uint32_t DictionaryEncoder::insert(std::size_t pos, std::uint64_t tag,
                                                          std::string_view value) {
  const auto index = static_cast<std::uint32_t>(entries_.size());
  const auto length = static_cast<std::uint32_t>(value.size());
  const std::size_t offset = arena_.size() + 4;
  // The length prefix and the text in one step, without a call to memcpy
  // for a short text.
  arena_.resize_and_overwrite(offset + length, [&](char* arena, std::size_t) {
    char* const out = arena + offset - 4;
    for (int b = 0; b < 4; ++b) out[b] = static_cast<char>((length >> (8 * b)) & 0xff);
    copy_bytes(out + 4, value.data(), length);
    return offset + length;
  });
  entries_.push_back(Entry{static_cast<std::uint32_t>(offset), length});
  slots_[pos] = tag | (static_cast<std::uint64_t>(index) + 1);
  // Kept at most half full so probe sequences stay short.
  if (entries_.size() * 2 > slots_.size()) grow();
  return index;
}

void DictionaryEncoder::grow() {
  // The home slot is in the slot's upper bits: the texts are not hashed again.
  double_table(slots_, mask_, [](std::uint64_t slot) { return static_cast<std::size_t>(slot >> 32); });
}

void DictionaryEncoder::clear(std::size_t expected_entries) {
  // Kept at most half full (see find_or_insert). Within the capacity the
  // table already has, assigning allocates nothing.
  slots_.assign(table_size_for(expected_entries), 0);
  mask_ = slots_.size() - 1;
  arena_.clear();
  entries_.clear();
  expected_entries_ = expected_entries;
  keys_ready_ = false;
  if (++chunk_stamp_ == 0) {
    // After 2^32 chunks the stamps come round: old entries must not match.
    std::fill(direct_.begin(), direct_.end(), 0);
    chunk_stamp_ = 1;
  }
}

}  // namespace gridpack::parquet
