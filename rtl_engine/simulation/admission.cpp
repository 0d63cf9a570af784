#include <set>

#include "base/num/checked.hpp"
#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/simulation/simulation.hpp"
#include "rtl_engine/synth/token.hpp"

namespace quor_rtl_engine::simulation {

namespace num = quor_base::num;
using E = RtlSimulationError;

RtlSimulationResult<void> validate_control_name(std::string_view role, std::string_view name) {
  // Canonical: no white space at either end and no control character.
  if (name.empty() || name.size() > kMaxControlNameBytes || !quor_eda_artifacts::is_canonical_name(name)) {
    return std::unexpected(E::invalid_request(std::string(role) + " port name is empty, non-canonical, or too long"));
  }
  return {};
}

RtlSimulationResult<RtlSimulationAdmissionV1> admit(const RtlSimulationRequestV1& request) {
  if (!synth::is_supported_identifier(request.top)) return std::unexpected(E::from_synthesis(synth::SynthError::invalid_top()));
  if (request.sources.empty()) {
    return std::unexpected(E::invalid_request("at least one saved SystemVerilog source is required"));
  }
  if (request.sources.size() > kMaxSources) {
    return std::unexpected(E::resource_limit("source count", request.sources.size(), kMaxSources));
  }
  std::set<std::string_view> paths;
  std::uint64_t total = 0;
  for (const RtlSourceV1& s : request.sources) {
    if (s.path.empty() || !paths.insert(s.path).second) {
      return std::unexpected(E::invalid_request("source path `" + s.path + "` is empty or duplicated"));
    }
    auto sum = num::add<std::uint64_t>(total, s.source.size());
    if (!sum) return std::unexpected(E::overflow("source bytes"));
    total = *sum;
  }
  if (total > kMaxSourceBytes) return std::unexpected(E::resource_limit("source bytes", total, kMaxSourceBytes));
  if (auto r = validate_control_name("clock", request.clock.port); !r) return std::unexpected(r.error());
  const std::uint64_t period = request.clock.period_ps;
  if (period < kMinClockPeriodPs || period > kMaxClockPeriodPs) {
    return std::unexpected(E::resource_limit("clock period ps", period, kMaxClockPeriodPs));
  }
  if (request.reset) {
    if (auto r = validate_control_name("reset", request.reset->port); !r) return std::unexpected(r.error());
    if (request.reset->port == request.clock.port) {
      return std::unexpected(E::invalid_request("clock and reset ports must be distinct"));
    }
  }
  if (request.cycles.empty()) return std::unexpected(E::invalid_request("at least one stimulus cycle is required"));
  const std::uint64_t max_cycles = request.limits.max_cycles;
  if (max_cycles < 1 || max_cycles > kHardMaxCycles) {
    return std::unexpected(E::resource_limit("requested cycle limit", max_cycles, kHardMaxCycles));
  }
  const std::uint64_t max_time = request.limits.max_time_ps;
  if (max_time < 1 || max_time > kHardMaxTimePs) {
    return std::unexpected(E::resource_limit("requested time limit ps", max_time, kHardMaxTimePs));
  }
  const std::uint64_t cycles = request.cycles.size();
  if (cycles > max_cycles) return std::unexpected(E::resource_limit("stimulus cycles", cycles, max_cycles));
  if (request.reset && request.reset->assert_cycles > cycles) {
    return std::unexpected(E::invalid_request("reset assertCycles exceeds stimulus cycle count"));
  }
  auto time = num::mul<std::uint64_t>(period, cycles);
  if (!time) return std::unexpected(E::overflow("simulated time"));
  if (*time > max_time) return std::unexpected(E::resource_limit("simulated time ps", *time, max_time));
  auto steps = num::mul<std::uint64_t>(2, cycles);
  if (!steps) return std::unexpected(E::overflow("transition steps"));
  return RtlSimulationAdmissionV1{std::string(kAdmissionSchema),
                                  true,
                                  request.sources.size(),
                                  total,
                                  cycles,
                                  *steps,
                                  *time,
                                  kHardMaxCycles,
                                  kHardMaxTimePs,
                                  std::string(kExecutionModel)};
}

}  // namespace quor_rtl_engine::simulation
