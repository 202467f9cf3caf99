#include "package/open_document.hpp"

#include <algorithm>
#include <string_view>

namespace gridpack {
namespace {

constexpr std::string_view kMediaTypePrefix = "application/vnd.oasis.opendocument.";
// A media type is a short line; anything longer is not one.
constexpr std::uint64_t kMaxMediaType = 256;

}  // namespace

std::optional<OpenDocumentKind> open_document_kind(const ZipArchive& archive) {
  if (archive.find("mimetype") != nullptr) {
    if (Result<std::string> media_type = archive.read_part("mimetype", kMaxMediaType)) {
      // Written without a line end, though some writers add one.
      media_type->resize(std::min(media_type->size(), media_type->find_first_of(" \t\r\n")));
      if (media_type->starts_with(kMediaTypePrefix)) {
        const std::string_view kind = std::string_view(*media_type).substr(kMediaTypePrefix.size());
        // "spreadsheet" and "spreadsheet-template".
        return OpenDocumentKind{*media_type, kind.starts_with("spreadsheet")};
      }
    }
  }
  if (archive.find("content.xml") != nullptr && archive.find("META-INF/manifest.xml") != nullptr) {
    return OpenDocumentKind{"", true};
  }
  return std::nullopt;
}

}  // namespace gridpack
