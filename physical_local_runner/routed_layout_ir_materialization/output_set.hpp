#pragma once
// The five-file output set of the routed layout IR materialisation: the
// bridge's three documents, the run envelope written here and the local
// output-set manifest, whose SHA-256 is the set's identity.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "eda_artifacts/physical_routed_layout_ir_materialization.hpp"
#include "eda_artifacts/physical_run.hpp"
#include "engine_contracts/job.hpp"
#include "physical_runner_bridge/routed_layout_ir_materialization_job.hpp"

namespace quor_physical_local_runner::routed_layout_ir_materialization {

inline constexpr std::string_view kManifestSchema =
    "tessavirn.physical.local-routed-layout-ir-materialization-output-set.v0";
inline constexpr std::string_view kOperationContractId = "physical-routed-layout-ir-materialization-job.v0";
inline constexpr std::string_view kRunnerVersion = "0.1.0-source-unqualified";
inline constexpr std::string_view kRunEnvelopeSchema = "physical-routed-layout-ir-materialization-run-envelope.v0";
inline constexpr std::string_view kRunKind = "synthetic_routed_layout_ir_materialization.v0";
inline constexpr std::string_view kManifestFileName = ".tessavirn-output-set.json";
inline constexpr std::uint64_t kManifestBound = 65536;
inline constexpr std::uint64_t kSetBound = 13631488;

// One output of the set: its reference texts, file name and byte bound.
struct OutputRow {
  std::string_view artifact_id;
  std::string_view role;
  std::string_view artifact_schema;
  std::string_view file_name;
  std::uint64_t bound;
};
// Projection, layout IR, evidence, run envelope.
extern const std::array<OutputRow, 4> kOutputRows;

struct PhysicalRoutedLayoutIrLocalOutputManifestEntryV0 {
  std::string artifact_id;
  std::string role;
  std::string artifact_schema;
  std::string sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
  bool operator==(const PhysicalRoutedLayoutIrLocalOutputManifestEntryV0&) const = default;
};

struct PhysicalRoutedLayoutIrLocalOutputSetManifestV0 {
  std::string schema;
  std::string job_sha256;
  std::string operation_contract_id;
  std::string numeric_policy_id;
  std::string runner_version;
  std::vector<PhysicalRoutedLayoutIrLocalOutputManifestEntryV0> outputs;
  bool operator==(const PhysicalRoutedLayoutIrLocalOutputSetManifestV0&) const = default;
};

using RunEnvelope = quor_eda_artifacts::physical_routed_layout_ir_materialization::PhysicalRoutedLayoutIrMaterializationRunEnvelopeV0;

struct OutputSet {
  quor_physical_runner_bridge::routed_layout_ir_materialization_job::PhysicalRoutedLayoutIrMaterializationBridgeOutputV0
      bridge_output;
  RunEnvelope run_envelope;
  quor_base::Bytes run_envelope_bytes;
  std::string run_envelope_sha256;
  PhysicalRoutedLayoutIrLocalOutputSetManifestV0 manifest;
  quor_base::Bytes manifest_bytes;
  std::string set_sha256;
  std::string job_sha256;
};

[[nodiscard]] quor_eda_artifacts::PhysicalRunArtifactRefV0 run_ref(const quor_engine_contracts::EngineArtifactRefV1& ref);

// Any failure is the stage's internal one.
[[nodiscard]] std::expected<OutputSet, std::monostate> build_output_set(
    const quor_engine_contracts::EngineJobV1& job, std::string_view job_sha256,
    quor_physical_runner_bridge::routed_layout_ir_materialization_job::PhysicalRoutedLayoutIrMaterializationBridgeOutputV0
        bridge_output);

// Strict: exactly the declared keys (or the array form); values unchecked.
[[nodiscard]] quor_json::Result<PhysicalRoutedLayoutIrLocalOutputSetManifestV0> read_manifest(
    quor_base::ByteView bytes);
// The fixed values, the job and each entry's row and bounds.
[[nodiscard]] bool manifest_valid(const PhysicalRoutedLayoutIrLocalOutputSetManifestV0& manifest,
                                  std::string_view job_sha256);

}  // namespace quor_physical_local_runner::routed_layout_ir_materialization

#define QUOR_RLIM_RECORD(Type, ...)                                                         \
  template <>                                                                               \
  struct quor_json::Describe<quor_physical_local_runner::routed_layout_ir_materialization::Type> { \
    using T = quor_physical_local_runner::routed_layout_ir_materialization::Type;           \
    static constexpr auto json = record<T>(#Type, __VA_ARGS__);                             \
  };
QUOR_RLIM_RECORD(PhysicalRoutedLayoutIrLocalOutputManifestEntryV0, field<&T::artifact_id>("artifact_id"),
                 field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
                 field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"))
QUOR_RLIM_RECORD(PhysicalRoutedLayoutIrLocalOutputSetManifestV0, field<&T::schema>("schema"),
                 field<&T::job_sha256>("job_sha256"), field<&T::operation_contract_id>("operation_contract_id"),
                 field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::runner_version>("runner_version"),
                 field<&T::outputs>("outputs"))
#undef QUOR_RLIM_RECORD
