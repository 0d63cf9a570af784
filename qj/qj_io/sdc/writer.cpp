// The canonical SDC text of a constraint set and its round trip. The text is
// the set's identity, so its form is fixed: five command groups in order,
// single spaces, exact nanoseconds, "\n" after every line.
#include "qj/qj_io/sdc/sdc.hpp"

namespace qj_io::sdc {
namespace {

constexpr std::string_view kAllPaths = " -from [all_inputs] -to [all_outputs]\n";

void append_path(std::string& out, const SdcWholeInterfacePathConstraintV1& p) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, path::FalsePath>) {
          out += "set_false_path";
        } else if constexpr (std::is_same_v<V, path::MaxDelay>) {
          out += "set_max_delay " + format_fs_as_ns(v.delay_fs);
        } else if constexpr (std::is_same_v<V, path::MinDelay>) {
          out += "set_min_delay " + format_fs_as_ns(v.delay_fs);
        } else if constexpr (std::is_same_v<V, path::MulticycleSetup>) {
          out += "set_multicycle_path " + std::to_string(v.cycles) + " -setup";
        } else {
          out += "set_multicycle_path " + std::to_string(v.cycles) + " -hold";
        }
      },
      p);
  out += kAllPaths;
}

}  // namespace

std::string format_fs_as_ns(std::uint64_t fs) {
  const std::uint64_t whole = fs / 1000000, fraction = fs % 1000000;
  std::string out = std::to_string(whole);
  if (fraction == 0) return out;
  std::string digits = std::to_string(fraction);
  digits.insert(0, 6 - digits.size(), '0');
  while (digits.back() == '0') digits.pop_back();
  out += '.';
  out += digits;
  return out;
}

SdcResult<std::string> export_canonical_sdc_subset_v1(const SdcConstraintSetV1& set) {
  if (auto v = validate_constraint_set(set); !v) return std::unexpected(std::move(v.error()));
  std::string out;
  for (const auto& c : set.clocks)
    out += "create_clock -name " + c.name + " -period " + format_fs_as_ns(c.period_fs) + " [get_ports {" + c.port +
           "}]\n";
  for (const auto& u : set.clock_uncertainties)
    out += "set_clock_uncertainty " + format_fs_as_ns(u.uncertainty_fs) + " [get_clocks " + u.clock + "]\n";
  for (const auto& t : set.clock_transitions)
    out += "set_clock_transition " + format_fs_as_ns(t.transition_fs) + " [get_clocks " + t.clock + "]\n";
  for (const auto& d : set.whole_interface_delays) {
    if (d.direction == SdcIoDelayDirectionV1::Input) {
      out += "set_input_delay " + format_fs_as_ns(d.delay_fs) + " -clock " + d.clock + " [all_inputs]\n";
    } else {
      out += "set_output_delay " + format_fs_as_ns(d.delay_fs) + " -clock " + d.clock + " [all_outputs]\n";
    }
  }
  for (const auto& p : set.whole_interface_paths) append_path(out, p);
  return out;
}

SdcResult<std::string> verify_sdc_subset_round_trip_v1(const SdcConstraintSetV1& set) {
  auto text = export_canonical_sdc_subset_v1(set);
  if (!text) return text;
  auto parsed = parse_sdc_subset_v1(*text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (!(*parsed == set)) return std::unexpected(SdcSubsetError::of(SdcSubsetErrorKind::RoundTripChanged));
  return text;
}

}  // namespace qj_io::sdc
