// A SheetConverter with a column-type survey, fed as the conversion
// procedure feeds it: each cell's value to the converter, then the cell to
// the survey when it is a data cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/column_type_survey.hpp"
#include "convert/sheet_converter.hpp"
#include "support/recording_sink.hpp"
#include "support/row_name.hpp"
#include "support/temp_dir.hpp"
#include "workbook/cell_value.hpp"

namespace gridpack {
namespace {

using test_support::RecordingSink;
using test_support::TempDir;

// One step of the input. The order of these in a case is the order in which the converter and the
// survey see them.
struct FedCell {
  std::uint32_t row;
  std::uint32_t col;
  CellValue value;
};

CellValue number(double v) {
  CellValue value;
  value.kind = CellKind::floating;
  value.number = v;
  return value;
}

CellValue text(std::string t) {
  CellValue value;
  value.kind = CellKind::text;
  value.text = std::move(t);
  return value;
}

struct SurveyCase {
  std::string name;
  std::vector<FedCell> cells;  // Row 0 is the header row; columns 0 and 1.
  // The number of data rows from which the types are fixed; the header row does not count. With 2,
  // rows 1 and 2 decide and row 3 is the first that can clash.
  std::uint64_t batch_size;
  // The row of the first cell the fixed types cannot hold, if any.
  std::optional<std::uint32_t> changed_at;
  std::string first_types_line;  // Printed when the pipeline starts.
};

void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }

std::vector<FedCell> header() { return {{0, 0, text("a")}, {0, 1, text("b")}}; }

// The header goes in front because cells are fed in order and row 0 has to be complete before any
// data row.
std::vector<FedCell> with_header(std::vector<FedCell> data) {
  std::vector<FedCell> cells = header();
  cells.insert(cells.end(), data.begin(), data.end());
  return cells;
}

// With a batch of 2, the values 1 and 2 fix column a as int64, so 2.5 in row 3 is a change. Column
// b, empty so far, is fixed as text, so its first number, 7, is a change as well. A text in row 2
// still falls within the batch and simply makes the column text, which can hold the 3 that
// follows.
std::vector<SurveyCase> survey_cases() {
  return {
      {"every cell fits the first batch's types",
       with_header({{1, 0, number(1)}, {1, 1, text("x")}, {2, 0, number(2)}, {3, 0, number(3)}}), 2,
       std::nullopt, "Column types: 1 text, 1 int64"},
      {"a fraction after the first batch",
       with_header({{1, 0, number(1)}, {2, 0, number(2)}, {3, 0, number(2.5)}}), 2, 3,
       "Column types: 1 text, 1 int64"},
      {"a first value after the first batch",
       with_header({{1, 0, number(1)}, {2, 0, number(2)}, {3, 1, number(7)}}), 2, 3,
       "Column types: 1 text, 1 int64"},
      {"a change within the first batch fixes nothing yet",
       with_header({{1, 0, number(1)}, {2, 0, text("n/a")}, {3, 0, number(3)}}), 2, std::nullopt,
       "Column types: 2 text"},
      {"a sheet shorter than a batch is decided whole",
       with_header({{1, 0, number(1)}, {2, 0, number(2.5)}, {2, 1, number(4)}}), 5, std::nullopt,
       "Column types: 1 int64, 1 double"},
  };
}

class SurveyedConverter : public testing::TestWithParam<SurveyCase> {};

TEST_P(SurveyedConverter, FixesTypesFromTheFirstBatchAndTellsTheFirstMisfit) {
  const SurveyCase& c = GetParam();
  TempDir dir;
  ConversionConfig config;
  config.input_path = "in.xlsx";
  config.output_path = dir.path("out.parquet");
  config.batch_size = c.batch_size;
  config.types = ColumnTypes::automatic;
  const SheetExtent extent{0, 0, 10, 1};
  ColumnTypeSurvey survey(0, 2, false);
  RecordingSink sink;
  auto converter = SheetConverter::create(config, extent, sink, nullptr, false, &survey);
  ASSERT_TRUE(converter);
  std::optional<std::uint32_t> changed_at;
  for (const FedCell& cell : c.cells) {
    // The converter goes first: in_data then tells whether this very cell was data, which keeps
    // header cells out of the survey. It also lets the types be fixed from the first batch before
    // the survey judges a cell of the next row.
    ASSERT_TRUE((*converter)->process_cell(cell.row, cell.col, cell.value));
    // False from observe means that the fixed types cannot hold this cell. Feeding stops there, as
    // the rest could not be converted with those types.
    if ((*converter)->in_data() && !survey.observe(cell.row, cell.col, cell.value)) {
      changed_at = cell.row;
      break;
    }
  }
  EXPECT_EQ(changed_at, c.changed_at);
  // Finishing makes sense only for a run that was not broken off. A sheet shorter than a batch
  // needs it, since no further row comes to fill the batch and have its types printed.
  if (!changed_at) {
    EXPECT_TRUE((*converter)->finish());
  }
  // Destroys the converter inside the result, not the result itself, so that its work has ended
  // before the sink's text is read.
  converter->reset();
  const std::string printed = sink.progress_text();
  // The line break at the end pins the whole line, so further types after the expected ones would
  // fail, and the types must follow the header count directly.
  EXPECT_NE(printed.find("Found headers: 2 columns\n" + c.first_types_line + "\n"), std::string::npos)
      << printed;
  if (changed_at) {
    // The survey lives outside the converter and can still be asked after it is gone; the row it
    // recorded must be the one at which feeding stopped.
    EXPECT_EQ(survey.changed_row(), *changed_at);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SurveyedConverter, testing::ValuesIn(survey_cases()),
                         test_support::RowName<SurveyCase>());

// Without a survey the converter prints no types line.
TEST(SurveyedConverter, TextOutputHasNoTypesLine) {
  TempDir dir;
  ConversionConfig config;
  config.input_path = "in.xlsx";
  config.output_path = dir.path("out.parquet");
  RecordingSink sink;
  // The trailing arguments are left at their defaults, so no survey is passed, and the type
  // setting in the config stays untouched.
  auto converter = SheetConverter::create(config, SheetExtent{0, 0, 1, 0}, sink);
  ASSERT_TRUE(converter);
  ASSERT_TRUE((*converter)->process_cell(0, 0, std::string_view("a")));
  ASSERT_TRUE((*converter)->process_cell(1, 0, std::string_view("1")));
  ASSERT_TRUE((*converter)->finish());
  // As above, the converter is gone before the output is searched, so a line printed late would be
  // caught too.
  converter->reset();
  EXPECT_EQ(sink.progress_text().find("Column types"), std::string::npos);
}

}  // namespace
}  // namespace gridpack
