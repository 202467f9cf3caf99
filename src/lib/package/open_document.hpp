// Recognises an OpenDocument package (the container of .ods spreadsheets,
// among others): a zip archive like a workbook's, but laid out without the
// Open Packaging relationships, so that a reader can say what the file is
// rather than only what it lacks.
#pragma once

#include <optional>
#include <string>

#include "zip/zip_archive.hpp"

namespace gridpack {

// What an OpenDocument package is.
struct OpenDocumentKind {
  // The media type its mimetype part names ("application/vnd.oasis.
  // opendocument.spreadsheet"); empty when it has no readable one.
  std::string media_type;
  // A spreadsheet (or its template), or a package whose kind is not named.
  bool spreadsheet = false;
};

// The kind of OpenDocument package `archive` is: one whose mimetype part
// names an OpenDocument media type, or, lacking that, one with both a
// content.xml and a META-INF/manifest.xml part. nullopt for any other
// archive.
std::optional<OpenDocumentKind> open_document_kind(const ZipArchive& archive);

}  // namespace gridpack
