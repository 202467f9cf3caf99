// Every kind of failure a user can meet, run through the real executable:
// the first error line, each "  caused by:" line after it (the system's own
// words as this system gives them) and the exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/console_text.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "xlsb/xlsb_test_parts.hpp"
#include "xlsx/xlsx_book.hpp"

namespace gridpack {
namespace {

namespace fs = std::filesystem;
using test_support::Book;
using test_support::book_members;
using test_support::build_book;
using test_support::sheet_xml;
using test_support::with_paths;
using test_support::build_zip;
using test_support::ChildOutcome;
using test_support::run_child;
using test_support::TempDir;
using test_support::ZipMember;

// Drives the gridpack executable through a table of failing conversions and compares the exit
// status and the whole of standard error with what each row expects. Helpers build workbooks as
// bytes in memory; a case's prepare function writes them into a fresh folder and returns the
// paths, options and limits for the run. The test then starts the child, fills the real paths into
// the expected texts and accepts a match with any one of them. System messages are taken from
// strerror in this process, so the expected text follows the platform's wording.
std::string system_text(int error) { return std::strerror(error); }

// The text goes into the XML unescaped, so a caller must not pass raw '<' or '&'. An inline string
// keeps the text in the cell, so these books need no shared strings part.
std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A header row a, b, then `rows` (row elements from row 2 on).
Book book_with_rows(const std::string& rows, const std::string& dimension = "A1:B3") {
  // The dimension is written as given and not worked out from `rows`; a caller with more rows than
  // the default covers passes its own, as many_rows_book does.
  Book book;
  book.sheets.push_back(
      {"S", sheet_xml("<row r=\"1\">" + inline_cell("A1", "a") + inline_cell("B1", "b") + "</row>" + rows, dimension)});
  return book;
}

// A sound book, for cases where the fault lies in the path, the permissions, the file name or a
// later cut and not in the cells.
std::string small_book() {
  return build_book(book_with_rows("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>"));
}

// A binary workbook of one worksheet whose second row holds `cells`.
std::string binary_book(const test_support::RecordWriter& cells) {
  test_support::RecordWriter rows;
  // Row numbers in the records count from 0, so row_header(1) is what messages call row 2. The
  // first number of a cell's payload is its column, also from 0: column 1 in that row is reported
  // as B2.
  rows.record(test_support::record::kRowHeader, test_support::row_header(0))
      .record(test_support::record::kCellRk, test_support::Payload().u32(0).u32(0).u32(2))
      .record(test_support::record::kRowHeader, test_support::row_header(1))
      .raw(cells.bytes());
  // The part's name and the sheet's target below must stay in step: the target is relative to xl/,
  // where the workbook part lies.
  std::vector<ZipMember> parts = {{"xl/worksheets/sheet1.bin", test_support::worksheet(rows)}};
  return build_zip(
      test_support::package_members({{u"S", "rId1", "worksheet", "worksheets/sheet1.bin"}}, parts));
}

// What one run is given: the input and output paths, options, and limits on
// the child's memory set by the shell that starts it ("ulimit ..." words).
struct RunSetup {
  std::string in;
  std::string out;
  std::vector<std::string> options;
  // Empty means that no shell is used. run_case tests for the unprivileged user first, so a case
  // run as nobody would not get these limits.
  std::string limits;
  std::shared_ptr<void> held;  // Kept alive until the run ends (a lock, say).
};

// The table fills these fields by position, so a new field belongs at the end with a default, as
// the last one has.
struct CauseCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // Called inside the test body, so files, locks and modes exist only while their own case runs.
  std::function<RunSetup(const TempDir& dir)> prepare;
  int status;
  // The whole of standard error, IN@ and OUT@ standing for the paths and
  // DIR@ for the output's folder; any one of them is right (a writer
  // failure may meet a batch in turn or one kept waiting).
  std::vector<std::string> stderr_texts;
  bool needs_unprivileged = false;  // Run as another user than the superuser.
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// a dump of the struct's bytes.
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// `unprivileged`: run as the user nobody, for whom permissions count.
ChildOutcome run_case(const RunSetup& run, bool unprivileged) {
  std::vector<std::string> argv;
  if (unprivileged) {
    // Clearing the supplementary groups matters as much as the two ids: a group kept from the
    // superuser could still grant the access that the case expects to be refused.
    argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", GRIDPACK_EXECUTABLE};
  } else if (!run.limits.empty()) {
    // The shell sets the limits and then becomes gridpack.
    argv = {"/bin/bash", "-c", run.limits + " && exec \"$0\" \"$@\"", GRIDPACK_EXECUTABLE};
  } else {
    argv = {GRIDPACK_EXECUTABLE};
  }
  // These words follow the executable in all three forms. In the shell form the executable becomes
  // $0 and these become "$@", so a path with spaces needs no quoting, and exec leaves gridpack's
  // own exit status to be seen. The explicit std::string gives the braced list a single element
  // type.
  for (const std::string& word : {std::string("-i"), run.in, std::string("-o"), run.out}) argv.push_back(word);
  argv.insert(argv.end(), run.options.begin(), run.options.end());
  return run_child(argv);
}

class FailureCauses : public ::testing::TestWithParam<CauseCase> {};

TEST_P(FailureCauses, PrintsTheWholeChain) {
  const CauseCase& c = GetParam();
  // Permissions do not stop the superuser: such a case runs as nobody.
  const bool unprivileged = c.needs_unprivileged && ::geteuid() == 0;
  // An ordinary user needs no setpriv, since permissions already count for them; only a superuser
  // without the tool skips the case.
  if (unprivileged && ::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs setpriv to run as another user";
  TempDir dir;
  // `run` lives to the end of the test, so whatever it holds, such as a file lock, outlasts the
  // child. Being declared after `dir`, it is also released before the folder object is destroyed.
  const RunSetup run = c.prepare(dir);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer reserves terabytes of address space at start, which the
  // address-space limit of these cases refuses before gridpack runs; the
  // plain build runs them.
  if (!run.limits.empty()) GTEST_SKIP() << "address-space limits and a sanitizer's reservations exclude each other";
#endif
  // Sets mode 0705, so that nobody can enter the folder and list it. Without the entry right, each
  // path below would fail with a permission error before the case reached the cause it is about.
  if (unprivileged) fs::permissions(dir.root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const ChildOutcome outcome = run_case(run, unprivileged);
  // Checked apart from the status so that a crash shows up as one and is not taken for an ordinary
  // failure.
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, c.status);
  std::vector<std::string> expected;
  for (const std::string& text : c.stderr_texts) {
    std::string filled = with_paths(text, run.in, run.out);
    // DIR@ stands for the output's folder.
    if (const std::size_t at = filled.find("DIR@"); at != std::string::npos) {
      // Replaces the four characters of the mark, once per text: for an output of
      // <root>/shut/out.parquet it becomes <root>/shut.
      filled.replace(at, 4, fs::path(run.out).parent_path().string());
    }
    expected.push_back(std::move(filled));
  }
  // One equal text is enough, and equality covers every line, so an extra or missing cause fails
  // the case. The message prints only the first accepted text, which means that each case must
  // list at least one.
  EXPECT_NE(std::find(expected.begin(), expected.end(), outcome.stderr_text), expected.end())
      << "standard error:\n" << outcome.stderr_text << "expected:\n" << expected.front();
}

// This text and the next already contain their first cause line; the three after them stop at the
// error line, and the cases add every cause. All of them must stay above the table, which joins
// them during static initialization, in order of definition.
const std::string kOpen = "Error converting file: Failed to open Excel file\n  caused by: cannot open 'IN@'\n";
const std::string kCreate = "Error converting file: Failed to create output file\n  caused by: cannot create 'OUT@'\n";
const std::string kSheet = "Error converting file: Failed to get worksheet cells reader\n";
const std::string kRead = "Error converting file: Failed to read cell\n";
const std::string kOutOfMemory = "Error converting file: Out of memory\n";

// Each cause ends its own line, so calls joined with + read from the outermost cause to the
// innermost.
std::string caused_by(const std::string& message) { return "  caused by: " + message + "\n"; }

// Writes the input but only names the output, so nothing is at the output path unless the case
// puts it there. Cases then change the returned fields as they need.
RunSetup plain(const TempDir& dir, const std::string& name, const std::string& bytes) {
  return {dir.write_file(name, bytes), dir.path("out.parquet"), {}, {}, {}};
}

// A sheet of many one-row batches, so that the converter is still sending
// when the writer has failed and every worker has stopped.
std::string many_rows_book() {
  std::string rows;
  // Rows 2 to 3000 make 2999 data rows, hence as many batches when the batch size is 1.
  for (int r = 2; r <= 3000; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c></row>";
  }
  return build_book(book_with_rows(rows, "A1:B3000"));
}

// Each row gives the name, the preparation, the exit status and the accepted texts; a final true
// asks for a run without the superuser's rights.
const CauseCase kCases[] = {
    // Opening the input.
    {"input_missing",
     [](const TempDir& dir) { return RunSetup{dir.path("missing.xlsx"), dir.path("out.parquet"), {}, {}, {}}; }, 1,
     {kOpen + caused_by(system_text(ENOENT))}},
    {"input_is_a_folder",
     [](const TempDir& dir) {
       // On Linux a folder can be opened for reading and only the read fails with EISDIR, so the
       // case also shows that an open which succeeds is not taken for a usable input.
       fs::create_directory(dir.root() / "folder.xlsx");
       return RunSetup{dir.path("folder.xlsx"), dir.path("out.parquet"), {}, {}, {}};
     },
     1, {kOpen + caused_by(system_text(EISDIR))}},
    {"input_unreadable",
     [](const TempDir& dir) {
       // The mode is taken away only after the file is written. Mode 0 shuts out even the owner,
       // so the case works for an ordinary user without setpriv.
       RunSetup run = plain(dir, "locked.xlsx", small_book());
       ::chmod(run.in.c_str(), 0);
       return run;
     },
     1, {kOpen + caused_by(system_text(EACCES))}, true},
    {"input_empty", [](const TempDir& dir) { return plain(dir, "empty.xlsx", ""); }, 1,
     {kOpen + caused_by("Not a zip archive: the file is empty")}},
    {"input_is_text", [](const TempDir& dir) { return plain(dir, "table.xlsx", "name,amount\nalpha,1\nbeta,2\ngamma,3\n"); }, 1,
     {kOpen + caused_by("Not a zip archive: no end of central directory record")}},
    {"input_is_a_compound_document",
     [](const TempDir& dir) {
       // Only the first eight bytes tell what the file is; the zeros after them hold no zip
       // structure, so the specific message has to come from those leading bytes.
       return plain(dir, "protected.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4096, '\0'));
     },
     1,
     {kOpen + caused_by("Not a zip archive: the file is a compound document (a password-protected workbook, or a "
                        "legacy .xls one), which is not read")}},
    {"input_cut_short",
     [](const TempDir& dir) { return plain(dir, "cut.xlsx", small_book().substr(0, 300)); }, 1,
     {kOpen + caused_by("Zip archive cut short: it begins as an archive but ends after 300 bytes without its "
                        "central directory")}},
    {"input_cut_short_past_its_last_64_kib",
     [](const TempDir& dir) {
       // Stored, so that the cut lies far from both ends.
       std::vector<ZipMember> members = book_members(book_with_rows(std::string(200000, ' ')));
       // Compressed, the 200000 spaces would shrink to far less than 150000 bytes and the cut
       // below would remove nothing. Stored, the cut falls before the central directory, and the
       // archive's first bytes lie 150000 - 65536 = 84464 bytes ahead of the last 64 KiB.
       for (ZipMember& member : members) member.method = test_support::ZipMethod::stored;
       return plain(dir, "cut.xlsx", build_zip(members).substr(0, 150000));
     },
     1,
     {kOpen + caused_by("Zip archive cut short: it begins as an archive but ends after 150000 bytes without its "
                        "central directory")}},
    {"opendocument_spreadsheet_named_xlsx",
     [](const TempDir& dir) {
       return plain(dir, "sheet.xlsx",
                    build_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", test_support::ZipMethod::stored},
                               {"content.xml", "<office:document-content/>"},
                               {"META-INF/manifest.xml", "<manifest:manifest/>"}}));
     },
     1,
     {kOpen + caused_by("the file is an OpenDocument spreadsheet (.ods), which is not read: save it as an .xlsx "
                        "workbook to convert it")}},
    {"binary_workbook_named_xlsx",
     [](const TempDir& dir) { return plain(dir, "binary.xlsx", binary_book(test_support::RecordWriter())); },
     1,
     {kOpen + caused_by("the file holds an .xlsb workbook (its workbook part is xl/workbook.bin), not an .xlsx "
                        "one: rename it to end in .xlsb")}},
    {"xml_workbook_named_xlsb", [](const TempDir& dir) { return plain(dir, "xml.xlsb", small_book()); }, 1,
     {kOpen + caused_by("the file holds an .xlsx workbook (its workbook part is xl/workbook.xml), not an .xlsb "
                        "one: rename it to end in .xlsx")}},

    // Creating the output.
    {"output_folder_missing",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       run.out = dir.path("no-such-folder/out.parquet");
       return run;
     },
     1, {kCreate + caused_by(system_text(ENOENT))}},
    {"output_folder_not_writable",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       // The folder is made first and then loses its write permission. The output does not exist
       // yet, so what is refused is the temporary file beside it, which is why the expected first
       // cause differs from the other cases here.
       fs::create_directory(dir.root() / "shut");
       ::chmod(dir.path("shut").c_str(), 0555);
       run.out = dir.path("shut/out.parquet");
       return run;
     },
     1,
     {"Error converting file: Failed to create output file\n" +
      caused_by("cannot create a temporary file in 'DIR@' beside 'OUT@'") + caused_by(system_text(EACCES))},
     true},
    {"output_name_too_long",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       // 300 letters and the extension make 308 characters, over Linux's usual limit of 255 for
       // one name.
       run.out = dir.path(std::string(300, 'n') + ".parquet");
       return run;
     },
     1, {kCreate + caused_by(system_text(ENAMETOOLONG))}},
    {"output_is_a_folder",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       fs::create_directory(dir.root() / "out.parquet");
       return run;
     },
     1, {kCreate + caused_by(system_text(EISDIR))}},
    {"output_held_by_another_run",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       dir.write_file("out.parquet", "being written");
       // The file must exist already, as O_CREAT is not given. A flock lock belongs to this open
       // file description, so the child's own open meets it as foreign, and O_CLOEXEC keeps the
       // descriptor out of the child.
       const int fd = ::open(run.out.c_str(), O_RDWR | O_CLOEXEC);
       EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
       // A shared_ptr made from nullptr with a deleter still calls the deleter when its last copy
       // goes, so the descriptor is closed, and the lock dropped, when the run's setup is
       // destroyed.
       run.held = std::shared_ptr<void>(nullptr, [fd](void*) { ::close(fd); });
       return run;
     },
     1, {kCreate + caused_by("the file is locked by another process")}},
    {"disk_full",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", many_rows_book());
       // /dev/full opens normally and fails each write with ENOSPC, so the output is created and
       // the error first appears while batches are written.
       run.out = "/dev/full";
       run.options = {"--batch-size", "1"};
       return run;
     },
     1,
     {"Error converting file: Worker channel closed\n" + caused_by("Failed to write record batch") +
          caused_by(system_text(ENOSPC)),
      "Error converting file: Worker channel closed\n" + caused_by("Failed to write buffered batch") +
          caused_by(system_text(ENOSPC))}},

    // Choosing the sheet.
    {"sheet_name_misspelt",
     [](const TempDir& dir) {
       Book book = book_with_rows("");
       // The requested name differs only in two swapped digits. The expected message lists the
       // names in workbook order, so the order in which sheets are added counts.
       book.sheets.push_back({"Data 2024", sheet_xml("")});
       RunSetup run = plain(dir, "book.xlsx", build_book(book));
       run.options = {"--sheet-name", "Data 2042"};
       return run;
     },
     1, {kSheet + caused_by("no sheet named 'Data 2042'; the workbook's sheets are 'S', 'Data 2024'")}},
    {"first_sheet_a_chart_sheet",
     [](const TempDir& dir) {
       Book book = book_with_rows("");
       // Placed first because no sheet name is given and the first sheet is then the one taken.
       // The ordinary sheet 'S' behind it shows that the run does not move on to the next usable
       // sheet.
       book.sheets.insert(book.sheets.begin(), {"Chart1", "<chartsheet/>", "chartsheet"});
       return plain(dir, "book.xlsx", build_book(book));
     },
     1, {kSheet + caused_by("sheet 'Chart1' is a chart sheet")}},

    // Reading the cells: the part, the row, the cell where there is one,
    // and what was wrong.
    {"number_that_is_not_one",
     [](const TempDir& dir) {
       return plain(dir, "book.xlsx", build_book(book_with_rows("<row r=\"2\"><c r=\"B2\" t=\"n\"><v>1,5</v></c></row>")));
     },
     1,
     {kRead + caused_by("part xl/worksheets/sheet1.xml, row 2, cell B2") +
      caused_by("numeric cell value '1,5' is not a number")}},
    {"unknown_error_value",
     [](const TempDir& dir) {
       // The second cell has no reference of its own; it is placed after A2, and so the error
       // names B2.
       return plain(dir, "book.xlsx",
                    build_book(book_with_rows("<row r=\"2\"><c r=\"A2\"><v>1</v></c><c t=\"e\"><v>#SPILL!</v></c></row>")));
     },
     1,
     {kRead + caused_by("part xl/worksheets/sheet1.xml, row 2, cell B2") + caused_by("unknown cell error '#SPILL!'")}},
    {"row_numbered_zero",
     [](const TempDir& dir) {
       // The faulty row has no usable number, so the message places it by the last good row, here
       // the header in row 1.
       return plain(dir, "book.xlsx", build_book(book_with_rows("<row r=\"0\"><c><v>1</v></c></row>")));
     },
     1,
     {kRead + caused_by("part xl/worksheets/sheet1.xml, the row after row 1") +
      caused_by("malformed row number '0'")}},
    {"bad_cell_reference",
     [](const TempDir& dir) {
       // Since the reference itself is bad there is no cell to name, and the location ends at the
       // row.
       return plain(dir, "book.xlsx", build_book(book_with_rows("<row r=\"2\"><c r=\"B0\"><v>1</v></c></row>")));
     },
     1, {kRead + caused_by("part xl/worksheets/sheet1.xml, row 2") + caused_by("malformed cell reference 'B0'")}},
    {"damaged_xml",
     [](const TempDir& dir) {
       return plain(dir, "book.xlsx",
                    build_book(book_with_rows("<row r=\"2\"><c r=\"A2\"><v>1</v></c></cell></row>")));
     },
     1,
     {kRead + caused_by("part xl/worksheets/sheet1.xml, row 2") + caused_by("damaged worksheet") +
      caused_by("end tag does not match the open element")}},
    {"crc_mismatch",
     [](const TempDir& dir) {
       std::vector<ZipMember> members =
           book_members(book_with_rows("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"));
       for (ZipMember& member : members) {
         // The XML stays well formed and only the recorded checksum is wrong. The computed value
         // in the expected text depends on every byte of this sheet part, so a change to the XML
         // helpers or to this row means a new value there.
         if (member.name == "xl/worksheets/sheet1.xml") member.crc32 = 0x12345678;
       }
       return plain(dir, "book.xlsx", build_zip(members));
     },
     1,
     {kRead + caused_by("part xl/worksheets/sheet1.xml, row 2") + caused_by("damaged worksheet") +
      caused_by("cannot read the XML input") +
      caused_by("Corrupt zip part 'xl/worksheets/sheet1.xml': CRC-32 mismatch (stored 12345678, computed 0a2c3c40)")}},
    {"binary_cell_error_code",
     [](const TempDir& dir) {
       test_support::RecordWriter cells;
       // A good cell comes first in column 0, so the bad one in column 1 must be reported as B2
       // and not as the start of the row.
       cells.record(test_support::record::kCellRk, test_support::Payload().u32(0).u32(0).u32(2))
           .record(test_support::record::kCellError, test_support::Payload().u32(1).u32(0).u8(0x99));
       return plain(dir, "book.xlsb", binary_book(cells));
     },
     1, {kRead + caused_by("part xl/worksheets/sheet1.bin, row 2, cell B2") + caused_by("unknown cell error code 0x99")}},

    // Memory and threads, refused by limits set for the run.
    {"no_thread_can_start",
     [](const TempDir& dir) {
       RunSetup run = plain(dir, "book.xlsx", small_book());
       // Every thread asks for a stack of this size, more than the address
       // space allowed.
       run.limits = "ulimit -s 2000000 && ulimit -v 1000000";
       return run;
     },
     1, {kOutOfMemory + caused_by("starting thread gp-worker-0") + caused_by(system_text(EAGAIN))}},
    {"shared_strings_larger_than_memory",
     [](const TempDir& dir) {
       std::vector<ZipMember> members = book_members(book_with_rows(""));
       Book strings;
       strings.shared_strings = test_support::sst_xml({"<t>x</t>"});
       ZipMember sst{"xl/sharedStrings.xml", *strings.shared_strings};
       // 900 << 20 is 943718400, the byte count in the expected message; the limit below allows
       // 600000 KiB, or 614400000 bytes. The real content is one short string, so the test file
       // stays small.
       sst.uncompressed_size = std::uint64_t{900} << 20;  // Declared, not held.
       members.push_back(sst);
       for (ZipMember& member : members) {
         if (member.name == "xl/_rels/workbook.xml.rels") {
           const std::string rel = "<Relationship Id=\"rIdS\" Type=\"" + std::string(test_support::kRelNs) +
                                   "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
           // The book was built without shared strings, so the relationship has to be added by
           // hand for the workbook to refer to the new part. It goes before the closing tag to
           // keep the XML well formed.
           member.content.insert(member.content.find("</Relationships>"), rel);
         }
       }
       RunSetup run = plain(dir, "book.xlsx", build_zip(members));
       run.limits = "ulimit -v 600000";
       return run;
     },
     1, {kOutOfMemory + caused_by("allocating 943718400 bytes while opening the workbook")}},
};

// Uses the case's name in place of an index, giving names such as
// Cases/FailureCauses.PrintsTheWholeChain/input_missing, which a test filter can pick out.
INSTANTIATE_TEST_SUITE_P(Cases, FailureCauses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack
