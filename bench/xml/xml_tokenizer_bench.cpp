// Tokenizing speed over an in-memory worksheet part, beside expat's.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <memory>

#include "core/byte_source.hpp"
#include "xml/sheet_xml.hpp"
#include "xml/xml_tokenizer.hpp"

namespace {

// Built on the first call and shared by both benchmarks, which call it before their loops so that
// generation is not timed.
const std::string& sheet() {
  static const std::string xml = gridpack::bench::generate_sheet_xml(100000);
  return xml;
}

void BM_XmlTokenizer(benchmark::State& state) {
  const std::string& xml = sheet();
  std::size_t events = 0;
  for (auto _ : state) {
    // A tokenizer consumes its source, so each iteration builds both anew, and their setup is part
    // of the time.
    gridpack::XmlTokenizer tokenizer(std::make_unique<gridpack::MemoryByteSource>(xml));
    for (;;) {
      auto event = tokenizer.next();
      if (!event) {
        state.SkipWithError("tokenizer failed");
        return;
      }
      // The end marker stops the loop and is not counted as an event.
      if (*event == gridpack::XmlEvent::end_document) break;
      ++events;
      benchmark::DoNotOptimize(tokenizer.name().data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["events"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XmlTokenizer)->Unit(benchmark::kMillisecond);

void BM_Expat(benchmark::State& state) {
  const std::string& xml = sheet();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The handlers do nothing, but setting them makes expat deliver elements and text, which keeps
    // the work comparable.
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    // Passes the whole document in one call, with 1 marking it as final. The length is an int, so
    // the sheet must stay below 2 GiB.
    if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_OK) {
      state.SkipWithError("expat failed");
    }
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
