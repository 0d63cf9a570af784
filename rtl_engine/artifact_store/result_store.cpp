#include "rtl_engine/artifact_store/result_store.hpp"

namespace quor_rtl_engine::artifact_store {

struct ResultDiscriminator {
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
};

}  // namespace quor_rtl_engine::artifact_store

// Only the operation id matters for choosing the payload reader.
template <>
struct quor_json::Describe<quor_rtl_engine::artifact_store::ResultDiscriminator> {
  using T = quor_rtl_engine::artifact_store::ResultDiscriminator;
  static constexpr auto json = record<T>("ResultDiscriminator", field<&T::operation_id>("operationId")).skip_unknown();
};

namespace quor_rtl_engine::artifact_store {
namespace {

using quor_base::Bytes;
using quor_base::ByteView;
using Err = RtlArtifactStoreError;

constexpr StoreWording kWording{
    "rtl",
    "store directory escaped workspace: ",
    "list manifests",
    "read manifest directory",
    "inspect manifest entry",
    "manifest filename is not UTF-8",
    "unexpected manifest filename ",
};

template <class P>
StoreResult<RtlOperationResultV1<P>> parse_envelope(ByteView bytes) {
  auto r = quor_json::read<RtlOperationResultV1<P>>(bytes);
  if (!r) return std::unexpected(Err::json(r.error().describe()));
  return std::move(*r);
}

// The receipt is re-validated from its own content: its documents, their
// sizes and digests, and the bindings between them.
StoreResult<void> check_receipt(const RtlOperationResultV1<SimulationV2Payload>& result) {
  if (auto r = simulation_v2::validate_receipt(result.artifact.payload); !r)
    return std::unexpected(Err::invalid_result(r.error().message()));
  return {};
}

StoreResult<RtlOperationIdV1> discriminate(ByteView bytes) {
  if (bytes.size() > kMaxResultBytes) return std::unexpected(Err::result_too_large());
  auto d = quor_json::read<ResultDiscriminator>(bytes);
  if (!d) return std::unexpected(Err::json(d.error().describe()));
  return d->operation_id;
}

template <class P>
StoreResult<ValidatedResult> parse_and_validate(ByteView bytes) {
  auto e = parse_envelope<P>(bytes);
  if (!e) return std::unexpected(e.error());
  return validate_result(*e);
}

constexpr auto kCheck = [](const RtlArtifactManifestV1& m, std::string_view entry_id) {
  return validate_manifest(m, entry_id);
};

}  // namespace

template <class P>
StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<P>& r) {
  auto invalid = [](std::string_view m) { return std::unexpected(Err::invalid_result(m)); };
  if (r.schema != operation::kResultSchema) return invalid("unexpected result schema");
  if (r.version != 1 || r.provenance.contract_version != 1) return invalid("unexpected operation contract version");
  if (r.operation_id != r.provenance.operation_id) return invalid("result and provenance operation ids differ");
  if (r.provenance.engine != operation::kEngine || r.provenance.engine_version.empty())
    return invalid("unexpected or empty engine provenance");
  if (r.artifact.artifact_id != operation::artifact_id(r.operation_id) ||
      r.artifact.artifact_schema != operation::artifact_schema(r.operation_id))
    return invalid("artifact identity does not match operation id");
  if (r.artifact.media_type != "application/json") return invalid("artifact media type is not application/json");
  if (!is_lower_sha256_text(r.provenance.request_sha256) || !is_lower_sha256_text(r.artifact.content_sha256))
    return invalid("operation digest is not lowercase SHA-256");
  const std::string payload = quor_json::to_compact(r.artifact.payload);
  if (payload.size() != r.artifact.size_bytes || sha256_hex(payload) != r.artifact.content_sha256)
    return invalid("artifact content digest or size does not match payload");
  std::string canonical = quor_json::to_compact(r);
  if (canonical.size() > kMaxResultBytes) return std::unexpected(Err::result_too_large());
  return ValidatedResult{std::move(canonical),
                         ResultMetadata{r.artifact.artifact_id, r.artifact.artifact_schema, r.artifact.content_sha256,
                                        r.provenance.request_sha256, r.operation_id}};
}

template StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<AnalysisPayload>&);
template StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<SynthPayload>&);
template StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<MapPayload>&);
template StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<SimulationV1Payload>&);
template StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<SimulationV2Payload>&);

StoreResult<ValidatedResult> validate_result_json(ByteView bytes) {
  auto id = discriminate(bytes);
  if (!id) return std::unexpected(id.error());
  switch (*id) {
    case RtlOperationIdV1::Analysis:
      return parse_and_validate<AnalysisPayload>(bytes);
    case RtlOperationIdV1::Synth:
      return parse_and_validate<SynthPayload>(bytes);
    case RtlOperationIdV1::Map:
      return parse_and_validate<MapPayload>(bytes);
    case RtlOperationIdV1::Simulate:
      return parse_and_validate<SimulationV1Payload>(bytes);
    case RtlOperationIdV1::SimulateV2: {
      auto e = parse_envelope<SimulationV2Payload>(bytes);
      if (!e) return std::unexpected(e.error());
      if (auto c = check_receipt(*e); !c) return std::unexpected(c.error());
      return validate_result(*e);
    }
  }
  return std::unexpected(Err::invalid_result("unexpected result schema"));
}

StoreResult<void> validate_manifest(const RtlArtifactManifestV1& m, std::string_view entry_id) {
  if (m.schema != kResultManifestSchema || m.entry_id != entry_id || m.envelope_sha256 != entry_id ||
      !is_lower_sha256_text(m.content_sha256) || !is_lower_sha256_text(m.request_sha256) || m.created_at == 0)
    return std::unexpected(Err::invalid_manifest("identity, schema, digest, or creation time is invalid"));
  if (m.relative_path != "results/" + std::string(entry_id) + ".json")
    return std::unexpected(Err::invalid_manifest("relative path escaped the fixed result boundary"));
  if (m.artifact_id != operation::artifact_id(m.operation_id) ||
      m.artifact_schema != operation::artifact_schema(m.operation_id))
    return std::unexpected(Err::invalid_manifest("artifact identity does not match operation id"));
  return {};
}

StoreResult<void> validate_manifest_binding(const RtlArtifactManifestV1& m, const ResultMetadata& meta,
                                            std::string_view entry_id) {
  if (auto r = validate_manifest(m, entry_id); !r) return r;
  if (m.artifact_id != meta.artifact_id || m.artifact_schema != meta.artifact_schema ||
      m.operation_id != meta.operation_id || m.content_sha256 != meta.content_sha256 ||
      m.request_sha256 != meta.request_sha256)
    return std::unexpected(Err::invalid_manifest("manifest is not bound to the stored operation result"));
  return {};
}

StoreResult<RtlArtifactStore> RtlArtifactStore::open(ByteView workspace) {
  auto d = StoreDirs::open(workspace, kWording);
  if (!d) return std::unexpected(d.error());
  return RtlArtifactStore(std::move(*d));
}

StoreResult<RtlArtifactManifestV1> RtlArtifactStore::read_manifest(std::string_view entry_id) const {
  return read_entry_manifest<RtlArtifactManifestV1>(dirs_, entry_id, kCheck);
}

StoreResult<RtlArtifactManifestV1> RtlArtifactStore::store_result_json(ByteView bytes) const {
  auto id = discriminate(bytes);
  if (!id) return std::unexpected(id.error());
  StoreResult<ValidatedResult> v = std::unexpected(Err{});
  switch (*id) {
    case RtlOperationIdV1::SimulateV2: {
      auto e = parse_envelope<SimulationV2Payload>(bytes);
      if (!e) return std::unexpected(e.error());
      return store_simulation_v2_result(*e);
    }
    case RtlOperationIdV1::Analysis: {
      auto e = parse_envelope<AnalysisPayload>(bytes);
      if (!e) return std::unexpected(e.error());
      if (auto b = dirs_.verify_boundary(); !b) return std::unexpected(b.error());
      v = validate_result(*e);
      break;
    }
    case RtlOperationIdV1::Synth: {
      auto e = parse_envelope<SynthPayload>(bytes);
      if (!e) return std::unexpected(e.error());
      if (auto b = dirs_.verify_boundary(); !b) return std::unexpected(b.error());
      v = validate_result(*e);
      break;
    }
    case RtlOperationIdV1::Map: {
      auto e = parse_envelope<MapPayload>(bytes);
      if (!e) return std::unexpected(e.error());
      if (auto b = dirs_.verify_boundary(); !b) return std::unexpected(b.error());
      v = validate_result(*e);
      break;
    }
    case RtlOperationIdV1::Simulate: {
      auto e = parse_envelope<SimulationV1Payload>(bytes);
      if (!e) return std::unexpected(e.error());
      if (auto b = dirs_.verify_boundary(); !b) return std::unexpected(b.error());
      v = validate_result(*e);
      break;
    }
  }
  if (!v) return std::unexpected(v.error());
  return store_validated(*v);
}

StoreResult<RtlArtifactManifestV1> RtlArtifactStore::store_simulation_v2_result(
    const RtlOperationResultV1<SimulationV2Payload>& result) const {
  if (auto c = check_receipt(result); !c) return std::unexpected(c.error());
  if (auto b = dirs_.verify_boundary(); !b) return std::unexpected(b.error());
  auto v = validate_result(result);
  if (!v) return std::unexpected(v.error());
  return store_validated(*v);
}

StoreResult<RtlArtifactManifestV1> RtlArtifactStore::store_validated(const ValidatedResult& v) const {
  const ResultMetadata& meta = v.metadata;
  auto bind = [&meta](const RtlArtifactManifestV1& m, std::string_view entry_id) {
    return validate_manifest_binding(m, meta, entry_id);
  };
  auto make = [&meta](const std::string& entry_id, std::uint64_t now) {
    return RtlArtifactManifestV1{std::string(kResultManifestSchema),
                                 entry_id,
                                 meta.artifact_id,
                                 meta.artifact_schema,
                                 meta.operation_id,
                                 meta.content_sha256,
                                 meta.request_sha256,
                                 entry_id,
                                 "results/" + entry_id + ".json",
                                 now};
  };
  return publish_entry<RtlArtifactManifestV1>(dirs_, v.canonical, kCheck, bind, make);
}

StoreResult<std::vector<RtlArtifactManifestV1>> RtlArtifactStore::list() const {
  return list_entry_manifests<RtlArtifactManifestV1>(dirs_, kCheck);
}

StoreResult<Bytes> RtlArtifactStore::load_result_json(std::string_view entry_id) const {
  auto entry = read_entry<RtlArtifactManifestV1>(dirs_, entry_id, kCheck);
  if (!entry) return std::unexpected(entry.error());
  const Bytes& stored = entry->bytes;
  auto v = validate_result_json(stored);
  if (!v) return std::unexpected(v.error());
  if (v->canonical != stored) return std::unexpected(Err::invalid_result("stored result is not canonical JSON"));
  if (auto r = validate_manifest_binding(entry->manifest, v->metadata, entry_id); !r)
    return std::unexpected(r.error());
  if (sha256_hex(stored) != entry_id)
    return std::unexpected(Err::invalid_result("stored envelope digest does not match entry id"));
  return std::move(entry->bytes);
}

}  // namespace quor_rtl_engine::artifact_store
