#include "rtl_engine/simulation_v2/vcd.hpp"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "base/num/checked.hpp"

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;

namespace {

char vcd_letter(RtlLogicValueV2 v) {
  switch (v) {
    case RtlLogicValueV2::Zero:
      return '0';
    case RtlLogicValueV2::One:
      return '1';
    case RtlLogicValueV2::X:
      return 'x';
    case RtlLogicValueV2::Z:
      return 'z';
  }
  return 'x';
}

enum class Source : std::uint8_t { Input, Output, Register };

struct Signal {
  std::string code;
  std::string name;  // the source name, unchanged
  std::uint64_t width = 1;
  Source source = Source::Input;
  std::size_t rank = 0;  // registers: position of the name among the sorted register names
};

// Length of one UTF-8 sequence from its lead byte; stray bytes count alone.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xf0 && lead <= 0xf7) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace

std::string vcd_identifier(std::uint64_t index) {
  std::string code;
  std::uint64_t n = index;
  while (true) {
    code.push_back(static_cast<char>(n % 94 + 33));
    if (n < 94) break;
    n = n / 94 - 1;
  }
  return code;
}

std::string vcd_reference(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '$';
    if (keep) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    out.push_back('_');
    std::size_t len = c < 0x80 ? 1 : utf8_length(c);
    // Only whole continuation runs belong to the character.
    std::size_t step = 1;
    while (step < len && i + step < name.size() && (static_cast<unsigned char>(name[i + step]) & 0xc0) == 0x80) ++step;
    i += step;
  }
  return out;
}

SimStatus push_vcd(std::string& text, std::string_view piece) {
  auto total = quor_base::num::add<std::uint64_t>(text.size(), piece.size());
  if (!total) return std::unexpected(E::overflow("VCD bytes"));
  if (*total > kMaxVcdBytes) return std::unexpected(E::resource_limit("VCD bytes", *total, kMaxVcdBytes));
  try {
    if (text.capacity() < *total) text.reserve(std::min<std::size_t>(std::max<std::size_t>(*total, text.capacity() * 2), kMaxVcdBytes));
  } catch (const std::bad_alloc&) {
    return std::unexpected(E::allocation("VCD"));
  } catch (const std::length_error&) {
    return std::unexpected(E::allocation("VCD"));
  }
  text.append(piece);
  return {};
}

SimStatus push_vcd_value(std::string& text, std::string_view code, std::uint64_t width, const ValueList& value) {
  // A value of another width than its declaration would make the dump lie
  // about the run; it can only come from samples that do not belong to the
  // prepared ports.
  if (value.size() != width) return std::unexpected(E::invalid_receipt(kVcdValueMismatch));
  std::string line;
  if (width == 1) {
    line.push_back(vcd_letter(value[0]));
  } else {
    line.push_back('b');
    for (std::uint64_t i = width; i-- > 0;) line.push_back(vcd_letter(value[i]));
    line.push_back(' ');
  }
  line.append(code);
  line.push_back('\n');
  return push_vcd(text, line);
}

SimResult<std::string> render_vcd(const PreparedSimulationV2& prepared,
                                  const std::vector<RtlSimulationTraceSampleV2>& samples,
                                  const NamedValueLists& initial_inputs, const NamedValueLists& initial_outputs,
                                  const NamedValues& initial_registers) {
  std::vector<Signal> signals;
  std::uint64_t index = 0;
  for (const auto& p : prepared.input_ports) signals.push_back({vcd_identifier(index++), p.name, p.width, Source::Input});
  for (const auto& p : prepared.output_ports)
    signals.push_back({vcd_identifier(index++), p.name, p.width, Source::Output});
  std::vector<std::string_view> register_names;
  for (const auto& r : prepared.registers) register_names.push_back(r.name);
  std::sort(register_names.begin(), register_names.end());
  register_names.erase(std::unique(register_names.begin(), register_names.end()), register_names.end());
  for (const auto& r : prepared.registers) {
    const auto rank = static_cast<std::size_t>(
        std::lower_bound(register_names.begin(), register_names.end(), std::string_view(r.name)) -
        register_names.begin());
    signals.push_back({vcd_identifier(index++), r.name, 1, Source::Register, rank});
  }

  std::string text;
#define QUOR_VCD_TRY(expr)                                      \
  do {                                                          \
    if (auto ok_ = (expr); !ok_) return std::unexpected(ok_.error()); \
  } while (0)
  QUOR_VCD_TRY(push_vcd(text, "$date\n  deterministic owned RTL simulation v2\n$end\n"));
  QUOR_VCD_TRY(push_vcd(text, "$version\n  quor-rtl-engine\n$end\n"));
  QUOR_VCD_TRY(push_vcd(text, "$timescale 1ps $end\n"));
  QUOR_VCD_TRY(push_vcd(text, "$scope module " + vcd_reference(prepared.top) + " $end\n"));
  for (const auto& s : signals)
    QUOR_VCD_TRY(push_vcd(text, "$var wire " + std::to_string(s.width) + " " + s.code + " " + vcd_reference(s.name) +
                                    " $end\n"));
  QUOR_VCD_TRY(push_vcd(text, "$upscope $end\n$enddefinitions $end\n$dumpvars\n"));
  // Every signal's value must be in the map of its source: the maps and
  // the signal list come from the same prepared ports and registers, and a
  // gap is refused rather than drawn as unknown.
  // A register map normally holds exactly the prepared names, so one ordered
  // walk finds each register at its rank; a name found elsewhere is searched.
  std::vector<NamedValues::const_iterator> by_rank;
  ValueList one(1);
  auto dump = [&](const NamedValueLists& in, const NamedValueLists& out, const NamedValues& regs) -> SimStatus {
    by_rank.clear();
    for (auto it = regs.begin(); it != regs.end(); ++it) by_rank.push_back(it);
    for (const auto& s : signals) {
      SimStatus ok;
      if (s.source == Source::Register) {
        auto it = s.rank < by_rank.size() && by_rank[s.rank]->first == s.name ? by_rank[s.rank] : regs.find(s.name);
        if (it == regs.end()) return std::unexpected(E::invalid_receipt(kVcdValueMismatch));
        one[0] = it->second;
        ok = push_vcd_value(text, s.code, 1, one);
      } else {
        const NamedValueLists& m = s.source == Source::Input ? in : out;
        auto it = m.find(s.name);
        if (it == m.end()) return std::unexpected(E::invalid_receipt(kVcdValueMismatch));
        ok = push_vcd_value(text, s.code, s.width, it->second);
      }
      if (!ok) return ok;
    }
    return {};
  };
  QUOR_VCD_TRY(dump(initial_inputs, initial_outputs, initial_registers));
  QUOR_VCD_TRY(push_vcd(text, "$end\n"));
  for (const auto& sample : samples) {
    QUOR_VCD_TRY(push_vcd(text, "#" + std::to_string(sample.time_ps) + "\n"));
    QUOR_VCD_TRY(dump(sample.inputs_lsb0, sample.outputs_lsb0, sample.register_values));
  }
#undef QUOR_VCD_TRY
  return text;
}

}  // namespace quor_rtl_engine::simulation_v2
