#include "convert/batch_writer_thread.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "parquet/row_group_encoder.hpp"
#include "parquet/writer_settings.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

using test_support::dump_parquet;
using test_support::TempDir;

const SchemaPtr kSchema = make_utf8_schema({"v"});

// A one-column batch whose rows hold the given texts.
RecordBatch batch_of(const std::vector<std::string>& texts) {
  Utf8ColumnBuilder builder;
  for (const auto& t : texts) builder.append(t);
  std::vector<Utf8Column> columns;
  columns.push_back(builder.finish().value());
  return RecordBatch::make(kSchema, std::move(columns)).value();
}

struct WriterRun {
  Status status;
  std::string stdout_text;
  std::string stderr_text;
};

// How the batches travel to the writer: as rows, or as row groups encoded
// the way the batch workers encode them.
enum class Sent { kRows, kEncoded };

// Sends the batches in the given order, closes the channel, runs the writer,
// which is told that `batches_sent` batches were sent: with the default of
// none, only a gap among the arrivals tells it that a batch is missing.
WriterRun run_writer(const std::string& path,
                     std::vector<std::pair<std::uint64_t, std::vector<std::string>>> arrivals,
                     std::uint64_t batches_sent = 0, std::optional<Error> worker_error = std::nullopt,
                     Sent sent = Sent::kRows, std::uint64_t batch_size = 5000) {
  auto [tx, rx] = make_channel<SequencedBatch>(64);
  auto encoder = parquet::RowGroupEncoder::create(kSchema, parquet::build_writer_settings(batch_size));
  EXPECT_TRUE(encoder.has_value());
  for (auto& [sequence, texts] : arrivals) {
    if (sent == Sent::kRows) {
      EXPECT_TRUE(tx.send(SequencedBatch{sequence, batch_of(texts)}));
      continue;
    }
    parquet::EncodedRowGroup group;
    EXPECT_TRUE(encoder->encode(batch_of(texts), group).has_value());
    EXPECT_TRUE(tx.send(SequencedBatch{sequence, std::move(group)}));
  }
  tx.close();
  WriterRun run;
  test_support::RecordingSink sink;
  WriterControl control;
  control.batches_sent = batches_sent;
  control.worker_error = std::move(worker_error);
  const parquet::WriterSettings settings = parquet::build_writer_settings(batch_size);
  ColumnStoragePool column_pool;
  EncodedRowGroupPool row_group_pool;
  const OutputSinkFactory make_sink = output_file_sinks();
  run.status = run_batch_writer(
      BatchWriterContext{std::move(rx), path,           kSchema,         settings,
                         sink,          control,        column_pool,     row_group_pool,
                         make_sink,     std::stop_token()});
  run.stderr_text = sink.warning_text();
  run.stdout_text = sink.progress_text();
  return run;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BatchWriter, InOrderArrivals) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a", "b"}}, {1, {"c", "d"}}, {2, {"e"}}});
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.stdout_text,
            "Writer: wrote batch 0 (2 rows). Total written: 2\n"
            "Writer: wrote batch 1 (2 rows). Total written: 4\n"
            "Writer: wrote batch 2 (1 rows). Total written: 5\n"
            "Writer thread: finished.\n");
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")),
            R"({"columns":["v"],"rows":[["a"],["b"],["c"],["d"],["e"]]})");
}

TEST(BatchWriter, EarlyArrivalsWaitForTheirTurn) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {{1, {"c", "d"}}, {2, {"e", "f"}}, {0, {"a", "b"}}});
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.stdout_text,
            "Writer: wrote batch 0 (2 rows). Total written: 2\n"
            "Writer: wrote buffered batch 1 (2 rows). Total written: 4\n"
            "Writer: wrote buffered batch 2 (2 rows). Total written: 6\n"
            "Writer thread: finished.\n");
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")),
            R"({"columns":["v"],"rows":[["a"],["b"],["c"],["d"],["e"],["f"]]})");
}

// A file short of rows must not pass for a complete one: it never reaches
// the output path.
TEST(BatchWriter, AMissingBatchFailsAndLeavesNoFooter) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a"}}, {2, {"c"}}});
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().message(), "Missing record batch 1");
  EXPECT_EQ(run.stdout_text, "Writer: wrote batch 0 (1 rows). Total written: 1\n");
  EXPECT_EQ(run.stderr_text, "Warning: Writer finished with buffered batches remaining!\n");
  EXPECT_FALSE(file_bytes(dir.path("o.parquet")).ends_with("PAR1"));
  EXPECT_FALSE(std::filesystem::exists(dir.path("o.parquet")));
}

TEST(BatchWriter, ALastBatchThatNeverCameFailsTheConversion) {
  TempDir dir;
  // Three batches were sent; the last one never arrived, so nothing waits.
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a"}}, {1, {"b"}}}, 3);
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().message(), "Missing record batch 2");
  EXPECT_EQ(run.stdout_text,
            "Writer: wrote batch 0 (1 rows). Total written: 1\n"
            "Writer: wrote batch 1 (1 rows). Total written: 2\n");
  EXPECT_EQ(run.stderr_text, "");
  EXPECT_FALSE(file_bytes(dir.path("o.parquet")).ends_with("PAR1"));
  EXPECT_FALSE(std::filesystem::exists(dir.path("o.parquet")));

  // Every batch sent arrived: a success.
  EXPECT_TRUE(run_writer(dir.path("p.parquet"), {{0, {"a"}}, {1, {"b"}}}, 2).status);
}

// Batches the workers encoded are appended as they are: the file, the
// progress lines and the handling of early arrivals are those of batches
// sent as rows.
TEST(BatchWriter, EncodedBatchesGiveTheFileOfBatchesSentAsRows) {
  TempDir dir;
  const std::vector<std::pair<std::uint64_t, std::vector<std::string>>> arrivals = {
      {1, {"c", "d"}}, {3, {"g"}}, {0, {"a", "b"}}, {2, {"e", "f"}}};
  const auto rows = run_writer(dir.path("rows.parquet"), arrivals, 4, std::nullopt, Sent::kRows, 2);
  const auto encoded = run_writer(dir.path("encoded.parquet"), arrivals, 4, std::nullopt, Sent::kEncoded, 2);
  ASSERT_TRUE(rows.status);
  ASSERT_TRUE(encoded.status) << encoded.status.error().chain();
  EXPECT_EQ(encoded.stdout_text,
            "Writer: wrote batch 0 (2 rows). Total written: 2\n"
            "Writer: wrote buffered batch 1 (2 rows). Total written: 4\n"
            "Writer: wrote batch 2 (2 rows). Total written: 6\n"
            "Writer: wrote buffered batch 3 (1 rows). Total written: 7\n"
            "Writer thread: finished.\n");
  EXPECT_EQ(encoded.stdout_text, rows.stdout_text);
  EXPECT_TRUE(file_bytes(dir.path("encoded.parquet")) == file_bytes(dir.path("rows.parquet")));
  EXPECT_EQ(dump_parquet(dir.path("encoded.parquet")),
            R"({"columns":["v"],"rows":[["a"],["b"],["c"],["d"],["e"],["f"],["g"]]})");

  // A missing encoded batch fails the same way.
  const auto gap = run_writer(dir.path("gap.parquet"), {{0, {"a", "b"}}, {2, {"e"}}}, 3, std::nullopt,
                              Sent::kEncoded, 2);
  ASSERT_FALSE(gap.status);
  EXPECT_EQ(gap.status.error().message(), "Missing record batch 1");
  EXPECT_FALSE(file_bytes(dir.path("gap.parquet")).ends_with("PAR1"));
}

TEST(BatchWriter, TheWorkersErrorIsTheCauseOfAMissingBatch) {
  TempDir dir;
  const Error worker_error("Failed to create record batch", Error("Text column too large for 32-bit offsets"));
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a"}}}, 2, worker_error);
  ASSERT_FALSE(run.status);
  // The user still reads only the missing batch; the worker's error is kept
  // underneath it.
  EXPECT_EQ(run.status.error().message(), "Missing record batch 1");
  EXPECT_EQ(run.status.error().chain(),
            "Missing record batch 1: Failed to create record batch: Text column too large for 32-bit offsets");

  // A worker error without a missing batch changes nothing.
  const auto complete = run_writer(dir.path("p.parquet"), {{0, {"a"}}}, 1, worker_error);
  EXPECT_TRUE(complete.status);
}

TEST(BatchWriter, ARepeatedNumberIsNeverWrittenTwice) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a"}}, {0, {"again"}}, {1, {"b"}}});
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.stderr_text, "Warning: Writer finished with buffered batches remaining!\n");
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")), R"({"columns":["v"],"rows":[["a"],["b"]]})");
}

TEST(BatchWriter, NoBatchGivesAValidEmptyFile) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {});
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.stdout_text, "Writer thread: finished.\n");
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")), R"({"columns":["v"],"rows":[]})");
}

TEST(BatchWriter, OutputFileErrors) {
  TempDir dir;
  const auto missing_folder = run_writer(dir.path("nowhere/o.parquet"), {{0, {"a"}}});
  ASSERT_FALSE(missing_folder.status);
  EXPECT_EQ(missing_folder.status.error().message(), "Failed to create output file");
  EXPECT_EQ(missing_folder.status.error().kind(), ErrorKind::output);
  EXPECT_NE(missing_folder.status.error().cause(), nullptr);
  EXPECT_EQ(missing_folder.stdout_text, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path("nowhere")));

  // An existing file is replaced, not appended to.
  const std::string path = dir.path("old.parquet");
  std::ofstream(path) << std::string(100000, 'x');
  ASSERT_TRUE(run_writer(path, {{0, {"new"}}}).status);
  EXPECT_LT(std::filesystem::file_size(path), 100000u);
  EXPECT_EQ(dump_parquet(path), R"({"columns":["v"],"rows":[["new"]]})");
}

}  // namespace
}  // namespace gridpack
