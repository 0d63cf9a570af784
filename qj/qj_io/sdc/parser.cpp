// The literal SDC subset reader. Nine commands, each in one fixed token form;
// no Tcl: no quoting, substitution, expressions or reordered options.
// Anything outside the subset stops the parse at its line.
#include "base/text/text.hpp"
#include "qj/qj_io/sdc/sdc.hpp"
#include "qj/qj_io/text/white_space.hpp"

namespace qj_io::sdc {
namespace {

using K = SdcSubsetErrorKind;
using Tokens = std::vector<std::string_view>;

SdcSubsetError unsupported(std::uint64_t line, std::string_view detail) {
  return SdcSubsetError::at(K::Unsupported, line, detail);
}
SdcSubsetError invalid_time(std::string_view token, std::uint64_t line) {
  return SdcSubsetError::at(K::InvalidTime, line, token);
}

SdcResult<std::string> identifier(std::string_view token, std::uint64_t line) {
  if (!is_sdc_identifier(token)) return std::unexpected(SdcSubsetError::at(K::InvalidIdentifier, line, token));
  return std::string(token);
}

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decimal nanoseconds with at most six fraction digits, as exact
// femtoseconds; zero, signs, exponents and overflow are refused.
SdcResult<std::uint64_t> parse_ns(std::string_view token, std::uint64_t line) {
  if (token.empty() || token.size() > 32) return std::unexpected(invalid_time(token, line));
  if (token.front() == '+' || token.front() == '-') return std::unexpected(invalid_time(token, line));
  if (token.find_first_of("eE") != std::string_view::npos) return std::unexpected(invalid_time(token, line));
  std::string_view whole = token, fraction;
  bool dotted = false;
  if (auto dot = token.find('.'); dot != std::string_view::npos) {
    whole = token.substr(0, dot);
    fraction = token.substr(dot + 1);
    dotted = true;
    if (fraction.find('.') != std::string_view::npos) return std::unexpected(invalid_time(token, line));
  }
  if (!is_digits(whole)) return std::unexpected(invalid_time(token, line));
  if (dotted && (fraction.size() > 6 || !is_digits(fraction))) return std::unexpected(invalid_time(token, line));
  std::uint64_t w = 0;
  for (char c : whole) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (__builtin_mul_overflow(w, 10, &w) || __builtin_add_overflow(w, d, &w))
      return std::unexpected(invalid_time(token, line));
  }
  std::uint64_t f = 0;
  for (char c : fraction) f = f * 10 + static_cast<std::uint64_t>(c - '0');
  for (std::size_t i = fraction.size(); i < 6; ++i) f *= 10;
  std::uint64_t fs = 0;
  if (__builtin_mul_overflow(w, 1000000, &fs) || __builtin_add_overflow(fs, f, &fs))
    return std::unexpected(invalid_time(token, line));
  if (fs == 0) return std::unexpected(invalid_time(token, line));
  return fs;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

Tokens split_ascii(std::string_view line) {
  Tokens out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

constexpr std::string_view kPathMessage = "path constraint must select exactly `-from [all_inputs] -to [all_outputs]`";

bool whole_interface_tail(const Tokens& t, std::size_t from) {
  return t[from] == "-from" && t[from + 1] == "[all_inputs]" && t[from + 2] == "-to" && t[from + 3] == "[all_outputs]";
}

SdcResult<void> require_whole_interface_path(const Tokens& t, std::size_t count, std::uint64_t line) {
  if (t.size() != count || !whole_interface_tail(t, count - 4)) return std::unexpected(unsupported(line, kPathMessage));
  return {};
}

SdcResult<SdcClockTransitionV1> parse_clock_transition(const Tokens& t, std::uint64_t line, std::string_view form) {
  if (t.size() != 4 || t[2] != "[get_clocks") return std::unexpected(unsupported(line, form));
  if (t[3].empty() || t[3].back() != ']') return std::unexpected(unsupported(line, "clock selector is not closed"));
  auto clock = identifier(t[3].substr(0, t[3].size() - 1), line);
  if (!clock) return std::unexpected(std::move(clock.error()));
  auto time = parse_ns(t[1], line);
  if (!time) return std::unexpected(std::move(time.error()));
  return SdcClockTransitionV1{std::move(*clock), *time};
}

SdcResult<SdcWholeInterfaceDelayV1> parse_io_delay(const Tokens& t, std::uint64_t line, SdcIoDelayDirectionV1 dir) {
  const std::string_view selector = dir == SdcIoDelayDirectionV1::Input ? "[all_inputs]" : "[all_outputs]";
  if (t.size() != 5 || t[2] != "-clock" || t[4] != selector)
    return std::unexpected(
        unsupported(line, "expected a literal delay, `-clock CLOCK`, and the matching whole-interface selector"));
  auto clock = identifier(t[3], line);
  if (!clock) return std::unexpected(std::move(clock.error()));
  auto time = parse_ns(t[1], line);
  if (!time) return std::unexpected(std::move(time.error()));
  return SdcWholeInterfaceDelayV1{dir, std::move(*clock), *time};
}

SdcResult<std::uint64_t> parse_path_delay(const Tokens& t, std::uint64_t line) {
  if (auto v = require_whole_interface_path(t, 6, line); !v) return std::unexpected(std::move(v.error()));
  return parse_ns(t[1], line);
}

SdcResult<SdcWholeInterfacePathConstraintV1> parse_multicycle_path(const Tokens& t, std::uint64_t line) {
  if (t.size() != 7 || !whole_interface_tail(t, 3))
    return std::unexpected(unsupported(
        line, "expected `set_multicycle_path CYCLES <-setup|-hold> -from [all_inputs] -to [all_outputs]`"));
  std::string_view digits = t[1];
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::uint64_t n = 0;
  bool ok = is_digits(digits);
  for (char c : digits) {
    if (!ok) break;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n > kMaxMulticycles) ok = false;
  }
  if (!ok || n == 0) return std::unexpected(unsupported(line, "multicycle count must be from 1 to 1000000"));
  const auto cycles = static_cast<std::uint32_t>(n);
  if (t[2] == "-setup") return SdcWholeInterfacePathConstraintV1{path::MulticycleSetup{cycles}};
  if (t[2] == "-hold") return SdcWholeInterfacePathConstraintV1{path::MulticycleHold{cycles}};
  return std::unexpected(unsupported(line, "multicycle path requires exactly one of `-setup` or `-hold`"));
}

// One accepted command, appended to the set being built.
SdcResult<void> parse_command(const Tokens& t, std::uint64_t line, SdcConstraintSetV1& set) {
  const std::string_view cmd = t[0];
  if (cmd == "create_clock") {
    if (t.size() != 7 || t[1] != "-name" || t[3] != "-period" || t[5] != "[get_ports")
      return std::unexpected(unsupported(line, "expected `create_clock -name NAME -period NS [get_ports {PORT}]`"));
    auto name = identifier(t[2], line);
    if (!name) return std::unexpected(std::move(name.error()));
    auto period = parse_ns(t[4], line);
    if (!period) return std::unexpected(std::move(period.error()));
    const std::string_view sel = t[6];
    if (sel.size() < 3 || sel.front() != '{' || !sel.ends_with("}]"))
      return std::unexpected(
          unsupported(line, "clock port must be one scalar `{PORT}` selector without Tcl substitution"));
    auto port = identifier(sel.substr(1, sel.size() - 3), line);
    if (!port) return std::unexpected(std::move(port.error()));
    set.clocks.push_back(SdcPrimaryClockV1{std::move(*name), std::move(*port), 0, SdcClockEdgeV1::Positive, *period});
    return {};
  }
  if (cmd == "set_clock_uncertainty") {
    auto v = parse_clock_transition(t, line, "expected `set_clock_uncertainty NS [get_clocks CLOCK]`");
    if (!v) return std::unexpected(std::move(v.error()));
    set.clock_uncertainties.push_back(SdcClockUncertaintyV1{std::move(v->clock), v->transition_fs});
    return {};
  }
  if (cmd == "set_clock_transition") {
    auto v = parse_clock_transition(t, line, "expected `set_clock_transition NS [get_clocks CLOCK]`");
    if (!v) return std::unexpected(std::move(v.error()));
    set.clock_transitions.push_back(std::move(*v));
    return {};
  }
  if (cmd == "set_input_delay" || cmd == "set_output_delay") {
    auto v = parse_io_delay(t, line, cmd == "set_input_delay" ? SdcIoDelayDirectionV1::Input : SdcIoDelayDirectionV1::Output);
    if (!v) return std::unexpected(std::move(v.error()));
    set.whole_interface_delays.push_back(std::move(*v));
    return {};
  }
  if (cmd == "set_false_path") {
    if (auto v = require_whole_interface_path(t, 5, line); !v) return v;
    set.whole_interface_paths.emplace_back(path::FalsePath{});
    return {};
  }
  if (cmd == "set_max_delay" || cmd == "set_min_delay") {
    auto v = parse_path_delay(t, line);
    if (!v) return std::unexpected(std::move(v.error()));
    if (cmd == "set_max_delay") {
      set.whole_interface_paths.emplace_back(path::MaxDelay{*v});
    } else {
      set.whole_interface_paths.emplace_back(path::MinDelay{*v});
    }
    return {};
  }
  if (cmd == "set_multicycle_path") {
    auto v = parse_multicycle_path(t, line);
    if (!v) return std::unexpected(std::move(v.error()));
    set.whole_interface_paths.push_back(std::move(*v));
    return {};
  }
  return std::unexpected(
      unsupported(line, "command `" + std::string(cmd) + "` is outside the literal bounded subset"));
}

}  // namespace

SdcResult<SdcConstraintSetV1> parse_sdc_subset_v1(quor_base::ByteView bytes) {
  if (bytes.empty()) return std::unexpected(SdcSubsetError::of(K::EmptyInput));
  if (bytes.size() > kMaxInputBytes) return std::unexpected(SdcSubsetError::of(K::InputTooLarge));
  if (bytes.find('\0') != quor_base::ByteView::npos) return std::unexpected(SdcSubsetError::of(K::NulByte));
  if (!quor_base::text::valid_utf8(bytes)) return std::unexpected(SdcSubsetError::of(K::InvalidUtf8));
  std::uint64_t lines = 0;
  for (char c : bytes) lines += c == '\n';
  if (bytes.back() != '\n') ++lines;
  if (lines > kMaxLines) return std::unexpected(SdcSubsetError::of(K::TooManyLines));

  SdcConstraintSetV1 set;
  std::uint64_t line_no = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t lf = bytes.find('\n', pos);
    std::string_view line = lf == quor_base::ByteView::npos ? bytes.substr(pos) : bytes.substr(pos, lf - pos);
    if (lf != quor_base::ByteView::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = lf == quor_base::ByteView::npos ? bytes.size() : lf + 1;
    ++line_no;
    const std::string_view trimmed = qj_io::text::trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (trimmed.find_first_of("#;\\") != std::string_view::npos)
      return std::unexpected(
          unsupported(line_no, "inline comments, command separators, and continuations are not accepted"));
    const Tokens tokens = split_ascii(trimmed);
    if (auto v = parse_command(tokens, line_no, set); !v) return std::unexpected(std::move(v.error()));
    const std::size_t entries = set.clock_uncertainties.size() + set.clock_transitions.size() +
                                set.whole_interface_delays.size() + set.whole_interface_paths.size();
    if (set.clocks.size() > kMaxClocks || entries > kMaxConstraints)
      return std::unexpected(SdcSubsetError::of(K::CountExceeded));
  }
  set.schema = std::string(kConstraintSetSchema);
  set.subset_id = std::string(kSubsetId);
  if (auto v = validate_constraint_set(set); !v) return std::unexpected(std::move(v.error()));
  return set;
}

}  // namespace qj_io::sdc
