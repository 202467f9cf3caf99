// libFuzzer target for the XML tokenizer, differential against expat: for
// every input both must give the same elements, attributes and character
// data, or both must refuse it. The tokenizer is run twice, reading the
// whole input at once and a few bytes at a time through a small buffer, so
// that tokens straddle refills.
//
// Deliberate differences are let through: the tokenizer refuses DOCTYPEs,
// encodings other than UTF-8, UTF-16 input and inputs past its depth and
// size bounds, which expat reads; and it judges non-ASCII name characters by
// the current XML name rules, where expat uses older tables.
//
// Build: clang++ -std=c++2b -fsanitize=fuzzer,address,undefined -Isrc/lib -Itests
//        fuzz/xml_tokenizer_fuzzer.cpp src/lib/xml/xml_tokenizer.cpp -lexpat -lfmt
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xml/expat_oracle.hpp"

namespace {

bool deliberate_refusal(const std::string& message) {
  for (const char* known :
       {"DOCTYPE", "encoding", "UTF-16", "nested too deeply", "size limit", "names too long"}) {
    if (message.find(known) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gridpack::test_support;
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  std::string error;
  const EventLines ours = tokenizer_events(doc, 1 << 20, gridpack::XmlTokenizer::default_buffer_size, &error);
  const EventLines trickled = tokenizer_events(doc, 3, 16);
  if (ours != trickled) std::abort();  // Refills must never change the outcome.

  const ExpatOutcome expat = expat_outcome(doc);
  if (ours == expat.lines) return 0;
  const bool we_refused = ours == EventLines{"ERROR"};
  const bool expat_refused = expat.lines == EventLines{"ERROR"};
  if (we_refused && !expat_refused && deliberate_refusal(error)) return 0;
  if (we_refused != expat_refused) {
    // Name character tables differ only outside ASCII.
    const std::size_t at = expat_refused ? expat.error_offset : 0;
    const bool non_ascii_at_error = at < doc.size() && static_cast<unsigned char>(doc[at]) >= 0x80;
    if (expat_refused && expat.error == XML_ERROR_INVALID_TOKEN && non_ascii_at_error) return 0;
    if (we_refused && error.find("name") != std::string::npos) {
      for (const char c : doc) {
        if (static_cast<unsigned char>(c) >= 0x80) return 0;
      }
    }
  }
  std::abort();
}
