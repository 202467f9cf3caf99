// Reference event streams for XML documents, from expat and from our
// tokenizer, in one comparable form: a list of lines "S name", "A name=value",
// "E name" and "T text" (adjacent character data joined), or the single line
// "ERROR" when the document is refused.
#pragma once

#include <expat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_source.hpp"
#include "support/trickle_source.hpp"
#include "xml/xml_tokenizer.hpp"

namespace gridpack::test_support {

using EventLines = std::vector<std::string>;

namespace detail {
struct ExpatState {
  EventLines lines;
  std::string pending_text;
  void flush() {
    if (!pending_text.empty()) lines.push_back("T " + pending_text);
    pending_text.clear();
  }
};
}  // namespace detail

struct ExpatOutcome {
  EventLines lines;                // {"ERROR"} when refused.
  XML_Error error = XML_ERROR_NONE;
  std::size_t error_offset = 0;    // Byte where expat stopped, when refused.
};

// Expat's events, namespace processing off.
inline ExpatOutcome expat_outcome(std::string_view doc) {
  detail::ExpatState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** atts) {
        auto* s = static_cast<detail::ExpatState*>(data);
        s->flush();
        s->lines.push_back(std::string("S ") + name);
        for (int i = 0; atts[i] != nullptr; i += 2) {
          s->lines.push_back(std::string("A ") + atts[i] + "=" + atts[i + 1]);
        }
      },
      [](void* data, const XML_Char* name) {
        auto* s = static_cast<detail::ExpatState*>(data);
        s->flush();
        s->lines.push_back(std::string("E ") + name);
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int len) {
    static_cast<detail::ExpatState*>(data)->pending_text.append(text, static_cast<std::size_t>(len));
  });
  ExpatOutcome outcome;
  if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK) {
    outcome.lines = {"ERROR"};
    outcome.error = XML_GetErrorCode(parser);
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    outcome.error_offset = index < 0 ? 0 : static_cast<std::size_t>(index);
  } else {
    state.flush();
    outcome.lines = std::move(state.lines);
  }
  XML_ParserFree(parser);
  return outcome;
}

inline EventLines expat_events(std::string_view doc) { return expat_outcome(doc).lines; }

// The same events without the character data.
inline EventLines without_text(EventLines lines) {
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("T "); });
  return lines;
}

using test_support::TrickleSource;

// Our tokenizer's events over `doc`, read `step` bytes at a time into a
// buffer of `buffer_size` bytes; with `report_text` false, text reports are
// off throughout.
inline EventLines tokenizer_events(std::string_view doc, std::size_t step = 1 << 20,
                                   std::size_t buffer_size = XmlTokenizer::default_buffer_size,
                                   std::string* error = nullptr, bool report_text = true) {
  XmlTokenizer tokenizer(std::make_unique<TrickleSource>(doc, step), buffer_size);
  tokenizer.report_text(report_text);
  EventLines lines;
  std::string pending_text;
  auto flush = [&] {
    if (!pending_text.empty()) lines.push_back("T " + pending_text);
    pending_text.clear();
  };
  for (;;) {
    Result<XmlEvent> event = tokenizer.next();
    if (!event) {
      if (error != nullptr) *error = event.error().message();
      return {"ERROR"};
    }
    switch (*event) {
      case XmlEvent::start_element:
        flush();
        lines.push_back("S " + std::string(tokenizer.name()));
        for (const XmlAttribute& a : tokenizer.attributes()) {
          lines.push_back("A " + std::string(a.name) + "=" + std::string(a.value));
        }
        break;
      case XmlEvent::end_element:
        flush();
        lines.push_back("E " + std::string(tokenizer.name()));
        break;
      case XmlEvent::text:
        pending_text.append(tokenizer.text());
        break;
      case XmlEvent::end_document:
        flush();
        return lines;
    }
  }
}

}  // namespace gridpack::test_support
