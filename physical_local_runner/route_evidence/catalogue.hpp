#pragma once
// The nine generic route-evidence stages and every constant that differs
// between them: the operation a job names, its inputs with their read
// bounds, the one artifact each stage commits, its numeric policy, its
// manifest schema and its failure codes. Every table is indexed by the kind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine_contracts/job.hpp"

namespace quor_physical_local_runner::route_evidence {

enum class RouteEvidenceKind : std::uint8_t {
  RouteDemandTrackGraphProjection,
  NetDemandCommodityGraphProjection,
  NetTerminalAnchorGraphProjection,
  RouteSearchProblemProjection,
  RouteSearchPolicyMaterialization,
  RouteCongestionSummary,
  RouteCongestionScreening,
  RouteCenterlineProjection,
  RouteEvidenceClosure,
};
inline constexpr std::size_t kRouteEvidenceKinds = 9;

inline constexpr std::uint64_t kKiB = 1024;
inline constexpr std::uint64_t kMiB = 1024 * kKiB;

// One input position: the role and schema it must carry and how many bytes
// the stage reads of it. An empty schema is any of the three logic netlist
// schemas.
struct RouteEvidenceInput {
  std::string_view role;
  std::string_view schema;
  std::uint64_t read_bound;
};

struct RouteEvidenceStage {
  RouteEvidenceKind kind;
  std::string_view stage_name;    // names the failure codes
  std::string_view engine_word;   // "physical-" + operation id
  std::string_view operation_id;
  std::string_view contract_id;   // also the manifest's operation contract
  std::span<const RouteEvidenceInput> inputs;
  std::string_view artifact_id;
  std::string_view artifact_role;
  std::string_view artifact_schema;
  std::string_view file_name;
  std::uint64_t artifact_bound;
  std::string_view numeric_policy_id;
  std::string_view manifest_schema;
  std::string_view failure_prefix;  // "physical.local_runner." + stage name
  std::string_view record_key;      // the document's key in a readback record
  std::string_view readback_word;   // the readback command
};

extern const std::array<RouteEvidenceStage, kRouteEvidenceKinds> kRouteEvidenceStages;

inline const RouteEvidenceStage& stage_of(RouteEvidenceKind kind) {
  return kRouteEvidenceStages[static_cast<std::size_t>(kind)];
}
inline constexpr std::size_t index_of(RouteEvidenceKind kind) { return static_cast<std::size_t>(kind); }

inline constexpr std::string_view kEngineId = "physical-implementation";
inline constexpr std::string_view kManifestFileName = ".tessavirn-output-set.json";
inline constexpr std::uint64_t kManifestBound = 65536;
inline constexpr std::string_view kRunnerVersion = "0.1.0";
inline constexpr std::string_view kBuildQualifier = "-source-unqualified";
inline constexpr std::string_view kManifestRunnerVersion = "0.1.0-source-unqualified";

namespace code {
inline constexpr std::string_view kUnsupported = "physical.local_runner.route_evidence_unsupported";
inline constexpr std::string_view kMaxWallTime = "physical.local_runner.max_wall_time";
inline constexpr std::string_view kReadbackPrefix = "physical.local_runner.route_evidence_readback.";
}  // namespace code

// The job's stage: engine id, operation id and contract id all byte-equal
// to one stage's operation, tested in kind order.
[[nodiscard]] std::optional<RouteEvidenceKind> kind_from_job(const quor_engine_contracts::EngineJobV1& job);

// "input", "output" and "output_conflict" give the suffixed codes; any other
// word the bare stage prefix.
[[nodiscard]] std::string failure_code(RouteEvidenceKind kind, std::string_view suffix);

// The code of one variant of the stage's bridge job error, by its position
// in declaration order, for the stages that have per-variant codes (0 to 4
// and 8); nullopt for the others or a position past the enumeration.
[[nodiscard]] std::optional<std::string> bridge_variant_code(RouteEvidenceKind kind, std::size_t variant);

// The logic netlist position's schema rule.
[[nodiscard]] bool input_schema_matches(const RouteEvidenceInput& input, std::string_view schema);

}  // namespace quor_physical_local_runner::route_evidence
