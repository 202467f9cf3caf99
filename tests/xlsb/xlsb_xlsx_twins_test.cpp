// The same workbook written as .xlsb and as .xlsx by SheetJS must deliver
// the same cells, with the same texts, through the two readers; a shared
// cell's index must name the entry whose text it views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/cell_text.hpp"
#include "xlsb/xlsb_workbook.hpp"
#include "xlsx/xlsx_workbook.hpp"

namespace gridpack {
namespace {

std::string fixture(const std::string& name) {
  return std::string(GRIDPACK_SOURCE_DIR) + "/tests/xlsb/fixtures/" + name;
}

// "row,col text" for every cell of the sheet, then "end" or the error.
template <typename Workbook>
std::vector<std::string> cell_texts(const Workbook& book, const std::string& sheet) {
  std::vector<std::string> out;
  auto stream = book.open_sheet(sheet);
  if (!stream) return {"open failed: " + stream.error().chain()};
  StreamedCell cell;
  while (true) {
    auto more = stream->next(cell);
    if (!more) {
      out.push_back("error: " + more.error().chain());
      return out;
    }
    if (!*more) break;
    std::string text = cell_to_text(cell.value);
    if (cell.value.kind == CellKind::shared_text) {
      // The conversion takes a shared cell's text from the table by index.
      const SharedStringTable& strings = book.shared_strings();
      text = cell.value.shared_index < strings.size() ? std::string(strings[cell.value.shared_index])
                                                      : "<index past the table>";
      EXPECT_EQ(text, cell.value.shared) << cell.row << "," << cell.col;
    }
    out.push_back(std::to_string(cell.row) + "," + std::to_string(cell.col) + " " + text);
  }
  out.push_back("end");
  return out;
}

class TwinsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TwinsTest, DeliverTheSameCellTexts) {
  const std::string name = GetParam();
  auto binary = xlsb::XlsbWorkbook::open(fixture(name + ".xlsb"));
  auto xml = xlsx::XlsxWorkbook::open(fixture(name + ".xlsx"));
  ASSERT_TRUE(binary.has_value()) << binary.error().chain();
  ASSERT_TRUE(xml.has_value()) << xml.error().chain();
  ASSERT_EQ(binary->sheet_names(), xml->sheet_names());
  for (const std::string& sheet : binary->sheet_names()) {
    auto binary_stream = binary->open_sheet(sheet);
    auto xml_stream = xml->open_sheet(sheet);
    ASSERT_TRUE(binary_stream.has_value() && xml_stream.has_value()) << sheet;
    const auto xml_extent = xml_stream->extent();
    ASSERT_TRUE(xml_extent) << sheet;
    EXPECT_EQ(binary_stream->extent(), *xml_extent) << sheet;
    EXPECT_EQ(cell_texts(*binary, sheet), cell_texts(*xml, sheet)) << sheet;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TwinsTest, ::testing::Values("mixed_shared", "mixed_inline"));

}  // namespace
}  // namespace gridpack
