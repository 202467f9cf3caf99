// A failed conversion drops its converter while the writer thread runs; the
// writer then sees its channel close exactly as after a normal finish. The
// abandon flag is what keeps it from closing the file into a valid Parquet
// file short of rows, which would outlive the failure.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include "convert/batch_writer_thread.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

RecordBatch one_row_batch(const SchemaPtr& schema) {
  Utf8ColumnBuilder builder;
  builder.append("a");
  std::vector<Utf8Column> columns;
  columns.push_back(builder.finish().value());
  return RecordBatch::make(schema, std::move(columns)).value();
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AbandonedWriter, LeavesNoFooterWhenTheConversionWasAbandoned) {
  for (const bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned" : "finished");
    test_support::TempDir dir;
    const std::string path = dir.path("out.parquet");
    const SchemaPtr schema = make_utf8_schema({"v"});
    auto [tx, rx] = make_channel<SequencedBatch>(4);
    ASSERT_TRUE(tx.send(SequencedBatch{0, one_row_batch(schema)}));
    tx.close();
    WriterControl control;
    control.abandoned = abandoned;

    test_support::RecordingSink sink;
    const parquet::WriterSettings settings = parquet::build_writer_settings(10);
    ColumnStoragePool column_pool;
    EncodedRowGroupPool row_group_pool;
    const OutputSinkFactory make_sink = output_file_sinks();
    const Status status = run_batch_writer(
        BatchWriterContext{std::move(rx), path,           schema,          settings,
                           sink,          control,        column_pool,     row_group_pool,
                           make_sink,     std::stop_token()});
    const std::string out = sink.progress_text();

    const std::string bytes = file_text(path);
    if (abandoned) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message(), "Conversion abandoned");
      EXPECT_FALSE(bytes.ends_with("PAR1"));
      EXPECT_EQ(out.find("Writer thread: finished."), std::string::npos);
    } else {
      ASSERT_TRUE(status) << status.error().message();
      EXPECT_TRUE(bytes.starts_with("PAR1") && bytes.ends_with("PAR1"));
    }
  }
}

}  // namespace
}  // namespace gridpack
