#pragma once
// The records that the physical readbacks write back in canonical compact
// JSON, to compare stored bytes or to compute the identity of a derived
// document: fields in writing order, every number at its width.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace quor_cli::dispatch::physical {

struct LogicBit {
  enum class Kind : std::uint8_t { Zero, One, Net } kind = Kind::Zero;
  std::uint32_t net = 0;
  friend bool operator==(const LogicBit&, const LogicBit&) = default;
};
enum class LogicPortDirection : std::uint8_t { Input, Output };
enum class PublicPhysicalAsyncResetPolarity : std::uint8_t { ActiveHigh, ActiveLow };
enum class PublicPhysicalLogicPin : std::uint8_t { Output, A, B, Select, WhenFalse, WhenTrue, Clock, D, Reset };

void write_logic_bit(quor_json::Writer& w, const LogicBit& b);
// "zero", "one" (or a one-member object naming them with null), or the
// one-member object {"net": u32}; anything else fails.
std::expected<LogicBit, std::string> read_logic_bit(const quor_json::Value& v);
std::expected<PublicPhysicalAsyncResetPolarity, std::string> read_reset_polarity(const quor_json::Value& v);

struct PublicPhysicalRouteSearchPolicyManifestArtifactV0 {
  std::string artifact_id, role, artifact_schema, sha256;
  std::uint64_t size_bytes = 0;
  std::string file_name;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRouteSearchPolicyManifestV0 {
  std::string schema, job_sha256, operation_contract_id, numeric_policy_id, runner_version;
  PublicPhysicalRouteSearchPolicyManifestArtifactV0 artifact;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRouteSearchPolicyProducerV0 {
  std::string id, version, algorithm_id, algorithm_version;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalTerminalAnchorSourceV0 {
  std::string role, path, artifact_schema;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticManifestV0 {
  std::string file_name;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticArtifactV0 {
  std::string file_name, artifact_id, role, artifact_schema;
  std::uint64_t size_bytes = 0;
  std::string sha256;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticInputV0 {
  std::string artifact_id, role, artifact_schema, sha256;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalRoutedLayoutIrSemanticInputLogicV0 {
  std::string schema, top, content_sha256;
  std::uint32_t net_count = 0, cell_count = 0;
  void write_json(quor_json::Writer& w) const;
};
inline constexpr std::size_t kAuthorityFlags = 23;
struct PublicPhysicalRoutedLayoutIrSemanticAuthorityV0 {
  // In writing order, named by kAuthorityNames.
  std::array<bool, kAuthorityFlags> flags{};
  void write_json(quor_json::Writer& w) const;
};
extern const std::array<std::string_view, kAuthorityFlags> kAuthorityNames;

struct PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0 {
  std::string schema, top, input_sha256, content_sha256;
  std::uint64_t size_bytes = 0;
  std::uint32_t port_count = 0;
  std::uint64_t port_bit_count = 0;
  std::uint32_t net_count = 0, cell_count = 0;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalLogicPort {
  std::string name;
  LogicPortDirection direction = LogicPortDirection::Input;
  std::vector<LogicBit> bits_lsb0;
  void write_json(quor_json::Writer& w) const;
};

struct PublicPhysicalLogicCellKind {
  struct Buf { LogicBit a; };
  struct Not { LogicBit a; };
  struct And { LogicBit a, b; };
  struct Or { LogicBit a, b; };
  struct Xor { LogicBit a, b; };
  struct Mux { LogicBit select, when_false, when_true; };
  struct DffPosedge { LogicBit clock, d; };
  struct DffPosedgeAsyncReset {
    LogicBit clock, d, reset;
    PublicPhysicalAsyncResetPolarity reset_polarity = PublicPhysicalAsyncResetPolarity::ActiveHigh;
    LogicBit reset_value;
  };
  std::variant<Buf, Not, And, Or, Xor, Mux, DffPosedge, DffPosedgeAsyncReset> kind;
  void write_json(quor_json::Writer& w) const;
  // From the buffered cell kind object, selected by its "op".
  static std::expected<PublicPhysicalLogicCellKind, std::string> read(const quor_json::Value& v);
  // From the cell kind object as buffered from the document, every member
  // kept: a key given twice, at any depth, fails the read.
  static std::expected<PublicPhysicalLogicCellKind, std::string> read(const quor_json::Content& c);
};
struct PublicPhysicalLogicCell {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t output = 0;
  PublicPhysicalLogicCellKind kind;
  void write_json(quor_json::Writer& w) const;
};

struct PublicPhysicalSourceEndpoint {
  struct TopPort {
    std::string port_name;
    std::uint32_t bit_index = 0;
  };
  struct InstancePin {
    std::uint32_t logic_cell = 0;
    PublicPhysicalLogicPin pin = PublicPhysicalLogicPin::Output;
  };
  std::variant<TopPort, InstancePin> endpoint;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalSourceEndpointProjectionNet {
  std::uint32_t logic_net = 0;
  std::vector<PublicPhysicalSourceEndpoint> endpoints;
  void write_json(quor_json::Writer& w) const;
};
struct PublicPhysicalMaterializationInput {
  std::string role, artifact_schema, sha256;
  void write_json(quor_json::Writer& w) const;
};

// The derived documents, compact, and their identities.
std::string source_endpoint_projection_json(const PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0& source,
                                            const std::vector<PublicPhysicalSourceEndpointProjectionNet>& nets);
std::string materialization_input_identity_json(const std::vector<PublicPhysicalMaterializationInput>& inputs);
inline constexpr std::string_view kInvalidMaterializationIdentity =
    "invalid Physical routed LayoutIR materialization input identity";
std::expected<void, std::string> check_materialization_input_identity(
    const std::vector<PublicPhysicalMaterializationInput>& inputs, std::string_view expected_sha256);

// Compact bytes of any record above.
template <class R>
std::string compact_json(const R& record) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    record.write_json(w);
    w.flush();
  }
  return std::move(sink.out);
}

}  // namespace quor_cli::dispatch::physical

// The records above that are plain members: one field list serves the
// readers and their write_json.
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyManifestArtifactV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyManifestArtifactV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRouteSearchPolicyManifestArtifactV0", field<&T::artifact_id>("artifact_id"),
      field<&T::role>("role"), field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"),
      field<&T::size_bytes>("size_bytes"), field<&T::file_name>("file_name"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyManifestV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyManifestV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteSearchPolicyManifestV0", field<&T::schema>("schema"),
                field<&T::job_sha256>("job_sha256"), field<&T::operation_contract_id>("operation_contract_id"),
                field<&T::numeric_policy_id>("numeric_policy_id"), field<&T::runner_version>("runner_version"),
                field<&T::artifact>("artifact"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyProducerV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRouteSearchPolicyProducerV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRouteSearchPolicyProducerV0", field<&T::id>("id"), field<&T::version>("version"),
                field<&T::algorithm_id>("algorithm_id"), field<&T::algorithm_version>("algorithm_version"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticManifestV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticManifestV0;
  static constexpr auto json = record<T>("PublicPhysicalRoutedLayoutIrSemanticManifestV0",
                                         field<&T::file_name>("file_name"), field<&T::size_bytes>("size_bytes"),
                                         field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticArtifactV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticArtifactV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRoutedLayoutIrSemanticArtifactV0", field<&T::file_name>("file_name"),
                field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::size_bytes>("size_bytes"),
                field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticInputV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticInputV0;
  static constexpr auto json = record<T>("PublicPhysicalRoutedLayoutIrSemanticInputV0",
                                         field<&T::artifact_id>("artifact_id"), field<&T::role>("role"),
                                         field<&T::artifact_schema>("artifact_schema"), field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticInputLogicV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSemanticInputLogicV0;
  static constexpr auto json =
      record<T>("PublicPhysicalRoutedLayoutIrSemanticInputLogicV0", field<&T::schema>("schema"),
                field<&T::top>("top"), field<&T::content_sha256>("content_sha256"),
                field<&T::net_count>("net_count"), field<&T::cell_count>("cell_count"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalTerminalAnchorSourceV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalTerminalAnchorSourceV0;
  static constexpr auto json =
      record<T>("PublicPhysicalTerminalAnchorSourceV0", field<&T::role>("role"), field<&T::path>("path"),
                field<&T::artifact_schema>("artifact_schema"), field<&T::size_bytes>("size_bytes"),
                field<&T::sha256>("sha256"));
};
template <>
struct quor_json::Describe<quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0> {
  using T = quor_cli::dispatch::physical::PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0;
  static constexpr auto json = record<T>(
      "PublicPhysicalRoutedLayoutIrSourceLogicNetlistV0", field<&T::schema>("schema"), field<&T::top>("top"),
      field<&T::input_sha256>("input_sha256"), field<&T::content_sha256>("content_sha256"),
      field<&T::size_bytes>("size_bytes"), field<&T::port_count>("port_count"),
      field<&T::port_bit_count>("port_bit_count"), field<&T::net_count>("net_count"),
      field<&T::cell_count>("cell_count"));
};
