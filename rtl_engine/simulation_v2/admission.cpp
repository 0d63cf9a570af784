#include "rtl_engine/simulation_v2/admission.hpp"

#include <set>

#include "base/num/checked.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::simulation_v2 {

using E = RtlSimulationV2Error;
namespace num = quor_base::num;

RtlSimulationSupportV2 support_contract() {
  RtlSimulationSupportV2 s;
  s.deterministic_event_order =
      "time ascending; input/reset updates before lexical clock updates; simultaneous register commit";
  s.timing_model = "zero-delay netlist events with 1ps integer clock schedules";
  s.supported_constructs = {
      "0/1/X/Z stimulus, register state, and bounded propagation",
      "multiple scalar positive-edge clocks with even periodPs and phasePs",
      "time-ordered complete input/reset schedules",
      "Boolean buf/not/and/or/xor/mux and positive-edge DFF cells",
      "constant-valued active-high or active-low asynchronous reset",
  };
  s.unsupported_constructs = {
      "drive strengths, wired resolution, tri-state drivers, and source-level X/Z constants",
      "delays, specify blocks, timing checks, and SystemVerilog event regions",
      "negative-edge storage, latches, memories, and dynamic processes",
      "behavioral testbenches, initial blocks, classes, DPI, UVM, and assertions",
      "external simulator fallback or report ingestion",
  };
  return s;
}

RtlSimulationCapabilitiesV2 capabilities() {
  RtlSimulationCapabilitiesV2 c;
  c.schema = kCapabilitiesSchema;
  c.operation_id = kOperationId;
  c.support = support_contract();
  return c;
}

SimStatus validate_schedule(std::string_view port, const std::vector<RtlSimulationTimedValueV2>& changes,
                            std::uint64_t max_time_ps, bool one_bit) {
  if (changes.empty() || changes.front().time_ps != 0)
    return std::unexpected(invalid("schedule `" + std::string(port) + "` must start at time 0"));
  auto bad = [&] {
    return std::unexpected(invalid("schedule `" + std::string(port) + "` has invalid time ordering or value width"));
  };
  auto bad_width = [&](const ValueList& v) { return v.empty() || (one_bit && v.size() != 1); };
  if (bad_width(changes.front().value_lsb0)) return bad();
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const auto& c = changes[i];
    if (c.time_ps <= changes[i - 1].time_ps || c.time_ps > max_time_ps || bad_width(c.value_lsb0)) return bad();
  }
  return {};
}

SimResult<RtlSimulationAdmissionV2> admit(const RtlSimulationRequestV2& request) {
  if (!synth::is_supported_identifier(request.top)) return std::unexpected(E::synthesis(synth::SynthError::invalid_top()));
  const auto& lim = request.limits;
  RtlSimulationAdmissionV2 a;
  a.schema = kAdmissionSchema;
  a.execution_model = kExecutionModel;

  if (request.sources.empty()) return std::unexpected(invalid("at least one saved SystemVerilog source is required"));
  if (request.sources.size() > kMaxSources)
    return std::unexpected(E::resource_limit("source count", request.sources.size(), kMaxSources));
  std::set<std::string_view> paths;
  std::uint64_t bytes = 0;
  for (const auto& s : request.sources) {
    if (s.path.empty() || !paths.insert(s.path).second)
      return std::unexpected(invalid("source paths must be nonempty and unique"));
    auto sum = num::add<std::uint64_t>(bytes, s.source.size());
    if (!sum) return std::unexpected(E::overflow("source bytes"));
    bytes = *sum;
  }
  if (bytes > kMaxSourceBytes) return std::unexpected(E::resource_limit("source bytes", bytes, kMaxSourceBytes));
  if (request.clocks.empty() || request.clocks.size() > kHardMaxClocks)
    return std::unexpected(E::resource_limit("clock count", request.clocks.size(), kHardMaxClocks));
  if (request.resets.size() > kMaxResets)
    return std::unexpected(E::resource_limit("reset count", request.resets.size(), kMaxResets));
  if (request.initial_register_values.size() > kMaxInitialRegisterValues)
    return std::unexpected(
        E::resource_limit("initial register values", request.initial_register_values.size(), kMaxInitialRegisterValues));
  if (lim.max_cycles_per_clock < 1 || lim.max_cycles_per_clock > kHardMaxCyclesPerClock)
    return std::unexpected(
        E::resource_limit("requested cycles per clock", lim.max_cycles_per_clock, kHardMaxCyclesPerClock));
  if (lim.max_time_ps < 1 || lim.max_time_ps > kHardMaxTimePs)
    return std::unexpected(E::resource_limit("requested time ps", lim.max_time_ps, kHardMaxTimePs));
  if (lim.max_events < 1 || lim.max_events > kHardMaxEvents)
    return std::unexpected(E::resource_limit("requested events", lim.max_events, kHardMaxEvents));

  std::uint64_t events = 0;
  std::set<std::string_view> controls;
  for (const auto& c : request.clocks) {
    if (auto ok = validate_signal_name(c.port); !ok) return std::unexpected(ok.error());
    if (!controls.insert(c.port).second) return std::unexpected(invalid("clock and reset ports must be unique"));
    if (c.period_ps % 2 != 0 || c.period_ps < 2 || c.period_ps > kMaxClockPeriodPs)
      return std::unexpected(E::unsupported("clock `" + c.port + "` requires an even periodPs in 2..=" +
                                            std::to_string(kMaxClockPeriodPs)));
    if (c.phase_ps >= c.period_ps) return std::unexpected(invalid("clock phasePs must be less than periodPs"));
    const std::uint64_t rising =
        lim.max_time_ps < c.phase_ps ? 0 : (lim.max_time_ps - c.phase_ps) / c.period_ps + 1;
    if (rising > lim.max_cycles_per_clock)
      return std::unexpected(E::resource_limit("clock cycles", rising, lim.max_cycles_per_clock));
    auto fall_phase = num::add<std::uint64_t>(c.phase_ps, c.period_ps / 2);
    if (!fall_phase) return std::unexpected(E::overflow("clock falling phase"));
    const std::uint64_t falling =
        lim.max_time_ps < *fall_phase ? 0 : (lim.max_time_ps - *fall_phase) / c.period_ps + 1;
    auto e1 = num::add<std::uint64_t>(events, rising);
    if (!e1) return std::unexpected(E::overflow("clock events"));
    auto e2 = num::add<std::uint64_t>(*e1, falling);
    if (!e2) return std::unexpected(E::overflow("clock events"));
    events = *e2;
    a.per_clock_cycles[c.port] = rising;
  }
  for (const auto& r : request.resets) {
    if (auto ok = validate_signal_name(r.port); !ok) return std::unexpected(ok.error());
    if (!controls.insert(r.port).second) return std::unexpected(invalid("clock and reset ports must be unique"));
    if (auto ok = validate_schedule(r.port, r.changes, lim.max_time_ps, true); !ok) return std::unexpected(ok.error());
    auto e = num::add<std::uint64_t>(events, r.changes.size());
    if (!e) return std::unexpected(E::overflow("reset events"));
    events = *e;
  }
  std::set<std::string_view> scheduled;
  for (const auto& s : request.input_schedules) {
    if (auto ok = validate_signal_name(s.port); !ok) return std::unexpected(ok.error());
    if (controls.contains(s.port) || !scheduled.insert(s.port).second)
      return std::unexpected(invalid("input schedule ports must be unique and must not be controls"));
    if (auto ok = validate_schedule(s.port, s.changes, lim.max_time_ps, false); !ok)
      return std::unexpected(ok.error());
    auto e = num::add<std::uint64_t>(events, s.changes.size());
    if (!e) return std::unexpected(E::overflow("input events"));
    events = *e;
  }
  if (events > lim.max_events) return std::unexpected(E::resource_limit("scheduled events", events, lim.max_events));

  a.source_count = request.sources.size();
  a.source_bytes = bytes;
  a.clock_count = request.clocks.size();
  a.reset_count = request.resets.size();
  a.scheduled_event_count = events;
  a.simulated_time_ps = lim.max_time_ps;
  return a;
}

std::string capabilities_indented_json(const RtlSimulationCapabilitiesV2& c) { return quor_json::to_indented(c); }
std::string admission_indented_json(const RtlSimulationAdmissionV2& a) { return quor_json::to_indented(a); }
quor_json::Result<RtlSimulationSupportV2> read_support(quor_base::ByteView bytes) {
  return quor_json::read<RtlSimulationSupportV2>(bytes);
}

}  // namespace quor_rtl_engine::simulation_v2
