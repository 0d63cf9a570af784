#pragma once
// The documents of an inspection: the format names, the in-memory request,
// the receipt "eda.artifact-inspect.result.v1" with its input identity,
// normalized summary, diagnostics, parser provenance and authority block,
// and the inspection errors. Receipts are named by digests of their
// canonical bytes, so member order, spellings and number forms are part of
// the contract: the same request always gives the same bytes.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "qj/qj_io/eda_artifact_inspect/semantic_blocks.hpp"
#include "qj/qj_io/gds/documents.hpp"

namespace qj_io::eda_artifact_inspect {

inline constexpr std::uint64_t kMaxInputBytes = 67108864;
inline constexpr std::uint64_t kMaxResultBytes = 67108864;
inline constexpr std::string_view kRequestSchema = "eda.artifact-inspect.request.v1";
inline constexpr std::string_view kResultSchema = "eda.artifact-inspect.result.v1";
inline constexpr std::string_view kOperationId = "eda.artifact-inspect.v1";
inline constexpr std::string_view kEngine = "qj_io";
inline constexpr std::string_view kEngineVersion = "0.1.0";

// Ordinal order is the order of the usage text.
enum class EdaArtifactInspectFormatV1 : std::uint8_t {
  SdcArtifact,
  Sdc,
  SdcLegacy,
  Liberty,
  Spef,
  Gds,
  Oasis,
  Lef,
  Def,
  DefArtifact,
  KicadPcb,
};
inline constexpr std::size_t kFormatCount = 11;

// The command-line names (hyphens); the JSON spellings (underscores) are the
// enumeration's table.
std::optional<EdaArtifactInspectFormatV1> format_from_cli_name(std::string_view name);
std::string_view format_cli_name(EdaArtifactInspectFormatV1 f);
std::string_view format_json_name(EdaArtifactInspectFormatV1 f);

enum class EdaArtifactSemanticAuthorityLevelV1 : std::uint8_t { None, PartialBounded };
enum class EdaArtifactInspectDiagnosticSeverityV1 : std::uint8_t { Info, Warning };

using CountMap = std::map<std::string, std::uint64_t>;
using PropertyMap = std::map<std::string, std::string>;

struct EdaArtifactNormalizedSummaryV1 {
  std::string summary_kind;
  std::optional<std::string> name;
  std::optional<std::string> referenced_content_sha256;
  CountMap counts;
  PropertyMap properties;
  std::optional<OasisSemanticsBlock> oasis_semantics;
  std::optional<SdcConstraintsBlock> sdc_constraints;
  std::optional<LefSemanticsBlock> lef_semantics;
  std::optional<DefSemanticsBlock> def_semantics;
  std::optional<LibertySemanticsBlock> liberty_semantics;
  std::optional<gds::GdsHierarchyReferencesV1> gds_hierarchy_references;
  std::optional<gds::GdsReferenceInventoryV1> gds_reference_inventory;
  std::optional<gds::GdsReferenceTransformInventoryV1> gds_reference_transform_inventory;
  friend bool operator==(const EdaArtifactNormalizedSummaryV1&, const EdaArtifactNormalizedSummaryV1&) = default;
};

struct EdaArtifactInspectDiagnosticV1 {
  EdaArtifactInspectDiagnosticSeverityV1 severity = EdaArtifactInspectDiagnosticSeverityV1::Info;
  std::string code;
  std::string message;
  std::optional<std::uint64_t> line;
  std::optional<std::uint64_t> column;
  std::optional<std::uint64_t> byte_offset;
  friend bool operator==(const EdaArtifactInspectDiagnosticV1&, const EdaArtifactInspectDiagnosticV1&) = default;
};

struct EdaArtifactInputIdentityV1 {
  std::string sha256;
  std::uint64_t byte_length = 0;
  friend bool operator==(const EdaArtifactInputIdentityV1&, const EdaArtifactInputIdentityV1&) = default;
};

struct EdaArtifactParserProvenanceV1 {
  std::string engine;
  std::string engine_version;
  std::string parser_id;
  std::string parser_version;
  std::string implementation_source;
  std::string request_sha256;
  std::string input_sha256;
  friend bool operator==(const EdaArtifactParserProvenanceV1&, const EdaArtifactParserProvenanceV1&) = default;
};

struct EdaArtifactInspectAuthorityV1 {
  bool read_only = true;
  bool semantic_authority = false;
  EdaArtifactSemanticAuthorityLevelV1 semantic_authority_level = EdaArtifactSemanticAuthorityLevelV1::None;
  bool signoff_authority = false;
  bool write_supported = false;
  bool export_supported = false;
  bool vendor_semantics_supported = false;
  bool distribution_authority = false;
  friend bool operator==(const EdaArtifactInspectAuthorityV1&, const EdaArtifactInspectAuthorityV1&) = default;
};

struct EdaArtifactInspectResultV1 {
  std::string schema;
  std::string operation_id;
  std::uint32_t version = 0;
  EdaArtifactInspectFormatV1 format = EdaArtifactInspectFormatV1::SdcArtifact;
  EdaArtifactInputIdentityV1 input;
  EdaArtifactNormalizedSummaryV1 normalized_summary;
  std::vector<EdaArtifactInspectDiagnosticV1> diagnostics;
  EdaArtifactParserProvenanceV1 parser;
  EdaArtifactInspectAuthorityV1 authority;
  friend bool operator==(const EdaArtifactInspectResultV1&, const EdaArtifactInspectResultV1&) = default;

  // The strict reader: undeclared, repeated or ill-typed members fail.
  [[nodiscard]] static quor_json::Result<EdaArtifactInspectResultV1> read_json(quor_base::ByteView bytes);
};

// Exists only in memory; no operation reads it from JSON.
struct EdaArtifactInspectRequestV1 {
  std::string schema;
  EdaArtifactInspectFormatV1 format = EdaArtifactInspectFormatV1::SdcArtifact;
  quor_base::Bytes input_bytes;

  static EdaArtifactInspectRequestV1 create(EdaArtifactInspectFormatV1 format, quor_base::Bytes input_bytes) {
    return EdaArtifactInspectRequestV1{std::string(kRequestSchema), format, std::move(input_bytes)};
  }
};

enum class EdaArtifactInspectErrorKind : std::uint8_t {
  UnsupportedRequestSchema,
  EmptyInput,
  InputTooLarge,
  InputNotUtf8,
  InspectionFailed,
  InvalidArtifactContract,
  Serialization,
  CanonicalResultTooLarge,
  CountOverflow,
};

struct EdaArtifactInspectError {
  EdaArtifactInspectErrorKind kind = EdaArtifactInspectErrorKind::InspectionFailed;
  std::string label;   // InputNotUtf8, InspectionFailed, InvalidArtifactContract
  std::string detail;  // the reader's text, the contract detail or the writer's error

  static EdaArtifactInspectError of(EdaArtifactInspectErrorKind k) { return {k, {}, {}}; }
  static EdaArtifactInspectError not_utf8(std::string_view label) {
    return {EdaArtifactInspectErrorKind::InputNotUtf8, std::string(label), {}};
  }
  static EdaArtifactInspectError failed(std::string_view label, std::string message) {
    return {EdaArtifactInspectErrorKind::InspectionFailed, std::string(label), std::move(message)};
  }
  static EdaArtifactInspectError contract(std::string_view label, std::string_view detail) {
    return {EdaArtifactInspectErrorKind::InvalidArtifactContract, std::string(label), std::string(detail)};
  }
  static EdaArtifactInspectError serialization(std::string error) {
    return {EdaArtifactInspectErrorKind::Serialization, {}, std::move(error)};
  }
  std::string message() const;
  friend bool operator==(const EdaArtifactInspectError&, const EdaArtifactInspectError&) = default;
};

template <class T>
using InspectResult = std::expected<T, EdaArtifactInspectError>;

// Canonical bytes of a result (no trailing LF), counted first against the
// 64 MiB limit and then written into a buffer of exactly that size. Does not
// validate the result.
InspectResult<quor_base::Bytes> canonical_eda_artifact_inspect_result_json_v1(const EdaArtifactInspectResultV1& r);

// Compact JSON of the parts the store names by digest.
std::string summary_json(const EdaArtifactNormalizedSummaryV1& s);
std::string diagnostics_json(const std::vector<EdaArtifactInspectDiagnosticV1>& d);
std::string provenance_json(const EdaArtifactParserProvenanceV1& p);

// The request's canonical JSON (every input byte as a decimal array
// element) fed straight into SHA-256: the same digest as hashing the text,
// without holding four times the input.
std::string request_sha256(const EdaArtifactInspectRequestV1& request);

}  // namespace qj_io::eda_artifact_inspect

template <>
struct quor_base::EnumTable<qj_io::eda_artifact_inspect::EdaArtifactInspectFormatV1> {
  static constexpr std::array<EnumRow, 11> rows{{
      {"sdc_artifact", "sdc-artifact"},
      {"sdc", "sdc"},
      {"sdc_legacy", "sdc-legacy"},
      {"liberty", "liberty"},
      {"spef", "spef"},
      {"gds", "gds"},
      {"oasis", "oasis"},
      {"lef", "lef"},
      {"def", "def"},
      {"def_artifact", "def-artifact"},
      {"kicad_pcb", "kicad-pcb"},
  }};
};
template <>
struct quor_base::EnumTable<qj_io::eda_artifact_inspect::EdaArtifactSemanticAuthorityLevelV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"none", ""}, {"partial_bounded", ""}}};
};
template <>
struct quor_base::EnumTable<qj_io::eda_artifact_inspect::EdaArtifactInspectDiagnosticSeverityV1> {
  static constexpr std::array<EnumRow, 2> rows{{{"info", ""}, {"warning", ""}}};
};

namespace quor_json {

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactNormalizedSummaryV1> {
  using S = qj_io::eda_artifact_inspect::EdaArtifactNormalizedSummaryV1;
  static constexpr auto json =
      record<S>("EdaArtifactNormalizedSummaryV1", field<&S::summary_kind>("summary_kind"),
                field<&S::name>("name").absent(Absent::Null),
                field<&S::referenced_content_sha256>("referenced_content_sha256").absent(Absent::Null),
                field<&S::counts>("counts"), field<&S::properties>("properties"),
                field<&S::oasis_semantics>("oasis_semantics"), field<&S::sdc_constraints>("sdc_constraints"),
                field<&S::lef_semantics>("lef_semantics"), field<&S::def_semantics>("def_semantics"),
                field<&S::liberty_semantics>("liberty_semantics"),
                field<&S::gds_hierarchy_references>("gds_hierarchy_references"),
                field<&S::gds_reference_inventory>("gds_reference_inventory"),
                field<&S::gds_reference_transform_inventory>("gds_reference_transform_inventory"))
          .object_only();
};

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactInspectDiagnosticV1> {
  using D = qj_io::eda_artifact_inspect::EdaArtifactInspectDiagnosticV1;
  static constexpr auto json =
      record<D>("EdaArtifactInspectDiagnosticV1", field<&D::severity>("severity"), field<&D::code>("code"),
                field<&D::message>("message"), field<&D::line>("line"), field<&D::column>("column"),
                field<&D::byte_offset>("byte_offset"))
          .object_only();
};

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactInputIdentityV1> {
  using I = qj_io::eda_artifact_inspect::EdaArtifactInputIdentityV1;
  static constexpr auto json =
      record<I>("EdaArtifactInputIdentityV1", field<&I::sha256>("sha256"), field<&I::byte_length>("byte_length"))
          .object_only();
};

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactParserProvenanceV1> {
  using P = qj_io::eda_artifact_inspect::EdaArtifactParserProvenanceV1;
  static constexpr auto json =
      record<P>("EdaArtifactParserProvenanceV1", field<&P::engine>("engine"),
                field<&P::engine_version>("engine_version"), field<&P::parser_id>("parser_id"),
                field<&P::parser_version>("parser_version"), field<&P::implementation_source>("implementation_source"),
                field<&P::request_sha256>("request_sha256"), field<&P::input_sha256>("input_sha256"))
          .object_only();
};

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactInspectAuthorityV1> {
  using A = qj_io::eda_artifact_inspect::EdaArtifactInspectAuthorityV1;
  static constexpr auto json =
      record<A>("EdaArtifactInspectAuthorityV1", field<&A::read_only>("read_only"),
                field<&A::semantic_authority>("semantic_authority"),
                field<&A::semantic_authority_level>("semantic_authority_level"),
                field<&A::signoff_authority>("signoff_authority"), field<&A::write_supported>("write_supported"),
                field<&A::export_supported>("export_supported"),
                field<&A::vendor_semantics_supported>("vendor_semantics_supported"),
                field<&A::distribution_authority>("distribution_authority"))
          .object_only();
};

template <>
struct Describe<qj_io::eda_artifact_inspect::EdaArtifactInspectResultV1> {
  using R = qj_io::eda_artifact_inspect::EdaArtifactInspectResultV1;
  static constexpr auto json =
      record<R>("EdaArtifactInspectResultV1", field<&R::schema>("schema"), field<&R::operation_id>("operation_id"),
                field<&R::version>("version"), field<&R::format>("format"), field<&R::input>("input"),
                field<&R::normalized_summary>("normalized_summary"), field<&R::diagnostics>("diagnostics"),
                field<&R::parser>("parser"), field<&R::authority>("authority"))
          .object_only();
};

}  // namespace quor_json
