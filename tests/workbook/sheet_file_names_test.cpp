// The file names of sheets written side by side: what Windows refuses made
// safe, device names kept from being taken for devices, and names equal but
// for letter case told apart by number, in workbook order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "workbook/sheet_file_names.hpp"

namespace gridpack {
namespace {

// One workbook per case: stems[i] is the result expected for sheets[i], so both lists must have
// the same length.
struct Case {
  // Becomes the suffix of the test's name, so it must be unique and hold only characters
  // GoogleTest accepts there.
  const char* name;
  std::vector<std::string> sheets;
  std::vector<std::string> stems;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A collision number passes over names that other sheets hold, earlier or later, ignoring case.
// With x, X and x_2, the second sheet cannot take X_2 because the third keeps x_2, so it becomes
// X_3. Cleaning comes before the device check: the dot of "CON." turns into an underscore, and
// CON_ is no device name, so nothing more is added. The sheets con and CON each gain an
// underscore, then collide, and the second ends as CON__2.
const Case kCases[] = {
    {"PlainNamesKept", {"Data", "Sheet 2", "Résumé", "a.b", "x'y"}, {"Data", "Sheet 2", "Résumé", "a.b", "x'y"}},
    {"EachRefusedCharacter",
     {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"},
     {"a_b", "a_b_2", "a_b_3", "a_b_4", "a_b_5", "a_b_6", "a_b_7", "a_b_8", "a_b_9"}},
    {"ControlCharacters", {std::string("t\tu\x01v\x1fw") + '\0' + "z", "del\x7f"}, {"t_u_v_w_z", "del\x7f"}},
    {"TrailingDotsAndSpaces", {"end.", "end ..", " lead", "mid. dle", ".", ".."}, {"end_", "end___", " lead", "mid. dle", "_", "__"}},
    {"EmptyName", {""}, {"_"}},
    {"DeviceNamesInAnyCase",
     {"CON", "prn", "Aux", "nUl", "COM1", "com9", "LPT1", "lpt9"},
     {"CON_", "prn_", "Aux_", "nUl_", "COM1_", "com9_", "LPT1_", "lpt9_"}},
    {"DeviceNamesWithAnExtension", {"CON.txt", "nul.tar.gz", "AUX .x"}, {"CON_.txt", "nul_.tar.gz", "AUX_ .x"}},
    {"SuperscriptDeviceNames", {"COM\u00b9", "lpt\u00b3"}, {"COM\u00b9_", "lpt\u00b3_"}},
    {"DeviceNameAfterCleaning", {"CON.", "nul:"}, {"CON_", "nul_"}},
    {"NotDeviceNames", {"CONS", "COM0", "COM10", "LPT", "a.CON", "CON_"}, {"CONS", "COM0", "COM10", "LPT", "a.CON", "CON_"}},
    {"CollisionsAfterCleaning", {"a<b", "a>b", "A_b"}, {"a_b", "a_b_2", "A_b_3"}},
    {"CollisionsIgnoringCase", {"Data", "DATA", "data"}, {"Data", "DATA_2", "data_3"}},
    {"CollisionsIgnoringCaseBeyondAscii",
     {"Äpfel", "äpfel", "ДАННЫЕ", "данные"},
     {"Äpfel", "äpfel_2", "ДАННЫЕ", "данные_2"}},
    {"NumberedNameAvoidsLaterSheet", {"x", "X", "x_2"}, {"x", "X_3", "x_2"}},
    {"NumberedNameAvoidsEarlierSheet", {"x_2", "x", "X"}, {"x_2", "x", "X_3"}},
    {"NumberedNameAvoidsOtherCase", {"q", "Q", "Q_2", "q_3"}, {"q", "Q_4", "Q_2", "q_3"}},
    {"DeviceNamesCollide", {"con", "CON"}, {"con_", "CON__2"}},
    {"NoSheets", {}, {}},
};

class SheetFileNamesTest : public ::testing::TestWithParam<Case> {};

TEST_P(SheetFileNamesTest, GivesEachSheetItsStem) {
  const Case& c = GetParam();
  // Comparing whole vectors checks count and order too, so NoSheets passes only on an empty
  // result.
  EXPECT_EQ(sheet_file_names(c.sheets), c.stems);
}

INSTANTIATE_TEST_SUITE_P(Cases, SheetFileNamesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gridpack
