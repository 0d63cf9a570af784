#pragma once
// Content-addressed store of RTL operation results in a workspace
// (".tessavirn/artifacts/rtl"). A result envelope is read strictly with the
// reader of its payload type, checked for internal consistency, written
// again canonically, named by the SHA-256 of those bytes and published with
// a manifest. Every load re-reads, re-checks and re-writes the stored bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/artifact_store/store_files.hpp"
#include "rtl_engine/artifact_store/symbols_document.hpp"
#include "rtl_engine/mapping/direct_cell_map_report.hpp"
#include "rtl_engine/operation/envelope.hpp"
#include "rtl_engine/simulation/documents.hpp"
#include "rtl_engine/simulation_v2/documents.hpp"
#include "rtl_engine/synth/synth_report.hpp"

namespace quor_rtl_engine::artifact_store {

using operation::RtlOperationIdV1;
using operation::RtlOperationResultV1;

inline constexpr std::string_view kResultManifestSchema = "tessavirn.rtl.artifact-manifest.v1";

// Payload types, by operation id.
using AnalysisPayload = SvSymbolsV2;
using SynthPayload = synth::SynthRunResult;
using MapPayload = mapping::DirectCellMapReport;
using SimulationV1Payload = simulation::RtlSimulationReceiptV1;
using SimulationV2Payload = simulation_v2::RtlSimulationReceiptV2;

struct ResultMetadata {
  std::string artifact_id;
  std::string artifact_schema;
  std::string content_sha256;
  std::string request_sha256;
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
};

struct ValidatedResult {
  std::string canonical;
  ResultMetadata metadata;
};

struct RtlArtifactManifestV1 {
  std::string schema;
  std::string entry_id;
  std::string artifact_id;
  std::string artifact_schema;
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
  std::string content_sha256;
  std::string request_sha256;
  std::string envelope_sha256;
  std::string relative_path;
  std::uint64_t created_at = 0;
};

// Envelope consistency: schema, versions, engine, artifact identity, media
// type, digest forms, payload size and digest; then the canonical bytes.
template <class P>
StoreResult<ValidatedResult> validate_result(const RtlOperationResultV1<P>& result);

StoreResult<ValidatedResult> validate_result_json(quor_base::ByteView bytes);
StoreResult<void> validate_manifest(const RtlArtifactManifestV1& manifest, std::string_view entry_id);
StoreResult<void> validate_manifest_binding(const RtlArtifactManifestV1& manifest, const ResultMetadata& metadata,
                                            std::string_view entry_id);

class RtlArtifactStore {
 public:
  static StoreResult<RtlArtifactStore> open(quor_base::ByteView workspace);

  StoreResult<RtlArtifactManifestV1> store_result_json(quor_base::ByteView bytes) const;
  StoreResult<RtlArtifactManifestV1> store_simulation_v2_result(
      const RtlOperationResultV1<SimulationV2Payload>& result) const;
  StoreResult<std::vector<RtlArtifactManifestV1>> list() const;
  StoreResult<quor_base::Bytes> load_result_json(std::string_view entry_id) const;
  StoreResult<RtlArtifactManifestV1> read_manifest(std::string_view entry_id) const;
  StoreResult<void> verify_boundary() const { return dirs_.verify_boundary(); }

  const StoreDirs& dirs() const { return dirs_; }

 private:
  explicit RtlArtifactStore(StoreDirs d) : dirs_(std::move(d)) {}
  StoreResult<RtlArtifactManifestV1> store_validated(const ValidatedResult& v) const;
  StoreDirs dirs_;
};

}  // namespace quor_rtl_engine::artifact_store

template <>
struct quor_json::Describe<quor_rtl_engine::artifact_store::RtlArtifactManifestV1> {
  using T = quor_rtl_engine::artifact_store::RtlArtifactManifestV1;
  static constexpr auto json =
      record<T>("RtlArtifactManifestV1", field<&T::schema>("schema"), field<&T::entry_id>("entryId"),
                field<&T::artifact_id>("artifactId"), field<&T::artifact_schema>("artifactSchema"),
                field<&T::operation_id>("operationId"), field<&T::content_sha256>("contentSha256"),
                field<&T::request_sha256>("requestSha256"), field<&T::envelope_sha256>("envelopeSha256"),
                field<&T::relative_path>("relativePath"), field<&T::created_at>("createdAt"));
};
