/*
 * Reads a relationships part with expat and works out the part names it leads to.
 * parse_relationships() feeds the XML to the parser, which calls on_start() for each opening tag;
 * that handler appends to the result vector through the ParseState set as user data. Targets are
 * resolved against the folder of the source part as they are collected, so callers get names
 * counted from the package root, without a leading slash.
 */
#include "xlsb/package_relationships.hpp"

#include <expat.h>

#include <climits>
#include <cstring>

namespace gridpack::xlsb {
namespace {

struct ParseState {
  std::string_view source_part;
  std::vector<PackageRelationship>* out = nullptr;
};

// Local name of a namespace-qualified expat name ("uri|local").
std::string_view local_name(const XML_Char* name) {
  std::string_view full(name);
  const std::size_t bar = full.rfind('|');
  return bar == std::string_view::npos ? full : full.substr(bar + 1);
}

void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(user);
  if (local_name(name) != "Relationship") return;
  PackageRelationship rel;
  std::string_view target;
  bool external = false;
  // Expat passes names and values alternately in one array that ends with a null name, hence the
  // step of two.
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    const std::string_view key = local_name(a[0]);
    if (key == "Id") rel.id = a[1];
    else if (key == "Type") rel.type = a[1];
    else if (key == "Target") target = a[1];
    else if (key == "TargetMode") external = std::strcmp(a[1], "External") == 0;
  }
  // An external target is not a part name, so it is dropped before it could be resolved as one.
  if (external) return;
  rel.target = resolve_part_name(state->source_part, target);
  state->out->push_back(std::move(rel));
}

}  // namespace

// The relationships of "xl/workbook.bin" are in "xl/_rels/workbook.bin.rels"; an empty `part`,
// meaning the package itself, gives "_rels/.rels".
std::string relationships_part_name(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : part.substr(0, slash + 1);
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  std::string name(folder);
  name += "_rels/";
  name += file;
  name += ".rels";
  return name;
}

// From "xl/worksheets/sheet1.bin", the target "../media/a.png" starts with segments xl and
// worksheets, drops the second and gives "xl/media/a.png".
std::string resolve_part_name(std::string_view source_part, std::string_view target) {
  std::vector<std::string_view> segments;
  auto push_path = [&segments](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view segment = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        // A ".." at the root has nothing to remove and is ignored, so the result cannot climb
        // above the package.
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(segment);
    }
  };
  // A target with a leading slash counts from the package root, so the source folder is left out.
  if (target.empty() || target.front() != '/') {
    const std::size_t slash = source_part.rfind('/');
    if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
  }
  push_path(target);
  std::string name;
  for (const std::string_view segment : segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}

Result<std::vector<PackageRelationship>> parse_relationships(std::string_view xml,
                                                             std::string_view source_part) {
  std::vector<PackageRelationship> relationships;
  ParseState state{source_part, &relationships};
  XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
  if (parser == nullptr) return fail("Out of memory for the XML parser");
  XML_SetUserData(parser, &state);
  XML_SetStartElementHandler(parser, on_start);
  // Parsed in slices so that a part larger than INT_MAX cannot overflow the length.
  bool ok = true;
  std::size_t offset = 0;
  constexpr std::size_t kSlice = 1 << 20;
  // The body runs at least once, so empty input still reaches expat as a final call and fails as
  // malformed. A part of 2.5 MiB goes in as slices of 1, 1 and 0.5 MiB, with only the last marked
  // final.
  do {
    const std::size_t len = std::min(kSlice, xml.size() - offset);
    const bool last = offset + len == xml.size();
    ok = XML_Parse(parser, xml.data() + offset, static_cast<int>(len), last ? 1 : 0) == XML_STATUS_OK;
    offset += len;
  } while (ok && offset < xml.size());
  std::string message;
  // The error code belongs to the parser, so the message has to be built before the parser is
  // freed.
  if (!ok) {
    message = "Malformed relationships part: ";
    message += XML_ErrorString(XML_GetErrorCode(parser));
  }
  XML_ParserFree(parser);
  if (!ok) return fail(std::move(message));
  return relationships;
}

// Only the text after the last slash counts, so the transitional and strict namespaces both match:
// a type ending in "/worksheet" is "worksheet" whatever comes before. A type without a slash is
// compared whole.
bool relationship_type_is(std::string_view type, std::string_view name) {
  const std::size_t slash = type.rfind('/');
  return type.substr(slash == std::string_view::npos ? 0 : slash + 1) == name;
}

}  // namespace gridpack::xlsb
