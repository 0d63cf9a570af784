#pragma once
// The RTL operation envelope: one typed request in, one result out. A result
// names its artifact by a pure function of the operation id and binds the
// payload by its compact bytes; the request digest names the decoded request,
// so whitespace, key order and escapes of the input never change it.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "rtl_engine/mapping/direct_cell_map_error.hpp"
#include "rtl_engine/simulation/error.hpp"
#include "rtl_engine/simulation/request.hpp"
#include "rtl_engine/simulation_v2/error.hpp"
#include "rtl_engine/simulation_v2/request.hpp"
#include "rtl_engine/synth/error.hpp"

namespace quor_rtl_engine::operation {

inline constexpr std::string_view kRequestSchema = "tessavirn.rtl.operation-request.v1";
inline constexpr std::string_view kResultSchema = "tessavirn.rtl.operation-result.v1";
inline constexpr std::uint32_t kContractVersion = 1;
inline constexpr std::string_view kEngine = "quor-rtl-engine";
inline constexpr std::string_view kEngineVersion = "0.1.0";
inline constexpr std::string_view kMediaType = "application/json";

// Declaration order is observable: it is the order of the reader's
// "expected one of" list.
enum class RtlOperationIdV1 : std::uint8_t { Analysis, Synth, Map, Simulate, SimulateV2 };

std::string_view operation_id_text(RtlOperationIdV1 id);
std::string_view artifact_id(RtlOperationIdV1 id);
std::string_view artifact_schema(RtlOperationIdV1 id);

struct RtlSourceV1 {
  std::string path;
  std::string source;
  bool operator==(const RtlSourceV1&) const = default;
};

struct RtlAnalysisRequestV1 {
  std::vector<RtlSourceV1> sources;
  bool operator==(const RtlAnalysisRequestV1&) const = default;
};

struct RtlSynthRequestV1 {
  std::string top;
  std::vector<RtlSourceV1> sources;
  bool operator==(const RtlSynthRequestV1&) const = default;
};

struct RtlMapRequestV1 {
  std::vector<std::uint8_t> logic_netlist_bytes;
  std::vector<std::uint8_t> liberty_bytes;
  bool operator==(const RtlMapRequestV1&) const = default;
};

template <class P>
struct RtlOperationRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
  P request;
};

template <class P>
struct RtlOperationArtifactV1 {
  std::string artifact_id;
  std::string artifact_schema;
  std::string media_type;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  P payload;
};

struct RtlOperationProvenanceV1 {
  std::uint32_t contract_version = 0;
  std::string engine;
  std::string engine_version;
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
  std::string request_sha256;
};

template <class P>
struct RtlOperationResultV1 {
  std::string schema;
  std::uint32_t version = 0;
  RtlOperationIdV1 operation_id = RtlOperationIdV1::Analysis;
  RtlOperationArtifactV1<P> artifact;
  RtlOperationProvenanceV1 provenance;
};

// The one error of every executor. Wrapped engine errors keep their own text.
struct SchemaMismatch {
  std::string expected;
  std::string actual;
};
struct VersionMismatch {
  std::uint32_t expected = kContractVersion;
  std::uint32_t actual = 0;
};
struct OperationMismatch {
  RtlOperationIdV1 expected;
  RtlOperationIdV1 actual;
};
struct JsonFailure {
  std::string message;  // the writer's message
};

struct RtlOperationError {
  std::variant<SchemaMismatch, VersionMismatch, OperationMismatch, synth::SynthError, mapping::DirectCellMapError,
               simulation::RtlSimulationError, simulation_v2::RtlSimulationV2Error, JsonFailure>
      value;
  std::string text() const;
};

template <class T>
using OperationResult = std::expected<T, RtlOperationError>;

// Request builders: schema, version 1 and the operation's own id.
RtlOperationRequestV1<RtlSynthRequestV1> synth_request_v1(std::string top, std::vector<RtlSourceV1> sources);
RtlOperationRequestV1<RtlMapRequestV1> map_request_v1(quor_base::ByteView logic_netlist,
                                                      quor_base::ByteView liberty);

// Schema, then version, then operation id; the first failure only.
template <class P>
std::expected<void, RtlOperationError> check_envelope(const RtlOperationRequestV1<P>& request,
                                                      RtlOperationIdV1 expected) {
  if (request.schema != kRequestSchema) {
    return std::unexpected(RtlOperationError{SchemaMismatch{std::string(kRequestSchema), request.schema}});
  }
  if (request.version != kContractVersion) {
    return std::unexpected(RtlOperationError{VersionMismatch{kContractVersion, request.version}});
  }
  if (request.operation_id != expected) {
    return std::unexpected(RtlOperationError{OperationMismatch{expected, request.operation_id}});
  }
  return {};
}

// SHA-256 of the checked envelope's compact JSON, as written from the
// decoded values.
template <class P>
std::string request_digest(const RtlOperationRequestV1<P>& request) {
  return quor_base::hash::sha256_hex(quor_json::to_compact(request));
}

// Wraps a payload: its compact bytes give the content digest and size, and
// the same writer embeds it, so the text at "payload" is the hashed text.
template <class P>
RtlOperationResultV1<P> assemble_result(RtlOperationIdV1 id, std::string request_sha256, P payload) {
  const std::string compact = quor_json::to_compact(payload);
  RtlOperationResultV1<P> result;
  result.schema = std::string(kResultSchema);
  result.version = kContractVersion;
  result.operation_id = id;
  result.artifact.artifact_id = std::string(artifact_id(id));
  result.artifact.artifact_schema = std::string(artifact_schema(id));
  result.artifact.media_type = std::string(kMediaType);
  result.artifact.content_sha256 = quor_base::hash::sha256_hex(compact);
  result.artifact.size_bytes = compact.size();
  result.artifact.payload = std::move(payload);
  result.provenance.contract_version = kContractVersion;
  result.provenance.engine = std::string(kEngine);
  result.provenance.engine_version = std::string(kEngineVersion);
  result.provenance.operation_id = id;
  result.provenance.request_sha256 = std::move(request_sha256);
  return result;
}

// Strict readers: unknown, repeated or missing keys are errors at every level.
quor_json::Result<RtlOperationRequestV1<RtlAnalysisRequestV1>> read_analysis_request(quor_base::ByteView bytes);
quor_json::Result<RtlOperationRequestV1<RtlSynthRequestV1>> read_synth_request(quor_base::ByteView bytes);
quor_json::Result<RtlOperationRequestV1<RtlMapRequestV1>> read_map_request(quor_base::ByteView bytes);
quor_json::Result<RtlOperationRequestV1<simulation::RtlSimulationRequestV1>> read_simulation_request_v1(
    quor_base::ByteView bytes);
quor_json::Result<RtlOperationRequestV1<simulation_v2::RtlSimulationRequestV2>> read_simulation_request_v2(
    quor_base::ByteView bytes);

}  // namespace quor_rtl_engine::operation

template <>
struct quor_base::EnumTable<quor_rtl_engine::operation::RtlOperationIdV1> {
  static constexpr std::array<EnumRow, 5> rows{{
      {"tessavirn.rtl.analysis.v1", ""},
      {"tessavirn.rtl.synth.v1", ""},
      {"tessavirn.rtl.map.v1", ""},
      {"tessavirn.rtl.simulate.v1", ""},
      {"tessavirn.rtl.simulate.v2", ""},
  }};
};

template <>
struct quor_json::Describe<quor_rtl_engine::operation::RtlSourceV1> {
  using T = quor_rtl_engine::operation::RtlSourceV1;
  static constexpr auto json = record<T>("RtlSourceV1", field<&T::path>("path"), field<&T::source>("source"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::operation::RtlAnalysisRequestV1> {
  using T = quor_rtl_engine::operation::RtlAnalysisRequestV1;
  static constexpr auto json = record<T>("RtlAnalysisRequestV1", field<&T::sources>("sources"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::operation::RtlSynthRequestV1> {
  using T = quor_rtl_engine::operation::RtlSynthRequestV1;
  static constexpr auto json =
      record<T>("RtlSynthRequestV1", field<&T::top>("top"), field<&T::sources>("sources"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::operation::RtlMapRequestV1> {
  using T = quor_rtl_engine::operation::RtlMapRequestV1;
  static constexpr auto json = record<T>("RtlMapRequestV1", field<&T::logic_netlist_bytes>("logicNetlistBytes"),
                                         field<&T::liberty_bytes>("libertyBytes"));
};
template <class P>
struct quor_json::Describe<quor_rtl_engine::operation::RtlOperationRequestV1<P>> {
  using T = quor_rtl_engine::operation::RtlOperationRequestV1<P>;
  static constexpr auto json =
      record<T>("RtlOperationRequestV1", field<&T::schema>("schema"), field<&T::version>("version"),
                field<&T::operation_id>("operationId"), field<&T::request>("request"));
};
template <class P>
struct quor_json::Describe<quor_rtl_engine::operation::RtlOperationArtifactV1<P>> {
  using T = quor_rtl_engine::operation::RtlOperationArtifactV1<P>;
  static constexpr auto json =
      record<T>("RtlOperationArtifactV1", field<&T::artifact_id>("artifactId"),
                field<&T::artifact_schema>("artifactSchema"), field<&T::media_type>("mediaType"),
                field<&T::content_sha256>("contentSha256"), field<&T::size_bytes>("sizeBytes"),
                field<&T::payload>("payload"));
};
template <>
struct quor_json::Describe<quor_rtl_engine::operation::RtlOperationProvenanceV1> {
  using T = quor_rtl_engine::operation::RtlOperationProvenanceV1;
  static constexpr auto json = record<T>(
      "RtlOperationProvenanceV1", field<&T::contract_version>("contractVersion"), field<&T::engine>("engine"),
      field<&T::engine_version>("engineVersion"), field<&T::operation_id>("operationId"),
      field<&T::request_sha256>("requestSha256"));
};
template <class P>
struct quor_json::Describe<quor_rtl_engine::operation::RtlOperationResultV1<P>> {
  using T = quor_rtl_engine::operation::RtlOperationResultV1<P>;
  static constexpr auto json =
      record<T>("RtlOperationResultV1", field<&T::schema>("schema"), field<&T::version>("version"),
                field<&T::operation_id>("operationId"), field<&T::artifact>("artifact"),
                field<&T::provenance>("provenance"));
};
