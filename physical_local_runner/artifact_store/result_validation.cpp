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

// The result's compact form with a null payload, split around the payload's
// place: the result is written without its (possibly large) payload, whose
// encoding goes in between. Inside the compact form the byte sequence
// `"payload":null},"provenance":{` can only be the artifact's last member
// followed by the provenance (a quote inside a text is always escaped), so
// its one occurrence is the place.
struct Frame {
  std::string bytes;
  std::size_t at = 0;  // where the payload goes; bytes[at, at + 4) is "null"
  std::string_view head() const { return std::string_view(bytes).substr(0, at); }
  std::string_view tail() const { return std::string_view(bytes).substr(at + 4); }
};

Frame frame_of(const PhysicalCommandResultV1& r) {
  PhysicalCommandResultV1 stub;
  stub.schema = r.schema;
  stub.version = r.version;
  stub.operation_id = r.operation_id;
  stub.command = r.command;
  stub.input_schema = r.input_schema;
  stub.artifact.artifact_id = r.artifact.artifact_id;
  stub.artifact.artifact_schema = r.artifact.artifact_schema;
  stub.artifact.media_type = r.artifact.media_type;
  stub.artifact.content_sha256 = r.artifact.content_sha256;
  stub.artifact.size_bytes = r.artifact.size_bytes;
  stub.artifact.execution_semantics = r.artifact.execution_semantics;
  stub.provenance = r.provenance;
  Frame f{operation::result_canonical_bytes(stub), 0};
  static constexpr std::string_view kPlace = "\"payload\":null},\"provenance\":{";
  f.at = f.bytes.rfind(kPlace) + std::string_view("\"payload\":").size();
  return f;
}

// Takes the payload's encoding as the writer produces it, in blocks: hashes
// and counts it, and either keeps it or compares it with the payload bytes
// of a text that is expected to be the canonical result already.
class PayloadSink final : public quor_json::Sink {
 public:
  explicit PayloadSink(std::optional<std::string_view> expected) : expected_(expected) {
    block_.reserve(kBlock + 256);
  }
  void append(std::string_view bytes) override {
    block_.append(bytes);
    if (block_.size() >= kBlock) flush();
  }
  void flush() {
    hash_.update(block_);
    size_ += block_.size();
    if (expected_) {
      if (!mismatch_ && expected_->substr(std::min(pos_, expected_->size()), block_.size()) != block_) mismatch_ = true;
      pos_ += block_.size();
    } else {
      kept_.append(block_);
    }
    block_.clear();
  }
  bool matches() const { return expected_ && !mismatch_ && pos_ == expected_->size(); }
  std::uint64_t size() const { return size_; }
  std::string digest() { return hash_.finish_hex(); }
  std::string& kept() { return kept_; }

 private:
  static constexpr std::size_t kBlock = 65536;
  std::optional<std::string_view> expected_;
  std::string block_;
  std::string kept_;
  quor_base::hash::Sha256Stream hash_;
  std::uint64_t size_ = 0;
  std::size_t pos_ = 0;
  bool mismatch_ = false;
};

// The payload bytes of `text` when its frame is exactly the result's.
std::optional<std::string_view> presented_payload(const Frame& frame, std::string_view text) {
  if (text.size() < frame.bytes.size() - 4) return std::nullopt;
  if (!text.starts_with(frame.head()) || !text.ends_with(frame.tail())) return std::nullopt;
  return text.substr(frame.at, text.size() - (frame.bytes.size() - 4));
}

// JSON white space around a document.
std::string_view trim_json_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

bool is_storable_command(std::string_view command) {
  return std::find(kStorableCommands.begin(), kStorableCommands.end(), command) != kStorableCommands.end();
}

StoreResult<ValidatedResult> validate_result(const PhysicalCommandResultV1& r) {
  return validate_result(r, std::nullopt);
}

StoreResult<ValidatedResult> validate_result(const PhysicalCommandResultV1& r,
                                             std::optional<std::string_view> presented) {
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
  // The payload is encoded once: compared with the presented text's
  // payload when that text already has the result's frame, kept otherwise.
  const Frame frame = frame_of(r);
  const std::string_view text = presented ? trim_json_blanks(*presented) : std::string_view();
  const auto expected = presented ? presented_payload(frame, text) : std::nullopt;
  PayloadSink sink(expected);
  quor_json::write_canonical(artifact.payload, sink);
  sink.flush();
  if (expected && !sink.matches()) {
    // The text is not the canonical result; encode the payload again to keep it.
    PayloadSink keep(std::nullopt);
    quor_json::write_canonical(artifact.payload, keep);
    keep.flush();
    sink = std::move(keep);
  }
  const std::uint64_t payload_size = sink.size();
  if (payload_size != artifact.size_bytes || sink.digest() != artifact.content_sha256) {
    return result_fails("artifact content digest or size does not match payload");
  }
  const auto capability = capability_of(r.command);
  if (!capability) return result_fails("command capability is missing");
  if (r.input_schema != capability->input_schema || artifact.artifact_schema != capability->output_schema ||
      artifact.artifact_id != operation::command_artifact_id(r.command, artifact.content_sha256) ||
      !has_content(artifact.execution_semantics)) {
    return result_fails("artifact identity or schema does not match command capability");
  }
  ValidatedResult out;
  out.metadata = {artifact.artifact_id,      artifact.artifact_schema, r.operation_id,
                  r.command,                 artifact.content_sha256, prov.request_sha256};
  if (sink.matches()) {
    out.presented = text;
  } else {
    const std::string& payload = sink.kept();
    out.owned.reserve(frame.bytes.size() - 4 + payload.size());
    out.owned.append(frame.head());
    out.owned.append(payload);
    out.owned.append(frame.tail());
  }
  if (out.canonical_bytes().size() > kResultLimit) return std::unexpected(size_error(kResultLimit));
  return out;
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
