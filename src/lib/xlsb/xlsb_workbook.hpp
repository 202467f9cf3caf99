// A binary workbook (.xlsb): its sheet list and the cell streams of its
// worksheets.
//
// Opening reads the package relationships, the workbook part (sheet list
// and date system), the shared strings and the cell formats; sheets are
// streamed only when asked for. Damaged or hostile input gives an error,
// never a crash, and memory stays bounded by the shared strings and formats.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "xlsb/xlsb_sheet_stream.hpp"

namespace gridpack {

class XlsbWorkbook {
 public:
  // Maps the file at `path` and opens the workbook it holds.
  static Result<XlsbWorkbook> open(const std::string& path);

  // Opens the workbook held in `bytes`, which must outlive the workbook.
  static Result<XlsbWorkbook> open_memory(std::string_view bytes);

  XlsbWorkbook(XlsbWorkbook&&) noexcept;
  XlsbWorkbook& operator=(XlsbWorkbook&&) noexcept;
  ~XlsbWorkbook();

  // Every sheet's name, in the workbook's declaration order.
  const std::vector<std::string>& sheet_names() const;

  // The cell stream of the sheet named exactly `name` (case-sensitive).
  // Fails when no sheet has that name, its part is missing, or it is not a
  // worksheet with a well-formed dimension and sheet data.
  // The stream must not outlive this workbook.
  Result<XlsbSheetStream> open_sheet(std::string_view name) const;

 private:
  struct State;
  explicit XlsbWorkbook(std::unique_ptr<State> state);
  static Result<XlsbWorkbook> open_state(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;  // On the heap so that streams keep valid pointers across moves.
};

}  // namespace gridpack
