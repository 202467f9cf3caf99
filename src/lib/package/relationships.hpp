// The package structure of a workbook (.xlsx or .xlsb, both Open Packaging
// containers): relationship parts and the part names they lead to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "zip/zip_archive.hpp"

namespace gridpack {

struct Relationship {
  std::string id;
  std::string type;    // The full type URI.
  std::string target;  // The part name it resolves to, without a leading '/'.
  bool external = false;
};

// Whether `type` is the relationship type `kind` ("officeDocument",
// "worksheet", ...) in either the transitional or the strict namespace.
bool is_relationship_type(std::string_view type, std::string_view kind);

// The name of the relationships part of `part_name` ("xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels"; "" gives the package's "_rels/.rels").
std::string relationships_part_name(std::string_view part_name);

// The part name that `target` designates from `source_part`: absolute
// targets start at the package root, relative ones at the source's folder,
// with "." and ".." resolved.
std::string resolve_target(std::string_view source_part, std::string_view target);

// The relationships of `source_part` ("" for the package), targets resolved.
// A missing relationships part is an error.
Result<std::vector<Relationship>> read_relationships(const ZipArchive& archive, std::string_view source_part);

// Reads a small XML part whole, with a size bound against damaged archives.
Result<std::string> read_small_part(const ZipArchive& archive, std::string_view part_name);

}  // namespace gridpack
