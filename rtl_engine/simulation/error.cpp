#include "rtl_engine/simulation/error.hpp"

namespace quor_rtl_engine::simulation {

std::string RtlSimulationError::message() const {
  switch (kind) {
    case Kind::InvalidRequest:
      return "RTL simulation request is invalid: " + text;
    case Kind::UnsupportedConstruct:
      return "RTL simulation subset does not support: " + text;
    case Kind::ResourceLimitExceeded:
      return "RTL simulation resource limit exceeded for " + text + ": observed " + std::to_string(observed) +
             ", maximum " + std::to_string(maximum);
    case Kind::ArithmeticOverflow:
      return "RTL simulation arithmetic overflow while computing " + text;
    case Kind::AllocationFailed:
      return "RTL simulation allocation failed for " + text;
    case Kind::Synthesis:
      return synthesis ? synthesis->text() : std::string();
    case Kind::EventSim:
      return event_sim ? event_sim->message() : std::string();
    case Kind::JsonSerialization:
      return "RTL simulation JSON serialization failed: " + text;
  }
  return {};
}

}  // namespace quor_rtl_engine::simulation
