// The conversion called as a library: the bytes go to a sink the caller
// makes, and a stop token cancels it, leaving nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "support/child_process.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

using test_support::Book;
using test_support::build_book;
using test_support::read_bytes;
using test_support::RecordingSink;
using test_support::run_child;
using test_support::sheet_xml;
using test_support::TempDir;

// What a memory sink received, kept past the sink itself.
struct Received {
  std::string bytes;
  bool closed = false;
  bool dropped = false;  // Destroyed without a close.
  // Counts factory calls, not writes or closes, so a test can tell that no sink was ever asked for
  // from one that was made and then abandoned.
  int made = 0;
};

// Keeps only a reference to the record, so the Received must outlive the sink; the test can then
// read it after the conversion has destroyed the sink.
class MemorySink final : public parquet::ByteSink {
 public:
  explicit MemorySink(Received& received) : received_(received) {}
  ~MemorySink() override {
    // Tells an abandoned output from a finished one: after a close, destruction leaves `dropped`
    // false.
    if (!received_.closed) received_.dropped = true;
  }
  Status write(std::string_view bytes) override {
    received_.bytes.append(bytes);
    return {};
  }
  Status close() override {
    received_.closed = true;
    return {};
  }

 private:
  Received& received_;
};

// The factory captures the record by reference and ignores both the path and the progress sink it
// is handed. Every sink it makes appends to the same record, so a second one would mix its bytes
// with the first one's; `made` exposes that.
OutputSinkFactory memory_sinks(Received& received) {
  return [&received](const std::string&, ProgressSink&) -> Result<std::unique_ptr<parquet::ByteSink>> {
    ++received.made;
    return std::unique_ptr<parquet::ByteSink>(std::make_unique<MemorySink>(received));
  };
}

// A header row and `rows` data rows of two columns: a number and a text.
std::string workbook_bytes(int rows) {
  std::string xml = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>n</t></is></c>)"
                    R"(<c r="B1" t="inlineStr"><is><t>word</t></is></c></row>)";
  // The header takes sheet row 1, so data rows run from 2 to rows + 1. With rows = 3 they are 2, 3
  // and 4, and row 2 holds 6 and "w2". The texts repeat after 97 rows, while the numbers are all
  // different.
  for (int r = 2; r <= rows + 1; ++r) {
    xml += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 3) +
           "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>w" + std::to_string(r % 97) +
           "</t></is></c></row>";
  }
  Book book;
  // The range counts the header too: 12000 data rows give A1:B12001.
  book.sheets.push_back({"Data", sheet_xml(xml, "A1:B" + std::to_string(rows + 1))});
  return build_book(book);
}

std::string write_workbook(const TempDir& dir, int rows) {
  const std::string path = dir.path("book.xlsx");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a conversion opens it.
  std::ofstream(path, std::ios::binary) << workbook_bytes(rows);
  return path;
}

std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so the names are sorted to compare equal to a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LibraryConversion, AMemorySinkGetsTheBytesTheProgramWrites) {
  TempDir dir;
  const std::string input = write_workbook(dir, 12000);
  const std::string program_output = dir.path("program.parquet");
  // The program's own output is the reference. It gets the same workbook and the same batch size
  // as the library call below, so that neither can account for a difference in the bytes.
  const auto child = run_child({GRIDPACK_EXECUTABLE, "-i", input, "-o", program_output, "--batch-size", "1000"});
  ASSERT_EQ(child.status, 0) << child.stderr_text;

  Received received;
  ConversionConfig config;
  config.input_path = input;
  config.output_path = dir.path("never-written.parquet");
  config.batch_size = 1000;
  config.make_sink = memory_sinks(received);
  RecordingSink sink;
  const Status status = convert_workbook(WorkbookFormat::xlsx, config, sink);
  ASSERT_TRUE(status) << status.error().chain();
  EXPECT_EQ(received.made, 1);
  EXPECT_TRUE(received.closed);
  EXPECT_EQ(received.bytes, read_bytes(program_output));
  // The path was only a name handed to the factory.
  EXPECT_FALSE(std::filesystem::exists(config.output_path));
}

// When the stop is requested, in each case before the conversion is done.
enum class StopAt { before_the_start, when_the_sink_is_made, at_the_first_write };

struct StopCase {
  const char* name;
  StopAt at;
  bool to_a_file;  // The output file sinks, else a memory sink.
};

class LibraryConversionStop : public testing::TestWithParam<StopCase> {};

// Passes the sink through, requesting the stop when the case says.
class StoppingSink final : public parquet::ByteSink {
 public:
  StoppingSink(std::unique_ptr<parquet::ByteSink> inner, std::stop_source& source)
      : inner_(std::move(inner)), source_(source) {}
  Status write(std::string_view bytes) override {
    // Requested before the bytes are passed on, so the stop is already set when the first write
    // returns. Later writes ask again, which has no further effect on a stop source.
    source_.request_stop();
    return inner_->write(bytes);
  }
  Status close() override { return inner_->close(); }

 private:
  // Owned here, so dropping this wrapper also destroys the inner sink, and a memory sink still
  // records that it was dropped.
  std::unique_ptr<parquet::ByteSink> inner_;
  std::stop_source& source_;
};

TEST_P(LibraryConversionStop, EndsInterruptedAndLeavesNothing) {
  const StopCase& c = GetParam();
  TempDir dir;
  // At 500 rows a batch, 30000 data rows make 60 batches, so a stop at the first write comes with
  // output still to be written.
  const std::string input = write_workbook(dir, 30000);
  std::stop_source source;
  Received received;
  const OutputSinkFactory inner = c.to_a_file ? output_file_sinks() : memory_sinks(received);

  ConversionConfig config;
  config.input_path = input;
  config.output_path = dir.path("out.parquet");
  config.batch_size = 500;
  // The token shares its state with `source`, so a request made later, even from inside the sink
  // or its factory, is seen through the config.
  config.stop = source.get_token();
  config.make_sink = [&](const std::string& path, ProgressSink& sink) -> Result<std::unique_ptr<parquet::ByteSink>> {
    // The stop comes before the inner factory runs, yet a sink is still handed back: the
    // conversion has to discard an output it has only just been given.
    if (c.at == StopAt::when_the_sink_is_made) source.request_stop();
    GRIDPACK_ASSIGN_OR_RETURN(std::unique_ptr<parquet::ByteSink> made, inner(path, sink));
    if (c.at != StopAt::at_the_first_write) return made;
    return std::unique_ptr<parquet::ByteSink>(std::make_unique<StoppingSink>(std::move(made), source));
  };
  if (c.at == StopAt::before_the_start) source.request_stop();

  RecordingSink sink;
  const Status status = convert_workbook(WorkbookFormat::xlsx, config, sink);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), ErrorKind::interrupted) << status.error().chain();
  EXPECT_EQ(status.error().deciding().message(), "Interrupted");
  EXPECT_EQ(sink.progress_text().find("Successfully converted"), std::string::npos);
  EXPECT_FALSE(received.closed);
  if (!c.to_a_file) {
    // With no sink made, both sides are false. With one made, it must have been destroyed without
    // a close. A second sink would make the right side false and fail the check once any sink is
    // dropped.
    EXPECT_EQ(received.dropped, received.made == 1);
  }
  // Only the workbook is left: no output, no temporary file.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"book.xlsx"});
}

// Pairs each stop moment with both kinds of sink. The names become part of the test names, so they
// hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryConversionStop,
    testing::Values(StopCase{"BeforeTheStartToMemory", StopAt::before_the_start, false},
                    StopCase{"WhenTheSinkIsMadeToMemory", StopAt::when_the_sink_is_made, false},
                    StopCase{"AtTheFirstWriteToMemory", StopAt::at_the_first_write, false},
                    StopCase{"BeforeTheStartToAFile", StopAt::before_the_start, true},
                    StopCase{"WhenTheSinkIsMadeToAFile", StopAt::when_the_sink_is_made, true},
                    StopCase{"AtTheFirstWriteToAFile", StopAt::at_the_first_write, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack
