#include "cli/value_parsers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_cli {

namespace tags {
const command_tree::TypeTag kLowercaseSha256{"LowercaseSha256"};
const command_tree::TypeTag kEntryId{"EntryId"};
const command_tree::TypeTag kReviewedPlanSha256{"ReviewedPlanSha256"};
const command_tree::TypeTag kCompletionPrefix{"CompletionPrefix"};
const command_tree::TypeTag kSvLibraryFilter{"SvLibraryFilter"};
const command_tree::TypeTag kSvLibraryStableId{"SvLibraryStableId"};
const command_tree::TypeTag kReplacementIdentifier{"ReplacementIdentifier"};
const command_tree::TypeTag kTopIdentifier{"TopIdentifier"};
const command_tree::TypeTag kDefine{"Define"};
const command_tree::TypeTag kToolList{"ToolList"};
const command_tree::TypeTag kTargetList{"TargetList"};
const command_tree::TypeTag kIsaValue{"IsaValue"};
const command_tree::TypeTag kRunId{"RunId"};
const command_tree::TypeTag kSubmissionId{"SubmissionId"};
const command_tree::TypeTag kRoderoFolderPath{"RoderoFolderPath"};
const command_tree::TypeTag kRoderoResultPath{"RoderoResultPath"};
}  // namespace tags

namespace {

using command_tree::Value;

constexpr std::size_t kSha256HexLength = 64;
constexpr std::size_t kCompletionPrefixMaxBytes = 128;
constexpr std::uint64_t kSvLibraryLimitMax = 64;
constexpr std::size_t kSvLibraryTextMaxBytes = 128;
constexpr std::size_t kTopIdentifierMaxBytes = 128;
constexpr std::size_t kDefineMaxBytes = 4096;
constexpr std::size_t kRunIdMaxBytes = 128;
constexpr std::size_t kSubmissionIdBytes = 24;
constexpr std::size_t kServerPathMaxBytes = 256;
constexpr std::size_t kServerPathMaxSegments = 32;
constexpr std::size_t kFolderNameMaxUtf16 = 80;

constexpr auto kToolWords = std::to_array<std::string_view>(
    {"waveform", "schematic", "roofline", "perf", "timing", "ppa", "evidence"});
constexpr auto kTargetWords = std::to_array<std::string_view>({"generic-asic", "sky130-asic", "xc7-fpga"});
constexpr auto kReservedStems = std::to_array<std::string_view>(
    {"aux", "con", "nul", "prn", "com1", "com2", "com3", "com4", "com5", "com6", "com7", "com8", "com9",
     "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"});

Value text_value(const command_tree::TypeTag& tag, std::string_view s) { return Value{&tag, std::string(s)}; }

bool is_lower_hex64(std::string_view s) {
  if (s.size() != kSha256HexLength) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Decodes one code point of valid UTF-8 starting at i; advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

// Removes leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t j = begin;
    if (!quor_base::unicode::is_white_space(next_code_point(s, j))) break;
    begin = j;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < s.size();) {
    bool ws = quor_base::unicode::is_white_space(next_code_point(s, i));
    if (!ws) end = i;
  }
  return s.substr(begin, end - begin);
}

bool has_control_byte(std::string_view s) {
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

// Optional sign, digits with an optional fraction, optional exponent; or the
// infinity and not-a-number words.
bool decimal_float_syntax(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::string lower;
  for (char c : s.substr(i)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "inf" || lower == "infinity" || lower == "nan") return true;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

bool is_sv_simple_identifier(std::string_view s) {
  if (s.empty()) return false;
  char first = s.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
  for (char c : s.substr(1))
    if (!(is_ascii_alnum(c) || c == '_' || c == '$')) return false;
  return true;
}

std::expected<std::string, std::string> check_top_identifier(std::string_view s) {
  if (s.size() > kTopIdentifierMaxBytes || !is_sv_simple_identifier(s))
    return std::unexpected(std::string("top must be a 1 to 128 byte SystemVerilog identifier"));
  return std::string(s);
}

std::expected<std::string, std::string> check_comma_subset(std::string_view s, std::span<const std::string_view> allowed,
                                                           std::string_view label) {
  std::vector<std::string_view> seen;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = s.find(',', start);
    std::string_view item = s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    bool known = false;
    for (auto w : allowed) known = known || w == item;
    if (!known) {
      std::string msg = std::string(label) + " must be a comma-separated subset of: ";
      for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (i > 0) msg += ", ";
        msg += allowed[i];
      }
      return std::unexpected(msg);
    }
    for (auto p : seen)
      if (p == item) return std::unexpected(std::string(label) + " must not contain duplicate values");
    seen.push_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return std::string(s);
}

std::expected<std::size_t, std::string> parse_rodero_server_path(std::string_view s) {
  if (s.size() > kServerPathMaxBytes || !quor_base::unicode::is_nfc(s))
    return std::unexpected(std::string("path must be NFC Unicode and at most 256 UTF-8 bytes"));
  std::vector<std::string_view> segments;
  for (std::size_t start = 0;;) {
    std::size_t slash = s.find('/', start);
    segments.push_back(s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.size() > kServerPathMaxSegments)
    return std::unexpected(std::string("path must have at most 32 segments"));
  for (auto seg : segments) {
    bool bad = seg.empty() || seg == "." || seg == ".." || seg.back() == ' ' || seg.back() == '.';
    for (std::size_t i = 0; !bad && i < seg.size();) {
      char32_t c = next_code_point(seg, i);
      bad = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '\\' || c == '%' || c == ':' || c == '<' || c == '>' ||
            c == '"' || c == '|' || c == '?' || c == '*';
    }
    if (!bad) {
      std::string stem(seg.substr(0, seg.find('.')));
      for (char& c : stem)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      for (auto r : kReservedStems) bad = bad || stem == r;
    }
    if (bad)
      return std::unexpected(
          std::string("path must have 1-32 portable relative segments without traversal, escapes or reserved names"));
  }
  bool folder_ok = segments.size() >= 2 && segments[0] == "rodero" &&
                   trim_white_space(segments[1]).size() == segments[1].size() &&
                   quor_base::text::utf16_units(segments[1]) <= kFolderNameMaxUtf16;
  if (!folder_ok)
    return std::unexpected(std::string("path must start with rodero/<folder>; folder name is at most 80 UTF-16 units"));
  return segments.size();
}

CheckResult parse_lowercase_sha256(std::string_view s) {
  if (!is_lower_hex64(s)) return std::unexpected(std::string("expected one lowercase SHA-256 value"));
  return text_value(tags::kLowercaseSha256, s);
}

CheckResult parse_entry_id(std::string_view s) {
  if (!is_lower_hex64(s))
    return std::unexpected(std::string("entry id must be exactly 64 lowercase hexadecimal characters"));
  return text_value(tags::kEntryId, s);
}

CheckResult parse_reviewed_plan_sha256(std::string_view s) {
  if (!is_lower_hex64(s))
    return std::unexpected(std::string("reviewed plan SHA-256 must be 64 lowercase hexadecimal characters"));
  return text_value(tags::kReviewedPlanSha256, s);
}

CheckResult parse_tolerance_pct(std::string_view s) {
  const std::string reason = "tolerance-pct must be a finite non-negative number";
  if (!decimal_float_syntax(s)) return std::unexpected(reason);
  // The syntax is checked above, so strtod reads exactly the text (the
  // program never changes its locale from "C").
  std::string copy(s);
  double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v) || v < 0.0) return std::unexpected(reason);
  if (v == 0.0) v = 0.0;  // negative zero is zero
  return Value{&command_tree::kF64, v};
}

CheckResult parse_completion_prefix(std::string_view s) {
  if (s.empty() || s.size() > kCompletionPrefixMaxBytes)
    return std::unexpected(std::string("completion prefix must contain 1 to 128 bytes"));
  return text_value(tags::kCompletionPrefix, s);
}

CheckResult parse_sv_library_limit(std::string_view s) {
  auto n = command_tree::parse_u64(s);
  if (!n || *n < 1 || *n > kSvLibraryLimitMax)
    return std::unexpected(std::string("SV library limit must be an integer from 1 to 64"));
  return Value{&command_tree::kU64, *n};
}

CheckResult parse_sv_library_filter(std::string_view s) {
  std::string_view t = trim_white_space(s);
  if (t.empty() || t.size() > kSvLibraryTextMaxBytes || has_control_byte(t))
    return std::unexpected(std::string("SV library filter must contain 1 to 128 non-control bytes"));
  return text_value(tags::kSvLibraryFilter, t);
}

CheckResult parse_sv_library_stable_id(std::string_view s) {
  bool ok = !s.empty() && s.size() <= kSvLibraryTextMaxBytes;
  for (char c : s) ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
  if (!ok)
    return std::unexpected(
        std::string("SV library stable ID must contain 1 to 128 lowercase letters, digits, or hyphens"));
  return text_value(tags::kSvLibraryStableId, s);
}

CheckResult parse_replacement_identifier(std::string_view s) {
  if (!is_sv_simple_identifier(s)) return std::unexpected(std::string("replacement must be a SystemVerilog identifier"));
  return text_value(tags::kReplacementIdentifier, s);
}

CheckResult parse_top_identifier(std::string_view s) {
  auto t = check_top_identifier(s);
  if (!t) return std::unexpected(std::move(t).error());
  return text_value(tags::kTopIdentifier, s);
}

CheckResult parse_define(std::string_view s) {
  if (s.empty() || s.size() > kDefineMaxBytes || has_control_byte(s))
    return std::unexpected(std::string("define must contain 1 to 4096 non-control bytes"));
  std::string_view name = s.substr(0, s.find('='));
  if (!check_top_identifier(name))
    return std::unexpected(std::string("define name must be a 1 to 128 byte SystemVerilog identifier"));
  return text_value(tags::kDefine, s);
}

CheckResult parse_tool_list(std::string_view s) {
  auto r = check_comma_subset(s, kToolWords, "tools");
  if (!r) return std::unexpected(std::move(r).error());
  return text_value(tags::kToolList, s);
}

CheckResult parse_target_list(std::string_view s) {
  auto r = check_comma_subset(s, kTargetWords, "targets");
  if (!r) return std::unexpected(std::move(r).error());
  return text_value(tags::kTargetList, s);
}

CheckResult parse_isa_value(std::string_view s) {
  if (trim_white_space(s).empty()) return std::unexpected(std::string("ISA value must not be empty"));
  return text_value(tags::kIsaValue, s);
}

CheckResult parse_run_id(std::string_view s) {
  bool ok = !s.empty() && s.size() <= kRunIdMaxBytes && is_ascii_alnum(s.front());
  for (char c : s) ok = ok && (is_ascii_alnum(c) || c == '.' || c == '-' || c == '_');
  if (!ok)
    return std::unexpected(std::string(
        "run id must contain 1-128 ASCII letters, digits, dots, underscores or hyphens and start with a letter or digit"));
  return text_value(tags::kRunId, s);
}

CheckResult parse_submission_id(std::string_view s) {
  bool ok = s.size() == kSubmissionIdBytes;
  for (char c : s) ok = ok && (is_ascii_alnum(c) || c == '_' || c == '-');
  if (!ok)
    return std::unexpected(
        std::string("submission id must contain exactly 24 ASCII letters, digits, underscores or hyphens"));
  return text_value(tags::kSubmissionId, s);
}

CheckResult parse_rodero_folder_path(std::string_view s) {
  auto n = parse_rodero_server_path(s);
  if (!n) return std::unexpected(std::move(n).error());
  if (*n != 2) return std::unexpected(std::string("folder path must be exactly rodero/<single folder>"));
  return text_value(tags::kRoderoFolderPath, s);
}

CheckResult parse_rodero_result_path(std::string_view s) {
  auto n = parse_rodero_server_path(s);
  if (!n) return std::unexpected(std::move(n).error());
  if (*n <= 2) return std::unexpected(std::string("result path must be rodero/<folder>/<result path>"));
  return text_value(tags::kRoderoResultPath, s);
}

using command_tree::custom;
using command_tree::ValueParser;
ValueParser sha256_parser() { return custom(tags::kLowercaseSha256, parse_lowercase_sha256); }
ValueParser entry_id_parser() { return custom(tags::kEntryId, parse_entry_id); }
ValueParser plan_sha256_parser() { return custom(tags::kReviewedPlanSha256, parse_reviewed_plan_sha256); }
ValueParser tolerance_parser() { return custom(command_tree::kF64, parse_tolerance_pct); }
ValueParser completion_prefix_parser() { return custom(tags::kCompletionPrefix, parse_completion_prefix); }
ValueParser sv_library_limit_parser() { return custom(command_tree::kU64, parse_sv_library_limit); }
ValueParser sv_library_filter_parser() { return custom(tags::kSvLibraryFilter, parse_sv_library_filter); }
ValueParser sv_library_stable_id_parser() { return custom(tags::kSvLibraryStableId, parse_sv_library_stable_id); }
ValueParser replacement_parser() { return custom(tags::kReplacementIdentifier, parse_replacement_identifier); }
ValueParser top_parser() { return custom(tags::kTopIdentifier, parse_top_identifier); }
ValueParser define_parser() { return custom(tags::kDefine, parse_define); }
ValueParser tool_list_parser() { return custom(tags::kToolList, parse_tool_list); }
ValueParser target_list_parser() { return custom(tags::kTargetList, parse_target_list); }
ValueParser isa_value_parser() { return custom(tags::kIsaValue, parse_isa_value); }
ValueParser run_id_parser() { return custom(tags::kRunId, parse_run_id); }
ValueParser submission_id_parser() { return custom(tags::kSubmissionId, parse_submission_id); }
ValueParser folder_path_parser() { return custom(tags::kRoderoFolderPath, parse_rodero_folder_path); }
ValueParser result_path_parser() { return custom(tags::kRoderoResultPath, parse_rodero_result_path); }

}  // namespace quor_cli
