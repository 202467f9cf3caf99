#include "convert/batch_writer_thread.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "convert/parquet_dump.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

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

// Sends the batches in the given order, closes the channel, runs the writer.
WriterRun run_writer(const std::string& path, std::vector<std::pair<std::uint64_t, std::vector<std::string>>> arrivals,
                     std::uint64_t batches_sent = WriterControl::kUnknown,
                     std::optional<Error> worker_error = std::nullopt) {
  auto [tx, rx] = make_channel<SequencedBatch>(64);
  for (auto& [sequence, texts] : arrivals) EXPECT_TRUE(tx.send(SequencedBatch{sequence, batch_of(texts)}));
  tx.close();
  WriterRun run;
  test_support::RecordingSink sink;
  WriterControl control;
  control.batches_sent = batches_sent;
  control.worker_error = std::move(worker_error);
  run.status = run_batch_writer(std::move(rx), path, kSchema, 5000, sink, &control);
  run.stderr_text = sink.warning_text();
  run.stdout_text = sink.progress_text();
  return run;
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

TEST(BatchWriter, AMissingBatchClosesTheFileButFails) {
  TempDir dir;
  const auto run = run_writer(dir.path("o.parquet"), {{0, {"a"}}, {2, {"c"}}});
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().message(), "Missing record batch 1");
  EXPECT_EQ(run.stdout_text, "Writer: wrote batch 0 (1 rows). Total written: 1\n");
  EXPECT_EQ(run.stderr_text, "Warning: Writer finished with buffered batches remaining!\n");
  // The file is complete with the rows before the gap.
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")), R"({"columns":["v"],"rows":[["a"]]})");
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
  EXPECT_EQ(dump_parquet(dir.path("o.parquet")), R"({"columns":["v"],"rows":[["a"],["b"]]})");

  // Every batch sent arrived: a success.
  EXPECT_TRUE(run_writer(dir.path("p.parquet"), {{0, {"a"}}, {1, {"b"}}}, 2).status);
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
