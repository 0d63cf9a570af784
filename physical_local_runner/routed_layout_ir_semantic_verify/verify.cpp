// The semantic verification driver: open and pin the set, read each file
// once, prove each document canonical, run the checks in their fixed order,
// build the receipt, and always finish with the re-check on disk, whose
// failure replaces whatever the checks concluded.
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/json.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace quor_physical_local_runner::semantic_verify {

namespace {

std::unexpected<VerifyError> fail(VerifyError e) { return std::unexpected(e); }

Verified<std::string> read_file(quor_local_runner::runtime::PinnedOutputFile& file) {
  auto bytes = file.read_bounded();
  if (!bytes) {
    switch (bytes.error()) {
      case quor_local_runner::runtime::ReadbackFault::Changed: return fail(VerifyError::ChangedDuringReadback);
      case quor_local_runner::runtime::ReadbackFault::TooLarge: return fail(VerifyError::LimitExceeded);
      case quor_local_runner::runtime::ReadbackFault::InexactFileSet: return fail(VerifyError::FileSetMismatch);
      case quor_local_runner::runtime::ReadbackFault::Io: return fail(VerifyError::Io);
    }
    return fail(VerifyError::Io);
  }
  return std::string(std::string_view(*bytes));
}

bool valid_runner_version(std::string_view v) {
  if (v.size() < 20 || v.size() > 256 || !v.ends_with(kRunnerVersionSuffix)) return false;
  // Trimmed and free of control bytes is exactly the identifier rule at
  // this length.
  return valid_identifier(v);
}

bool fits_u32(std::uint64_t v) { return v <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

Verified<VerifiedOutputSet> verify_pinned_output_set(PinnedFiles& files, std::string_view job_sha256,
                                                     std::string_view set_sha256) {
  // 1.-2. The manifest names the set.
  auto manifest_bytes = read_file(files.files[4]);
  if (!manifest_bytes) return std::unexpected(manifest_bytes.error());
  if (sha256_hex(*manifest_bytes) != set_sha256) return fail(VerifyError::DigestMismatch);
  auto manifest = parse_exact_json<SemanticOutputSetManifestV0>(*manifest_bytes);
  if (!manifest) return std::unexpected(manifest.error());
  // 3. Its fixed values.
  if (manifest->schema != kManifestSchema || manifest->job_sha256 != job_sha256 ||
      manifest->operation_contract_id != kOperationContract || manifest->numeric_policy_id != kNumericPolicy ||
      !valid_runner_version(manifest->runner_version) || manifest->outputs.size() != 4) {
    return fail(VerifyError::InvalidArtifact);
  }
  // 4. Its entries.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& e = manifest->outputs[i];
    const auto& row = kManifestOutputs[i];
    if (e.artifact_id.size() > 256 || e.role.size() > 256 || e.artifact_schema.size() > 256 ||
        e.file_name.size() > 256) {
      return fail(VerifyError::LimitExceeded);
    }
    if (e.artifact_id != row.artifact_id || e.role != row.role || e.artifact_schema != row.artifact_schema ||
        e.file_name != row.file_name || !valid_sha256(e.sha256) || e.size_bytes == 0) {
      return fail(VerifyError::InvalidArtifact);
    }
    if (e.size_bytes > row.limit) return fail(VerifyError::LimitExceeded);
  }
  // 5.-6. The four documents, each read once and matched to its entry.
  std::string bytes[4];
  for (std::size_t i = 0; i < 4; ++i) {
    auto b = read_file(files.files[i]);
    if (!b) return std::unexpected(b.error());
    bytes[i] = std::move(*b);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[i].size() != manifest->outputs[i].size_bytes) return fail(VerifyError::SizeMismatch);
    if (sha256_hex(bytes[i]) != manifest->outputs[i].sha256) return fail(VerifyError::DigestMismatch);
  }
  // 7. Exact reads.
  auto projection = parse_exact_json<SemanticProjectionV0>(bytes[0]);
  if (!projection) return std::unexpected(projection.error());
  auto layout = parse_exact_json<SemanticLayoutIrV0>(bytes[1]);
  if (!layout) return std::unexpected(layout.error());
  auto evidence = parse_exact_json<SemanticEvidenceV0>(bytes[2]);
  if (!evidence) return std::unexpected(evidence.error());
  auto run = parse_exact_json<SemanticRunEnvelopeV0>(bytes[3]);
  if (!run) return std::unexpected(run.error());
  // 8. Schemas.
  if (projection->schema != kProjectionSchema || layout->schema != kLayoutSchema ||
      evidence->schema != kEvidenceSchema || run->schema != kRunEnvelopeSchema) {
    return fail(VerifyError::IdentityMismatch);
  }
  // 9. Checks.
  auto counts = validate_layout(*layout);
  if (!counts) return std::unexpected(counts.error());
  auto summary = validate_projection(*projection, *layout, manifest->runner_version);
  if (!summary) return std::unexpected(summary.error());
  if (auto ok = validate_evidence_and_run(*evidence, *run, *manifest, *projection, *layout, counts->routed_segments,
                                          *summary, job_sha256);
      !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = validate_projection_mapping(projection->nets, *layout); !ok) return std::unexpected(ok.error());
  // 10. Receipt.
  const auto& l = *layout;
  PhysicalRoutedLayoutIrSemanticVerifyReceiptV0 r;
  r.schema = kReceiptSchema;
  r.job_sha256 = job_sha256;
  r.set_sha256 = set_sha256;
  r.manifest = {std::string(kManifestFile), manifest_bytes->size(), std::string(set_sha256)};
  for (const auto& e : manifest->outputs) {
    r.outputs.push_back({e.file_name, e.artifact_id, e.role, e.artifact_schema, e.size_bytes, e.sha256});
  }
  for (const auto& in : evidence->inputs) r.inputs.push_back({in.artifact_id, in.role, in.artifact_schema, in.sha256});
  r.materialization_input_sha256 = evidence->materialization_input_sha256;
  r.input_logic = {l.input_logic.schema, l.input_logic.top, l.input_logic.content_sha256, l.input_logic.net_count,
                   l.input_logic.cell_count};
  r.dbu_per_micron = l.dbu_per_micron;
  r.die = l.die;
  r.core = l.core;
  const std::uint64_t wide[] = {l.rows.size(),
                                l.blockages.size(),
                                counts->placement_blockages,
                                counts->routing_blockages,
                                l.io_terminals.size(),
                                l.routing_layers.size(),
                                l.instances.size(),
                                l.nets.size(),
                                projection->nets.size(),
                                summary->wire_count,
                                summary->via_count,
                                counts->routed_segments,
                                l.stage_evidence.size(),
                                summary->distinct_layer_count};
  for (auto v : wide) {
    if (!fits_u32(v)) return fail(VerifyError::LimitExceeded);
  }
  auto& c = r.counts;
  c.rows = static_cast<std::uint32_t>(wide[0]);
  c.blockages = static_cast<std::uint32_t>(wide[1]);
  c.placement_blockages = static_cast<std::uint32_t>(wide[2]);
  c.routing_blockages = static_cast<std::uint32_t>(wide[3]);
  c.io_terminals = static_cast<std::uint32_t>(wide[4]);
  c.routing_layers = static_cast<std::uint32_t>(wide[5]);
  c.instances = static_cast<std::uint32_t>(wide[6]);
  c.nets = static_cast<std::uint32_t>(wide[7]);
  c.endpoints = counts->endpoints;
  c.projected_nets = static_cast<std::uint32_t>(wide[8]);
  c.projected_wires = static_cast<std::uint32_t>(wide[9]);
  c.projected_vias = static_cast<std::uint32_t>(wide[10]);
  c.routed_segments = static_cast<std::uint32_t>(wide[11]);
  c.stage_evidence = static_cast<std::uint32_t>(wide[12]);
  c.distinct_routed_layers = static_cast<std::uint32_t>(wide[13]);
  c.segment_blockage_work = evidence->segment_blockage_work;
  r.total_wire_length_dbu = summary->total_wire_length_dbu;
  r.geometry_sha256 = l.geometry_sha256;
  r.connectivity_sha256 = l.connectivity_sha256;
  auto& a = r.authority;
  a.read_only_output_set_verification = true;
  a.strict_layout_ir_semantics = true;
  a.geometry_digest_recomputation = true;
  a.connectivity_digest_recomputation = true;
  a.exact_projection_segment_mapping = true;
  // 11. Bounded size.
  if (quor_json::to_compact(r).size() >= kReceiptLimit) return fail(VerifyError::LimitExceeded);
  return VerifiedOutputSet{std::move(r), std::move(*layout), std::move(bytes[0]), std::move(bytes[1])};
}

Verified<PhysicalRoutedLayoutIrSemanticVerifyReceiptV0> verify_physical_routed_layout_ir_semantics_pinned_root(
    std::string_view workspace_root, std::string_view job_sha256, std::string_view set_sha256) {
  auto dirs = PinnedDirectories::open(workspace_root, job_sha256, set_sha256);
  if (!dirs) return std::unexpected(dirs.error());
  if (auto ok = require_exact_files(*dirs); !ok) return std::unexpected(ok.error());
  auto files = PinnedFiles::open(*dirs);
  if (!files) return std::unexpected(files.error());
  if (auto ok = files->validate_total_size(); !ok) return std::unexpected(ok.error());
  auto verified = verify_pinned_output_set(*files, job_sha256, set_sha256);
  if (auto ok = finalize_pinned_output_set(workspace_root, job_sha256, set_sha256, *dirs, *files); !ok) {
    return std::unexpected(ok.error());
  }
  if (!verified) return std::unexpected(verified.error());
  return std::move(verified->receipt);
}

bool workspace_root_is_dot(std::string_view workspace_root) {
  if (workspace_root.empty() || workspace_root.front() == '/') return false;
  for (std::size_t i = 0; i < workspace_root.size();) {
    auto next = workspace_root.find('/', i);
    auto part = workspace_root.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
    if (!part.empty() && part != ".") return false;
    if (next == std::string_view::npos) break;
    i = next + 1;
  }
  return true;
}

Verified<PhysicalRoutedLayoutIrSemanticVerifyReceiptV0> verify_physical_routed_layout_ir_semantics(
    std::string_view workspace_root, std::string_view job_sha256, std::string_view set_sha256) {
  if (!valid_sha256(job_sha256) || !valid_sha256(set_sha256)) return fail(VerifyError::InvalidSha256);
  if (!workspace_root_is_dot(workspace_root)) return fail(VerifyError::InvalidWorkspaceRoot);
  return verify_physical_routed_layout_ir_semantics_pinned_root(workspace_root, job_sha256, set_sha256);
}

}  // namespace quor_physical_local_runner::semantic_verify
