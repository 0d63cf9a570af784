#pragma once
// The waveform of a run as Value Change Dump text: every signal declared once
// as a wire, the initial values under $dumpvars, then every signal at every
// sample time. A pure function of its inputs, bounded to 16 MiB.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_engine/simulation_v2/documents.hpp"

namespace quor_rtl_engine::simulation_v2 {

inline constexpr std::uint64_t kMaxVcdBytes = 16777216;
// The reason given when a value to dump is missing or has another width than
// its signal.
inline constexpr std::string_view kVcdValueMismatch = "waveform values do not match the prepared signals";

// Base-94 code over "!".."~", least significant character first.
std::string vcd_identifier(std::uint64_t index);
// Every character other than [A-Za-z0-9_$] becomes one "_".
std::string vcd_reference(std::string_view name);

SimStatus push_vcd(std::string& text, std::string_view piece);
// Fails when the value list is not exactly `width` long.
SimStatus push_vcd_value(std::string& text, std::string_view code, std::uint64_t width, const ValueList& value);

SimResult<std::string> render_vcd(const PreparedSimulationV2& prepared,
                                  const std::vector<RtlSimulationTraceSampleV2>& samples,
                                  const NamedValueLists& initial_inputs, const NamedValueLists& initial_outputs,
                                  const NamedValues& initial_registers);

}  // namespace quor_rtl_engine::simulation_v2
