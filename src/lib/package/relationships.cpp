/*
 * Follows the links between a package's parts. read_relationships derives the name of the source's
 * relationships part, loads it whole through read_small_part, and walks its XML events, turning
 * each entry into a Relationship whose internal target is already a part name. The first malformed
 * entry fails the entire call, so callers never get a partial list.
 */
#include "package/relationships.hpp"

#include <fmt/format.h>

#include "xml/xml_tokenizer.hpp"

namespace gridpack {
namespace {

constexpr std::uint64_t kMaxSmallPart = 256ull * 1024 * 1024;

constexpr std::string_view kTransitionalPrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kStrictPrefix = "http://purl.oclc.org/ooxml/officeDocument/relationships/";

}  // namespace

bool is_relationship_type(std::string_view type, std::string_view kind) {
  for (const std::string_view prefix : {kTransitionalPrefix, kStrictPrefix}) {
    // The size test makes prefix and kind meet exactly; without it, a type with extra text between
    // the two would match at both ends.
    if (type.size() == prefix.size() + kind.size() && type.starts_with(prefix) && type.ends_with(kind)) {
      return true;
    }
  }
  return false;
}

std::string relationships_part_name(std::string_view part_name) {
  const std::size_t slash = part_name.rfind('/');
  if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part_name);
  return fmt::format("{}/_rels/{}.rels", part_name.substr(0, slash), part_name.substr(slash + 1));
}

// Keeps a stack of segments that ".." pops. From "xl/worksheets/sheet1.xml",
// "../tables/table1.xml" pushes "xl" and "worksheets", pops the latter and gives
// "xl/tables/table1.xml".
std::string resolve_target(std::string_view source_part, std::string_view target) {
  std::vector<std::string_view> segments;
  auto push_path = [&](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find_first_of("/\\");
      const std::string_view segment = path.substr(0, slash);
      if (segment == "..") {
        // A ".." with nothing left to pop is dropped, so the result cannot climb above the package
        // root.
        if (!segments.empty()) segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  };
  // An absolute target skips the source's folder; its leading separator yields an empty segment,
  // which push_path ignores.
  if (!target.starts_with('/') && !target.starts_with('\\')) {
    const std::size_t slash = source_part.rfind('/');
    if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
  }
  push_path(target);
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty()) out.push_back('/');
    out.append(segment);
  }
  return out;
}

Result<std::string> read_small_part(const ZipArchive& archive, std::string_view part_name) {
  return with_context(archive.read_part(part_name, kMaxSmallPart),
                      fmt::format("cannot read part {}", part_name));
}

Result<std::vector<Relationship>> read_relationships(const ZipArchive& archive,
                                                     std::string_view source_part) {
  const std::string rels_name = relationships_part_name(source_part);
  if (archive.find(rels_name) == nullptr) {
    return fail(fmt::format("missing relationships part {}", rels_name));
  }
  GRIDPACK_ASSIGN_OR_RETURN(const std::string xml, read_small_part(archive, rels_name));
  XmlTokenizer tokenizer(std::make_unique<MemoryByteSource>(xml));
  std::vector<Relationship> relationships;
  for (;;) {
    Result<XmlEvent> event = tokenizer.next();
    if (!event) return fail(fmt::format("malformed relationships part {}", rels_name), event.error());
    if (*event == XmlEvent::end_document) break;
    if (*event != XmlEvent::start_element) continue;
    if (tokenizer.depth() == 1 && tokenizer.local_name() != "Relationships") {
      return fail(fmt::format("{} is not a relationships part", rels_name));
    }
    // Only direct children of the root count; other elements and deeper ones are passed over
    // without error.
    if (tokenizer.depth() != 2 || tokenizer.local_name() != "Relationship") continue;
    Relationship rel;
    const std::string_view* id = tokenizer.attribute("Id");
    const std::string_view* type = tokenizer.attribute("Type");
    const std::string_view* target = tokenizer.attribute("Target");
    const std::string_view* mode = tokenizer.attribute("TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) {
      return fail(fmt::format("relationship without Id, Type or Target in {}", rels_name));
    }
    rel.id = *id;
    rel.type = *type;
    // Without a TargetMode the target is internal.
    rel.external = mode != nullptr && *mode == "External";
    // An external target is kept as written, since resolve_target would put the source's folder
    // before it and collapse a "//" inside it.
    rel.target = rel.external ? std::string(*target) : resolve_target(source_part, *target);
    relationships.push_back(std::move(rel));
  }
  return relationships;
}

}  // namespace gridpack
