#pragma once
// The one error of simulate v1; every message begins "RTL simulation", except
// synthesis and event-step errors, which keep their own text.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "rtl_engine/simulation/event_sim.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::simulation {

struct RtlSimulationError {
  enum class Kind : std::uint8_t {
    InvalidRequest,
    UnsupportedConstruct,
    ResourceLimitExceeded,
    ArithmeticOverflow,
    AllocationFailed,
    Synthesis,
    EventSim,
    JsonSerialization,
  };
  Kind kind = Kind::InvalidRequest;
  std::string text;  // reason, quantity or buffer name, or the writer's message
  std::uint64_t observed = 0;
  std::uint64_t maximum = 0;
  std::optional<synth::SynthError> synthesis;
  std::optional<event_sim::EventSimError> event_sim;

  static RtlSimulationError make(Kind kind, std::string text, std::uint64_t observed = 0, std::uint64_t maximum = 0) {
    RtlSimulationError r;
    r.kind = kind;
    r.text = std::move(text);
    r.observed = observed;
    r.maximum = maximum;
    return r;
  }
  static RtlSimulationError invalid_request(std::string text) { return make(Kind::InvalidRequest, std::move(text)); }
  static RtlSimulationError unsupported(std::string text) { return make(Kind::UnsupportedConstruct, std::move(text)); }
  static RtlSimulationError resource_limit(std::string quantity, std::uint64_t observed, std::uint64_t maximum) {
    return make(Kind::ResourceLimitExceeded, std::move(quantity), observed, maximum);
  }
  static RtlSimulationError overflow(std::string quantity) { return make(Kind::ArithmeticOverflow, std::move(quantity)); }
  static RtlSimulationError allocation(std::string buffer) { return make(Kind::AllocationFailed, std::move(buffer)); }
  static RtlSimulationError from_synthesis(synth::SynthError e) {
    RtlSimulationError r = make(Kind::Synthesis, {});
    r.synthesis = std::move(e);
    return r;
  }
  static RtlSimulationError from_event_sim(event_sim::EventSimError e) {
    RtlSimulationError r = make(Kind::EventSim, {});
    r.event_sim = std::move(e);
    return r;
  }

  std::string message() const;
  bool operator==(const RtlSimulationError&) const = default;
};

template <class T>
using RtlSimulationResult = std::expected<T, RtlSimulationError>;

}  // namespace quor_rtl_engine::simulation
