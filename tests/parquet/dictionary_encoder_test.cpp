/*
 * Checks that the dictionary encoder numbers distinct texts by first appearance, whether a value
 * comes with a string table index or as bare text. One test takes small cases run by run: the
 * values become TextRefs, append_indices encodes them, and both the indices and the dictionary are
 * compared, with clear between chunks. The other sends thousands of keys through one encoder so
 * that its key lookup has to grow.
 */
#include "parquet/dictionary_encoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "columnar/text_ref.hpp"

namespace gridpack::parquet {
namespace {

// A value of the cases below: a text without a key, or entry `index` of a
// string table whose text is `text`.
struct Value {
  std::string text;
  std::optional<std::uint32_t> index;
};

Value text(std::string t) { return Value{std::move(t), std::nullopt}; }
Value entry(std::uint32_t index, std::string t) { return Value{std::move(t), index}; }

// Runs of values given to one encoder; a new chunk (clear()) starts before
// every run marked so.
struct LookupRun {
  bool new_chunk = false;
  std::vector<Value> values;
  // One for each value, in order; numbering restarts at 0 after a clear.
  std::vector<std::uint32_t> indices;  // Expected.
  // Lists the whole chunk so far, not just what this run added: a run that adds only "third" after
  // "first" and "second" expects all three.
  std::vector<std::string> entries;    // The dictionary after the run.
};

std::vector<TextRef> refs_of(const std::vector<Value>& values) {
  std::vector<TextRef> refs;
  for (const Value& v : values) {
    refs.push_back(v.index ? TextRef::entry(*v.index, v.text) : TextRef::text(v.text));
  }
  return refs;
}

std::vector<std::string> entries_of(const DictionaryEncoder& dictionary) {
  std::vector<std::string> entries;
  // Reading by ascending index makes the comparison check the order of the entries too.
  for (std::uint32_t i = 0; i < dictionary.size(); ++i) entries.emplace_back(dictionary.entry(i));
  return entries;
}

// An index is the place of a text among the distinct texts of its chunk; the key's own number does
// not show in it. In the first case keys 0 and 2 both carry "a", so a, a, b, a, a gives 0, 0, 1,
// 0, 0 and two entries.
TEST(DictionaryEncoder, ValuesByReferenceGetTheEntriesTheirTextsWouldGet) {
  struct Case {
    const char* name;
    std::vector<LookupRun> runs;
  } cases[] = {
      {"two indices of one text share its entry",
       {{false,
         {entry(0, "a"), entry(2, "a"), entry(1, "b"), entry(2, "a"), entry(0, "a")},
         {0, 0, 1, 0, 0},
         {"a", "b"}}}},
      {"a text without a key meets the entry a key made, and the other way round",
       {{false,
         {text("x"), entry(5, "x"), entry(6, "y"), text("y"), text("z"), entry(7, "z")},
         {0, 0, 1, 1, 2, 2},
         {"x", "y", "z"}}}},
      {"a key seen in an earlier run of the chunk is found again",
       {{false, {entry(9, "first"), entry(3, "second")}, {0, 1}, {"first", "second"}},
        {false,
         {entry(3, "second"), text("third"), entry(9, "first")},
         {1, 2, 0},
         {"first", "second", "third"}}}},
      {"a new chunk forgets the keys of the last",
       {{false, {entry(1, "old one"), entry(2, "old two")}, {0, 1}, {"old one", "old two"}},
        {true, {entry(2, "old two"), entry(1, "old one")}, {0, 1}, {"old two", "old one"}}}},
      {"an empty shared string is an entry like any other",
       {{false, {entry(4, ""), text(""), entry(8, "")}, {0, 0, 0}, {""}}}},
      {"indices on both sides of the flat range share entries by text",
       {{false,
         {entry(16381, "low"), entry(16382, "high"), entry(20000, "low"), entry(16382, "high"),
          entry(1 << 20, "high"), text("low"), entry(20000, "low")},
         {0, 1, 0, 1, 1, 0, 0},
         {"low", "high"}},
        {true,
         {entry(1 << 20, "high"), entry(16381, "low"), entry(20000, "low"), entry(16382, "high")},
         {0, 1, 1, 0},
         {"high", "low"}}}},
      {"a key not seen in this chunk is new though an earlier chunk gave it an entry",
       {{false, {entry(3, "a"), entry(4, "b")}, {0, 1}, {"a", "b"}},
        {true, {entry(4, "b"), entry(5, "c")}, {0, 1}, {"b", "c"}},
        {true, {entry(5, "c"), entry(3, "a"), entry(4, "b")}, {0, 1, 2}, {"c", "a", "b"}}}},
      {"the largest index is looked up by its text",
       {{false,
         {entry(UINT32_MAX - 1, "top"), entry(UINT32_MAX - 1, "top"), text("top")},
         {0, 0, 0},
         {"top"}}}},
  };
  for (const Case& c : cases) {
    // One encoder lives through all runs of a case, so that keys of earlier runs can be found
    // again and those of earlier chunks must be forgotten.
    DictionaryEncoder dictionary;
    std::vector<std::uint64_t> hashes;
    for (const LookupRun& run : c.runs) {
      if (run.new_chunk) dictionary.clear(0);
      // Fresh for each run, so the comparison sees this run's indices alone, while hashes carries
      // over.
      std::vector<std::uint32_t> indices;
      const std::vector<TextRef> refs = refs_of(run.values);
      dictionary.append_indices(std::span<const TextRef>(refs), indices, hashes);
      EXPECT_EQ(indices, run.indices) << c.name;
      EXPECT_EQ(entries_of(dictionary), run.entries) << c.name;
    }
  }
}

TEST(DictionaryEncoder, ManyKeysInTurnGrowTheKeyTableWithoutLosingOne) {
  // Keys first + k and first + k + 1000 name the same text; every key comes
  // back after all the others, so a key lost as its table grows would show
  // as a new entry. The keys lie below, across and above the range that
  // indexes a flat array.
  DictionaryEncoder dictionary;
  for (const std::uint32_t first : {0u, 16000u, 100000u}) {
    for (std::size_t expected : {0u, 5000u}) {
      dictionary.clear(expected);
      std::vector<TextRef> refs;
      std::vector<std::string> texts;
      // All texts are in place before a ref is made from one, so no later push_back can move them.
      for (std::uint32_t k = 0; k < 1000; ++k) texts.push_back("text " + std::to_string(k));
      for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t k = 0; k < 1000; ++k) refs.push_back(TextRef::entry(first + k, texts[k]));
        for (std::uint32_t k = 0; k < 1000; ++k) {
          refs.push_back(TextRef::entry(first + k + 1000, texts[k]));
        }
      }
      std::vector<std::uint32_t> indices;
      std::vector<std::uint64_t> hashes;
      dictionary.append_indices(std::span<const TextRef>(refs), indices, hashes);
      // Each round has 2000 different keys but 1000 texts, and the count must follow the texts.
      ASSERT_EQ(dictionary.size(), 1000u) << "first " << first << ", expected " << expected;
      for (std::size_t i = 0; i < indices.size(); ++i) {
        // Every stretch of 1000 refs walks the texts in the same order. Value 2345 lies in the
        // second pass with key first + 345 and text 345, so it must get index 345, as value 345
        // did.
        ASSERT_EQ(indices[i], i % 1000) << "value " << i << ", first " << first << ", expected " << expected;
      }
    }
  }
}

}  // namespace
}  // namespace gridpack::parquet
