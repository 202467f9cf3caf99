// Output failures of the Parquet file writer, made by a sink that refuses a
// chosen write or byte, so that they are tested on every system (no
// /dev/full needed).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "columnar/record_batch.hpp"
#include "parquet/byte_sink.hpp"
#include "parquet/file_writer.hpp"
#include "parquet/row_group_encoder.hpp"
#include "parquet/writer_settings.hpp"

namespace gridpack::parquet {
namespace {

// What a test sink was given, kept by the test after the writer drops it.
struct SinkRecord {
  std::string bytes;                // Everything accepted, in order.
  std::vector<std::size_t> writes;  // The size of every write accepted.
  bool closed = false;              // close() succeeded: the result is in place.
};

// Keeps what it takes in memory. It refuses the write numbered `fail_write`
// (from 0), or the write that reaches byte `fail_byte`, keeping the bytes
// before that one as a full disk would; or its close.
class FailingSink final : public ByteSink {
 public:
  struct Faults {
    std::optional<std::size_t> fail_write;
    std::optional<std::size_t> fail_byte;
    bool fail_close = false;
  };

  static Faults at_write(std::size_t n) { return Faults{n, std::nullopt, false}; }
  static Faults at_byte(std::size_t n) { return Faults{std::nullopt, n, false}; }
  static Faults at_close() { return Faults{std::nullopt, std::nullopt, true}; }

  FailingSink(SinkRecord& record, Faults faults) : record_(record), faults_(faults) {}

  Status write(std::string_view bytes) override {
    const std::size_t number = writes_++;
    if (faults_.fail_write == number) return fail("write refused");
    if (faults_.fail_byte && record_.bytes.size() + bytes.size() > *faults_.fail_byte) {
      record_.bytes.append(bytes.substr(0, *faults_.fail_byte - record_.bytes.size()));
      return fail("No space left on device");
    }
    record_.bytes.append(bytes);
    record_.writes.push_back(bytes.size());
    return {};
  }

  Status close() override {
    if (faults_.fail_close) return fail("rename refused");
    record_.closed = true;
    return {};
  }

 private:
  SinkRecord& record_;
  Faults faults_;
  std::size_t writes_ = 0;
};

const SchemaPtr kSchema = make_utf8_schema({"a", "b"});

RecordBatch two_rows(const char* a, const char* b) {
  std::vector<Utf8Column> columns;
  for (const char* text : {a, b}) {
    Utf8ColumnBuilder builder;
    builder.append(text);
    builder.append_null();
    columns.push_back(*builder.finish());
  }
  return *RecordBatch::make(kSchema, std::move(columns));
}

// The steps of one file: creating the writer writes the leading magic; a
// batch of two rows fills the first row group, written from rows; an
// encoded row group is appended; close writes the page index, the footer,
// and closes the sink.
enum class Step { kCreate, kWriteBatch, kAppendRowGroup, kClose, kNone };

struct Written {
  Step failed = Step::kNone;
  std::optional<Error> error;  // The failed step's.
  // Every step after the failed one failed too, with the writer's refusal.
  bool later_steps_refused = true;
};

Written write_file(SinkRecord& record, FailingSink::Faults faults) {
  const WriterSettings settings = build_writer_settings(2);
  EncodedRowGroup group;
  EXPECT_TRUE(RowGroupEncoder::create(kSchema, settings)->encode(two_rows("appended", "row group"), group));

  Written written;
  auto writer = FileWriter::create(std::make_unique<FailingSink>(record, faults), kSchema, settings);
  if (!writer) {
    written.failed = Step::kCreate;
    written.error = writer.error();
    return written;
  }
  const std::pair<Step, std::function<Status()>> steps[] = {
      {Step::kWriteBatch, [&] { return (*writer)->write_batch(two_rows("from", "rows")); }},
      {Step::kAppendRowGroup, [&] { return (*writer)->append_row_group(group); }},
      {Step::kClose, [&] { return (*writer)->close(); }},
  };
  for (const auto& [step, run] : steps) {
    const Status status = run();
    if (written.failed == Step::kNone) {
      if (!status) {
        written.failed = step;
        written.error = status.error();
      }
    } else if (status || status.error().message() != "Parquet writer stopped after an earlier error") {
      written.later_steps_refused = false;
    }
  }
  return written;
}

// Where each write of the whole file begins, the file's length last.
struct Layout {
  std::string file;
  std::vector<std::size_t> write_starts;
};

Layout whole_file() {
  SinkRecord record;
  const Written written = write_file(record, {});
  EXPECT_EQ(written.failed, Step::kNone);
  EXPECT_TRUE(record.closed);
  Layout layout{record.bytes, {0}};
  for (std::size_t size : record.writes) layout.write_starts.push_back(layout.write_starts.back() + size);
  return layout;
}

TEST(FileWriterOutput, AFailedWriteEndsTheFileShortOfItsFooterWithTheSinksError) {
  const Layout layout = whole_file();
  // The magic, two row groups, the column indexes, the offset indexes, then
  // the footer (in pieces) and its length with the closing magic: at least
  // six writes, the footer's first one at write 5.
  ASSERT_GE(layout.write_starts.size(), 7u);
  const auto& at = layout.write_starts;
  const std::size_t length = layout.file.size();
  struct Case {
    const char* name;
    FailingSink::Faults faults;
    Step failed;
    const char* error;
    std::size_t bytes_kept;
  } cases[] = {
      {"the leading magic", FailingSink::at_write(0), Step::kCreate, "write refused", 0},
      {"the leading magic's last byte", FailingSink::at_byte(3), Step::kCreate, "No space left on device", 3},
      {"mid row group written from rows", FailingSink::at_byte((at[1] + at[2]) / 2), Step::kWriteBatch,
       "No space left on device", (at[1] + at[2]) / 2},
      {"mid appended row group", FailingSink::at_byte((at[2] + at[3]) / 2), Step::kAppendRowGroup,
       "No space left on device", (at[2] + at[3]) / 2},
      {"the page index", FailingSink::at_write(3), Step::kClose, "write refused", at[3]},
      {"the footer's first byte", FailingSink::at_byte(at[5]), Step::kClose, "No space left on device", at[5]},
      {"the footer's first write, refused", FailingSink::at_write(5), Step::kClose, "write refused", at[5]},
      {"the footer's last byte", FailingSink::at_byte(length - 1), Step::kClose, "No space left on device", length - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SinkRecord record;
    const Written written = write_file(record, c.faults);
    EXPECT_EQ(written.failed, c.failed);
    ASSERT_TRUE(written.error.has_value());
    // The sink's own error, unchanged: it says what the system said.
    EXPECT_EQ(written.error->chain(), c.error);
    EXPECT_TRUE(written.later_steps_refused);
    // The sink was never closed, and what it holds stops where the failure
    // did: no footer, nothing that could pass for the file.
    EXPECT_FALSE(record.closed);
    EXPECT_EQ(record.bytes, layout.file.substr(0, c.bytes_kept));
  }
}

// Wherever the sink fills up, the file is never closed and holds exactly
// the bytes before that point.
TEST(FileWriterOutput, NoFullByteLeavesAClosedFile) {
  const Layout layout = whole_file();
  for (std::size_t byte = 0; byte < layout.file.size(); ++byte) {
    SinkRecord record;
    const Written written = write_file(record, FailingSink::at_byte(byte));
    ASSERT_NE(written.failed, Step::kNone) << "byte " << byte;
    ASSERT_TRUE(written.later_steps_refused) << "byte " << byte;
    ASSERT_FALSE(record.closed) << "byte " << byte;
    ASSERT_EQ(record.bytes, layout.file.substr(0, byte)) << "byte " << byte;
  }
}

TEST(FileWriterOutput, AFailedCloseOfTheSinkFailsTheClose) {
  SinkRecord record;
  const Written written = write_file(record, FailingSink::at_close());
  EXPECT_EQ(written.failed, Step::kClose);
  ASSERT_TRUE(written.error.has_value());
  EXPECT_EQ(written.error->chain(), "rename refused");
  EXPECT_FALSE(record.closed);
}

}  // namespace
}  // namespace gridpack::parquet
