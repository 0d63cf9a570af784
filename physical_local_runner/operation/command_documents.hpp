#pragma once
// The typed product command request and result documents.
//
// A request is built in memory and only ever identified: its canonical bytes
// are hashed into the result's requestSha256. A result carries the command's
// output document as a generic value whose objects are sorted by key, and
// its content identity is taken over that sorted form.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"

namespace quor_physical_local_runner::operation {

inline constexpr std::string_view kCommandRequestSchema = "tessavirn.physical.command-request.v1";
inline constexpr std::string_view kCommandResultSchema = "tessavirn.physical.command-result.v1";
inline constexpr std::uint32_t kCommandContractVersion = 1;
inline constexpr std::string_view kMediaTypeJson = "application/json";
inline constexpr std::string_view kEngineName = "physical";
inline constexpr std::string_view kEngineVersion = "0.1.0";
inline constexpr std::string_view kOperationIdPrefix = "tessavirn.physical.cli.";
inline constexpr std::string_view kOperationIdSuffix = ".v1";
inline constexpr std::string_view kArtifactIdPrefix = "physical-command:";
inline constexpr std::string_view kDispatcherImplementation =
    "quor_physical_local_runner::operation::execute_command_v1";

// SHA-256 as 64 lowercase hex digits.
using quor_base::hash::sha256_hex;

// One command and its typed input. The tag is the command word; the input is
// held as the compact bytes its own record writer produced (members in the
// record's declaration order), which is exactly what the request's canonical
// form embeds. The record itself is re-read through the command's handler row.
struct PhysicalCommandPayloadV1 {
  std::string command;
  std::string input_json;
};

struct PhysicalCommandRequestV1 {
  std::string schema;
  std::uint32_t version = 0;
  PhysicalCommandPayloadV1 request;
};

// The request with the constant schema and version 1.
[[nodiscard]] PhysicalCommandRequestV1 physical_command_request_v1(PhysicalCommandPayloadV1 payload);

// {"schema":…,"version":…,"request":{"command":…,"input":<input bytes>}}
[[nodiscard]] std::string request_canonical_bytes(const PhysicalCommandRequestV1& request);

struct PhysicalCommandArtifactV1 {
  std::string artifact_id;
  std::string artifact_schema;
  std::string media_type;
  std::string content_sha256;
  std::uint64_t size_bytes = 0;
  std::string execution_semantics;
  quor_json::Value payload;
  bool operator==(const PhysicalCommandArtifactV1&) const = default;
};

struct PhysicalCommandProvenanceV1 {
  std::uint32_t contract_version = 0;
  std::string engine;
  std::string engine_version;
  std::string implementation;
  std::string operation_id;
  std::string request_sha256;
  bool deterministic = false;
  bool workspace_read_used = false;
  bool network_used = false;
  bool external_process_used = false;
  bool optimization_authority = false;
  bool signoff_authority = false;
  bool operator==(const PhysicalCommandProvenanceV1&) const = default;
};

struct PhysicalCommandResultV1 {
  std::string schema;
  std::uint32_t version = 0;
  std::string operation_id;
  std::string command;
  std::string input_schema;
  PhysicalCommandArtifactV1 artifact;
  PhysicalCommandProvenanceV1 provenance;
  bool operator==(const PhysicalCommandResultV1&) const = default;
};

// "tessavirn.physical.cli." + word + ".v1"
[[nodiscard]] std::string command_operation_id(std::string_view word);
// "physical-command:" + word + ":" + content digest
[[nodiscard]] std::string command_artifact_id(std::string_view word, std::string_view content_sha256);

// The strict reader: every key exactly once at all three record levels, no
// other key, exact value types, the positional array form accepted, only
// white space after the document. Shape only; the invariants are the
// artifact store's.
[[nodiscard]] quor_json::Result<PhysicalCommandResultV1> read_physical_command_result(quor_base::ByteView text);

// The canonical bytes: declaration order, compact, the payload sorted by key.
[[nodiscard]] std::string result_canonical_bytes(const PhysicalCommandResultV1& result);

}  // namespace quor_physical_local_runner::operation

template <>
struct quor_json::Describe<quor_physical_local_runner::operation::PhysicalCommandArtifactV1> {
  using T = quor_physical_local_runner::operation::PhysicalCommandArtifactV1;
  static constexpr auto json = record<T>(
      "PhysicalCommandArtifactV1", field<&T::artifact_id>("artifactId"),
      field<&T::artifact_schema>("artifactSchema"), field<&T::media_type>("mediaType"),
      field<&T::content_sha256>("contentSha256"), field<&T::size_bytes>("sizeBytes"),
      field<&T::execution_semantics>("executionSemantics"), field<&T::payload>("payload"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::operation::PhysicalCommandProvenanceV1> {
  using T = quor_physical_local_runner::operation::PhysicalCommandProvenanceV1;
  static constexpr auto json = record<T>(
      "PhysicalCommandProvenanceV1", field<&T::contract_version>("contractVersion"), field<&T::engine>("engine"),
      field<&T::engine_version>("engineVersion"), field<&T::implementation>("implementation"),
      field<&T::operation_id>("operationId"), field<&T::request_sha256>("requestSha256"),
      field<&T::deterministic>("deterministic"), field<&T::workspace_read_used>("workspaceReadUsed"),
      field<&T::network_used>("networkUsed"), field<&T::external_process_used>("externalProcessUsed"),
      field<&T::optimization_authority>("optimizationAuthority"),
      field<&T::signoff_authority>("signoffAuthority"));
};
template <>
struct quor_json::Describe<quor_physical_local_runner::operation::PhysicalCommandResultV1> {
  using T = quor_physical_local_runner::operation::PhysicalCommandResultV1;
  static constexpr auto json = record<T>(
      "PhysicalCommandResultV1", field<&T::schema>("schema"), field<&T::version>("version"),
      field<&T::operation_id>("operationId"), field<&T::command>("command"),
      field<&T::input_schema>("inputSchema"), field<&T::artifact>("artifact"),
      field<&T::provenance>("provenance"));
};
