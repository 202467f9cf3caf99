#include "workbook/sheet_file_names.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "naming/unicode_lower.hpp"

namespace gridpack {
namespace {

bool refused_in_file_names(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
}

// The device names Windows reserves, lower case; "\u00b9" and the like are
// the superscript digits, spelled in UTF-8.
constexpr std::array<std::string_view, 28> kDeviceNames = {
    "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6",
    "com7", "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7",
    "lpt8", "lpt9", "com\u00b9", "com\u00b2", "com\u00b3", "lpt\u00b9", "lpt\u00b2", "lpt\u00b3",
};

// Where a '_' goes so that `stem` is no device name: after the part before
// its first dot, spaces at its end aside, when that part is a device name;
// npos otherwise.
std::size_t device_name_end(std::string_view stem) {
  std::string_view base = stem.substr(0, stem.find('.'));
  while (base.ends_with(' ')) base.remove_suffix(1);
  for (const std::string_view device : kDeviceNames) {
    if (equals_lower_ascii(base, device)) return base.size();
  }
  return std::string_view::npos;
}

std::string safe_stem(std::string_view name) {
  if (name.empty()) return "_";
  std::string stem(name);
  for (char& c : stem) {
    if (refused_in_file_names(c)) c = '_';
  }
  for (auto it = stem.rbegin(); it != stem.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
  if (const std::size_t end = device_name_end(stem); end != std::string::npos) stem.insert(end, 1, '_');
  return stem;
}

// The stem as names are compared on a file system that ignores case:
// lower-cased code point by code point. A stem that is not UTF-8 (which
// sheet names always are) has its ASCII letters lower-cased only.
std::string folded(std::string_view stem) {
  if (const std::optional<std::u32string> code_points = decode_utf8(stem)) {
    return unicode_lower(*code_points);
  }
  std::string key(stem);
  for (char& c : key) c = to_lower_ascii(c);
  return key;
}

}  // namespace

std::vector<std::string> sheet_file_names(std::span<const std::string> sheet_names) {
  std::vector<std::string> stems;
  stems.reserve(sheet_names.size());
  std::unordered_set<std::string> every_stem;  // Folded, of every sheet before numbering.
  for (const std::string& name : sheet_names) {
    stems.push_back(safe_stem(name));
    every_stem.insert(folded(stems.back()));
  }
  std::unordered_set<std::string> taken;  // Folded, of the names given so far.
  for (std::string& stem : stems) {
    std::string key = folded(stem);
    if (taken.insert(key).second) continue;
    for (unsigned number = 2;; ++number) {
      const std::string suffix = "_" + std::to_string(number);
      if (every_stem.contains(key + suffix) || taken.contains(key + suffix)) continue;
      stem += suffix;
      taken.insert(key + suffix);
      break;
    }
  }
  return stems;
}

}  // namespace gridpack
