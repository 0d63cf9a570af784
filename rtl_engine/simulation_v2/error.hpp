#pragma once
// The error values of the four-state simulator and the small helpers every
// stage shares: request errors, fallible filled sequences, digests and the
// port-name rule.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "eda_artifacts/logic_netlist.hpp"
#include "rtl_engine/simulation_v2/request.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::simulation_v2 {

struct RtlSimulationV2Error {
  // Declaration order is observable.
  enum class Kind : std::uint8_t {
    InvalidRequest,
    Unsupported,
    ResourceLimit,
    ArithmeticOverflow,
    Allocation,
    InvalidReceipt,
    Synthesis,
    Netlist,
    Json,
  };
  Kind kind = Kind::InvalidRequest;
  // The detail of InvalidRequest/Unsupported, the name of ResourceLimit,
  // ArithmeticOverflow and Allocation, the reason of InvalidReceipt, the
  // writer text of Json.
  std::string text;
  std::uint64_t observed = 0;
  std::uint64_t maximum = 0;
  std::variant<std::monostate, synth::SynthError, quor_eda_artifacts::LogicNetlistError> cause;

  static RtlSimulationV2Error unsupported(std::string text);
  static RtlSimulationV2Error resource_limit(std::string_view name, std::uint64_t observed, std::uint64_t maximum);
  static RtlSimulationV2Error overflow(std::string_view name);
  static RtlSimulationV2Error allocation(std::string_view name);
  static RtlSimulationV2Error invalid_receipt(std::string_view reason);
  static RtlSimulationV2Error synthesis(synth::SynthError e);
  static RtlSimulationV2Error netlist(quor_eda_artifacts::LogicNetlistError e);
  static RtlSimulationV2Error json(std::string text);

  // The display text.
  std::string message() const;
  bool operator==(const RtlSimulationV2Error&) const = default;
};

template <class T>
using SimResult = std::expected<T, RtlSimulationV2Error>;
using SimStatus = std::expected<void, RtlSimulationV2Error>;

// InvalidRequest carrying a copy of the text.
RtlSimulationV2Error invalid(std::string_view text);

// `count` copies of `fill`, or Allocation naming `name`.
SimResult<ValueList> filled_values(std::uint64_t count, RtlLogicValueV2 fill, std::string_view name);

std::string sha256_hex(std::string_view bytes);

inline constexpr std::size_t kMaxSignalNameBytes = 1024;
// 1 to 1024 bytes and no Unicode Cc character.
SimStatus validate_signal_name(std::string_view name);

}  // namespace quor_rtl_engine::simulation_v2
