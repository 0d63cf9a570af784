#include "physical_local_runner/artifact_store/result_validation.hpp"

#include <algorithm>
#include <array>

#include "base/hash/sha256.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"
#include "physical_local_runner/cli_capabilities.hpp"

namespace quor_physical_local_runner::artifact_store {

namespace {

// The commands whose results the store keeps.
constexpr std::array<std::string_view, 23> kStorableCommands{
    "pdn-stripe-plan",
    "optimize-clock-tree",
    "optimize-global-route",
    "optimize-detailed-route",
    "verify-detailed-route",
    "optimize-placement",
    "placement-legalize",
    "placement-pipeline-manifest",
    "placement-pipeline-run",
    "placement-seed-grid",
    "single-clock-tree",
    "two-pin-manhattan-route",
    "two-pin-manhattan-route-congestion",
    "two-pin-obstacle-route",
    "multi-net-obstacle-route",
    "two-pin-obstacle-route-bend-aware",
    "multi-net-obstacle-route-bend-aware",
    "multi-net-uniform-capacity-route",
    "multi-net-edge-capacity-route",
    "multi-net-congestion-cost-route",
    "multi-net-congestion-cost-route-improve",
    "multi-net-congestion-cost-route-improve-two-pass",
    "multi-net-congestion-cost-route-improve-bounded",
};

constexpr std::string_view kGeneralImplementation = "quor_physical_local_runner::operation::execute_command_v1";
constexpr std::string_view kVerifyDetailedRouteImplementation =
    "quor_physical_local_runner::verify_detailed_route::execute_verify_detailed_route_v1";
constexpr std::string_view kOptimizeDetailedRouteImplementation =
    "quor_physical_local_runner::optimize_detailed_route::execute_optimize_detailed_route_v1";

std::unexpected<PhysicalArtifactStoreError> result_fails(std::string_view message) {
  return std::unexpected(invalid_result(message));
}
std::unexpected<PhysicalArtifactStoreError> manifest_fails(std::string_view message) {
  return std::unexpected(invalid_manifest(message));
}

bool lower_sha256(std::string_view s) { return quor_base::hash::is_lower_sha256_hex(s); }

// Something but Unicode White_Space is left after trimming.
bool has_content(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = quor_base::text::decode_utf8_at(text, i);
    if (!quor_base::unicode::is_white_space(cp.value)) return true;
    i += cp.length;
  }
  return false;
}

// The first capability row of the command, fresh from the runner's list.
std::optional<PhysicalLocalCliCommandCapabilityV0> capability_of(std::string_view command) {
  const auto caps = cli_capabilities();
  for (const auto& c : caps.commands) {
    if (c.subcommand == command) return c;
  }
  return std::nullopt;
}

std::string operation_id_of(std::string_view command) { return operation::command_operation_id(command); }

}  // namespace

bool is_storable_command(std::string_view command) {
  return std::find(kStorableCommands.begin(), kStorableCommands.end(), command) != kStorableCommands.end();
}

StoreResult<ValidatedResult> validate_result(const PhysicalCommandResultV1& r) {
  const auto& artifact = r.artifact;
  const auto& prov = r.provenance;
  if (r.schema != operation::kCommandResultSchema) return result_fails("unexpected result schema");
  if (r.version != 1 || prov.contract_version != 1) return result_fails("unexpected operation contract version");
  if (!is_storable_command(r.command)) return result_fails("command is not a storable typed Physical operation");
  const std::string operation_id = operation_id_of(r.command);
  if (r.operation_id != operation_id || prov.operation_id != operation_id) {
    return result_fails("result and provenance operation ids differ");
  }
  std::string_view implementation = kGeneralImplementation;
  bool workspace_read = false;
  if (r.command == "verify-detailed-route") {
    implementation = kVerifyDetailedRouteImplementation;
    workspace_read = true;
  } else if (r.command == "optimize-detailed-route") {
    implementation = kOptimizeDetailedRouteImplementation;
    workspace_read = true;
  }
  if (prov.engine != operation::kEngineName || prov.engine_version.empty() || prov.implementation != implementation) {
    return result_fails("unexpected or empty engine provenance");
  }
  if (!prov.deterministic || prov.workspace_read_used != workspace_read || prov.network_used ||
      prov.external_process_used || prov.optimization_authority || prov.signoff_authority) {
    return result_fails(
        "typed Physical provenance must match its deterministic in-process workspace boundary and remain "
        "non-authoritative");
  }
  if (artifact.media_type != operation::kMediaTypeJson) return result_fails("artifact media type is not application/json");
  if (!lower_sha256(prov.request_sha256) || !lower_sha256(artifact.content_sha256)) {
    return result_fails("operation digest is not lowercase SHA-256");
  }
  const std::string payload = quor_json::to_compact(artifact.payload);
  if (payload.size() != artifact.size_bytes || quor_base::hash::sha256_hex(payload) != artifact.content_sha256) {
    return result_fails("artifact content digest or size does not match payload");
  }
  const auto capability = capability_of(r.command);
  if (!capability) return result_fails("command capability is missing");
  if (r.input_schema != capability->input_schema || artifact.artifact_schema != capability->output_schema ||
      artifact.artifact_id != operation::command_artifact_id(r.command, artifact.content_sha256) ||
      !has_content(artifact.execution_semantics)) {
    return result_fails("artifact identity or schema does not match command capability");
  }
  std::string canonical = operation::result_canonical_bytes(r);
  if (canonical.size() > kResultLimit) return std::unexpected(size_error(kResultLimit));
  ResultMetadata metadata{artifact.artifact_id, artifact.artifact_schema, r.operation_id,
                          r.command,            artifact.content_sha256, prov.request_sha256};
  return ValidatedResult{std::move(canonical), std::move(metadata)};
}

StoreResult<void> validate_manifest(const PhysicalArtifactManifestV1& m, std::string_view entry_id) {
  if (m.schema != kManifestSchema || m.entry_id != entry_id || m.envelope_sha256 != entry_id ||
      !lower_sha256(m.content_sha256) || !lower_sha256(m.request_sha256) || m.created_at == 0) {
    return manifest_fails("identity, schema, digest, or creation time is invalid");
  }
  if (m.relative_path != "results/" + std::string(entry_id) + ".json") {
    return manifest_fails("relative path escaped the fixed result boundary");
  }
  if (!is_storable_command(m.command) || m.operation_id != operation_id_of(m.command)) {
    return manifest_fails("artifact identity does not match operation id");
  }
  const auto capability = capability_of(m.command);
  if (!capability) return manifest_fails("command capability is missing");
  if (m.artifact_id != operation::command_artifact_id(m.command, m.content_sha256) ||
      m.artifact_schema != capability->output_schema) {
    return manifest_fails("artifact identity does not match command capability");
  }
  return {};
}

StoreResult<void> validate_manifest_binding(const PhysicalArtifactManifestV1& m, const ResultMetadata& d,
                                            std::string_view entry_id) {
  if (auto r = validate_manifest(m, entry_id); !r) return r;
  if (m.artifact_id != d.artifact_id || m.artifact_schema != d.artifact_schema || m.operation_id != d.operation_id ||
      m.command != d.command || m.content_sha256 != d.content_sha256 || m.request_sha256 != d.request_sha256) {
    return manifest_fails("manifest is not bound to the stored operation result");
  }
  return {};
}

}  // namespace quor_physical_local_runner::artifact_store
