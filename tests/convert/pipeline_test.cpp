// The converter's pipeline with a set number of busy slots: the bound on
// chunks alive, and the end of a run whose worker or writer fails. This
// executable links a text column limit of 64 KiB (small_text_column_limit.cpp),
// so that a worker's batch can be refused without gigabytes of text.
#include "convert/pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "columnar/schema.hpp"
#include "convert/converter_run.hpp"
#include "convert/sheet_converter.hpp"
#include "parquet/writer_settings.hpp"
#include "support/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace gridpack {
namespace {

using test_support::Cell;
using test_support::config_for;
using test_support::TempDir;

// A run that has not ended by then is taken for a deadlock.
constexpr auto kDeadline = std::chrono::seconds(60);

// Runs `body` on a thread of its own and returns its result. When it has
// not returned by the deadline, the pipeline is stuck: the whole test
// executable ends with a failure, since a stuck thread cannot be joined.
template <typename Body>
auto within_deadline(const std::string& what, Body body) {
  auto done = std::async(std::launch::async, std::move(body));
  if (done.wait_for(kDeadline) == std::future_status::timeout) {
    std::fprintf(stderr, "%s did not end within %lld s: the pipeline is stuck\n", what.c_str(),
                 static_cast<long long>(kDeadline.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  return done.get();
}

// The header cell and one cell in each of `rows` data rows, one column.
std::vector<Cell> one_column(std::uint32_t rows) {
  std::vector<Cell> cells = {{0, 0, "h"}};
  for (std::uint32_t row = 1; row <= rows; ++row) cells.push_back({row, 0, "v" + std::to_string(row)});
  return cells;
}

ConversionConfig config_with_slots(const std::string& output, std::size_t busy_slots, std::uint64_t batch_size) {
  ConversionConfig config = config_for(output, batch_size);
  config.busy_slots = busy_slots;
  return config;
}

// A sink that holds the writer at its first batch until released, so that
// the workers fill the batch channel and then stop with their busy slots
// held, and the converter runs ahead until the chunk pool makes it wait.
class WriterGate final : public ProgressSink {
 public:
  std::string progress_text() const { return lines_.progress_text(); }

 public:
  void progress(std::string_view line) override {
    lines_.progress(line);
    if (!line.starts_with("Writer: wrote batch 0 ")) return;
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void warning(std::string_view line) override { lines_.warning(line); }

  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  test_support::RecordingSink lines_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

class PipelineWithBusySlots : public ::testing::TestWithParam<std::size_t> {};

// At most one chunk more than there are busy slots exists at once: one per
// busy worker and the one being filled. With the writer held, the
// converter runs ahead of the workers until it waits for a chunk, and by
// then exactly that many have been made, no fewer and no more. The test
// plays the converter: it takes a chunk (counting the chunks it has to
// make), fills it with one row and sends it, as the converter does with a
// batch size of 1.
TEST_P(PipelineWithBusySlots, TheConverterWaitsOnceOneChunkMoreThanBusySlotsExists) {
  const std::size_t slots = GetParam();
  TempDir dir;
  const std::string out = dir.path("out.parquet");
  // Far more chunks than the held writer, the batch channel and the chunk
  // pool can take in before the converter must wait.
  const std::uint32_t chunks = 200;
  WriterGate gate;
  Pipeline pipeline(PipelineSetup{0, slots, out, parquet::build_writer_settings(1), {}, {}}, gate);
  ASSERT_TRUE(pipeline.start_workers(make_utf8_schema({"h"})));
  ASSERT_TRUE(pipeline.start_writer());

  std::atomic<std::size_t> made = 0;
  std::atomic<std::uint32_t> sent = 0;
  auto feeding = std::async(std::launch::async, [&]() -> Status {
    for (std::uint32_t sequence = 0; sequence < chunks; ++sequence) {
      CellChunk chunk = pipeline.take_chunk([&] {
        ++made;
        return CellChunk();
      });
      chunk.sequence = sequence;
      chunk.whole_row_group = true;
      chunk.append(sequence + 1, 0, "v" + std::to_string(sequence));
      if (!pipeline.send_chunk(std::move(chunk))) return pipeline.workers_gone();
      ++sent;
    }
    return pipeline.finish(chunks);
  });
  // The converter waits once it sends no more chunks for a while, not done,
  // after it made as many as the pool allows (it may still be sending
  // chunks handed back before that).
  const auto give_up = std::chrono::steady_clock::now() + kDeadline;
  const auto still = std::chrono::milliseconds(200);
  bool waited = false;
  std::uint32_t sent_before = sent.load();
  auto unchanged_since = std::chrono::steady_clock::now();
  while (!waited && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = std::chrono::steady_clock::now();
    if (sent != sent_before) {
      sent_before = sent;
      unchanged_since = now;
    }
    waited = made >= slots + 1 && now - unchanged_since >= still &&
             feeding.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
  }
  const std::size_t made_when_waiting = made.load();
  gate.open();
  const Status finished = within_deadline("the conversion", [&] { return feeding.get(); });

  EXPECT_TRUE(waited) << "the converter never waited for a chunk to come back";
  EXPECT_EQ(made_when_waiting, slots + 1);
  ASSERT_TRUE(finished) << finished.error().chain();
  // The bound held to the end, and every row went out.
  EXPECT_EQ(made.load(), slots + 1);
  EXPECT_TRUE(gate.progress_text().ends_with("Total written: 200\nWriter thread: finished.\n"))
      << gate.progress_text();
  EXPECT_TRUE(std::filesystem::exists(out));
}

// A sink whose writer line for batch 3 throws, whether that batch came in
// its turn or early: the writer thread ends abnormally in the middle of the
// run.
class ThrowingAtBatchThree final : public ProgressSink {
 public:
  void progress(std::string_view line) override {
    if (line.starts_with("Writer: ") && line.find(" batch 3 (") != std::string_view::npos) {
      throw std::runtime_error("the console is gone");
    }
  }
  void warning(std::string_view) override {}
};

// Whatever fails, the run ends (no thread waits for a chunk, a slot or a
// batch that will not come), reports why, and leaves no output file.
TEST_P(PipelineWithBusySlots, AFailingWorkerOrWriterEndsTheRunWithItsError) {
  const std::size_t slots = GetParam();
  const std::string past_limit(70 * 1024, 'x');  // Past this executable's 64 KiB per column and batch.
  struct Case {
    const char* name;
    std::vector<Cell> cells;
    bool missing_folder;
    bool throwing_sink;
    // The error's chain, or its outermost message when the chain may end
    // either way.
    std::string chain;
  } cases[] = {
      {"a worker's batch is refused", [&] {
         std::vector<Cell> cells = one_column(10);
         cells[5].text = past_limit;  // Row 5: the fifth chunk, batch 4.
         return cells;
       }(),
       false, false,
       "Missing record batch 4: Failed to create record batch: Text column too large for 32-bit offsets"},
      {"the writer cannot create its file, few rows", one_column(2), true, false,
       "Failed to create output file"},
      {"the writer thread ends abnormally after batch 2", one_column(10), false, true,
       "writer thread ended abnormally: the console is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string out = c.missing_folder ? dir.path("nowhere/out.parquet") : dir.path("out.parquet");
    test_support::RecordingSink recording;
    ThrowingAtBatchThree throwing;
    ProgressSink& sink = c.throwing_sink ? static_cast<ProgressSink&>(throwing) : recording;
    const Status status = within_deadline(c.name, [&]() -> Status {
      auto converter = SheetConverter::create(config_with_slots(out, slots, 1),
                                              SheetExtent{0, 0, static_cast<std::uint32_t>(c.cells.size()), 0}, sink);
      if (!converter) return gridpack::unexpected(converter.error());
      for (const Cell& cell : c.cells) GRIDPACK_TRY((*converter)->process_cell(cell.row, cell.col, cell.text));
      return (*converter)->finish();
    });
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().chain().starts_with(c.chain)) << status.error().chain();
    EXPECT_FALSE(std::filesystem::exists(out));
  }

  // The writer gone before many chunks are sent: once every worker has
  // ended, sending fails, with the writer's error as the cause.
  TempDir dir;
  const std::string out = dir.path("nowhere/out.parquet");
  const Status many = within_deadline("the conversion to a missing folder", [&] {
    return test_support::convert_cells(one_column(20000), SheetExtent{0, 0, 20000, 0},
                                       config_with_slots(out, slots, 1))
        .status;
  });
  ASSERT_FALSE(many);
  const std::string chain = many.error().chain();
  EXPECT_TRUE(chain.starts_with("Worker channel closed: Failed to create output file") ||
              chain.starts_with("Failed to create output file"))
      << chain;
}

INSTANTIATE_TEST_SUITE_P(Slots, PipelineWithBusySlots, ::testing::Values(1, 2),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace gridpack
