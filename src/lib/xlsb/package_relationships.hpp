// The relationships of a part of an Open Packaging container: which parts a
// part refers to, by id and relationship type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gridpack::xlsb {

struct PackageRelationship {
  std::string id;
  std::string type;    // The relationship type URI.
  std::string target;  // The target part's name, resolved, without a leading "/".
};

// The name of the relationships part that belongs to `part`:
// "xl/workbook.bin" gives "xl/_rels/workbook.bin.rels", "" gives "_rels/.rels".
std::string relationships_part_name(std::string_view part);

// `target` resolved against the folder of `source_part`; a target starting
// with "/" is taken from the package root. "." and ".." segments are folded.
std::string resolve_part_name(std::string_view source_part, std::string_view target);

// Parses a relationships part (XML). Relationships to external resources are
// left out. Malformed XML is an error.
Result<std::vector<PackageRelationship>> parse_relationships(std::string_view xml,
                                                             std::string_view source_part);

// True when the relationship type's last path segment equals `name`, which
// covers both the transitional and the strict namespaces.
bool relationship_type_is(std::string_view type, std::string_view name);

}  // namespace gridpack::xlsb
