#pragma once
// What every stage of the bridge shares: the engine id, the physical
// implementation descriptor, the digest text, and the positional job check of
// the route stages.
#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"
#include "engine_contracts/contract_error.hpp"
#include "engine_contracts/job.hpp"

namespace quor_physical_runner_bridge {

inline constexpr std::string_view kPhysicalEngineId = "physical-implementation";
inline constexpr std::string_view kImplementOperationId = "implement";
inline constexpr std::string_view kImplementContractId = "physical-implementation-request.v0";

// {"physical-implementation", "implement", "physical-implementation-request.v0"}
[[nodiscard]] quor_engine_contracts::EngineOperationV1 physical_implementation_operation_v0();

// SHA-256 as 64 lowercase hex digits.
using quor_base::hash::sha256_hex;

// The three logic netlist schemas.
[[nodiscard]] bool is_logic_netlist_schema(std::string_view schema);

namespace detail {

// One input position of a route stage job: the role, the accepted schemas
// (a logic netlist position accepts all three) and, for one stage, the fixed
// artifact id.
struct RoutePosition {
  std::string_view role;
  std::string_view schema;  // empty: any logic netlist schema
  std::string_view artifact_id = {};
};

struct RouteStageSpec {
  std::string_view word;          // the operation id
  std::string_view contract_id;   // "physical-" + word + "-job.v0"
  bool checks_placement;
  bool single_slot_half_gib;      // exactly one CPU slot and at most 512 MiB
  std::span<const RoutePosition> positions;
};

// The validation kinds that open every route stage's error enumeration, in
// their order, with the code words the route evidence execution reports.
enum class RouteValidationKind : std::uint8_t {
  InvalidJob,
  UnsupportedOperation,
  UnsupportedPlacement,
  UnsupportedResources,
  InputIdentity,
};
[[nodiscard]] std::string_view code_word(RouteValidationKind kind);

struct RouteValidation {
  RouteValidationKind kind;
  quor_engine_contracts::EngineContractError contract;  // InvalidJob only
};

[[nodiscard]] quor_engine_contracts::EngineOperationV1 route_stage_operation(const RouteStageSpec& spec);

// In order: the job contract, the operation triple, placement (where the
// stage checks it), a CPU-only request (and the one-slot rule), the input
// count, then each position's artifact id (where fixed), role and schema.
[[nodiscard]] std::expected<void, RouteValidation> validate_route_stage_job(const quor_engine_contracts::EngineJobV1& job,
                                                                          const RouteStageSpec& spec);

}  // namespace detail

}  // namespace quor_physical_runner_bridge

namespace quor_physical_runner_bridge {

// One document a stage returns: its canonical bytes, their digest and the
// fixed identity of the document and of the stage that made it.
struct PhysicalBridgeOutputV0 {
  quor_base::Bytes bytes;
  std::string sha256;
  std::string_view artifact_id;
  std::string_view role;
  std::string_view artifact_schema;
  std::string_view numeric_policy_id;
};

}  // namespace quor_physical_runner_bridge
