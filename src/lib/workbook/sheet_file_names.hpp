// File names for sheets written side by side into one folder, the same on
// every operating system.
//
// sheet_file_names() gives, for each sheet name in workbook order, the stem
// of its output file; the caller appends ".parquet". A stem is the sheet
// name with what Windows refuses in a file name made safe:
//   - each of \ / : * ? " < > | and each control character (U+0000 to
//     U+001F) becomes '_', and so does each dot or space at the end;
//   - a reserved device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
//     LPT9, and COM and LPT with a superscript 1, 2 or 3), in any letter
//     case, gets a '_' after it, also when an extension follows ("CON.txt"
//     gives "CON_.txt"), as Windows takes such a name for the device;
//   - an empty name becomes "_".
// Stems that then equal an earlier one, ignoring case (lower-cased code
// point by code point, so "Äpfel" and "äpfel" are one name, as Windows and
// macOS take them),
// get "_2", "_3", ... (the first number whose name equals no other sheet's
// stem, earlier or later), so that sheets "a<b", "a>b" and "A_b" give
// "a_b", "a_b_2" and "A_b_3", and sheets "x", "X" and "x_2" give "x", "X_3"
// and "x_2".
#pragma once

#include <span>
#include <string>
#include <vector>

namespace gridpack {

std::vector<std::string> sheet_file_names(std::span<const std::string> sheet_names);

}  // namespace gridpack
