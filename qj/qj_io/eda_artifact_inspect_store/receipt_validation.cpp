// Receipt validation: a receipt passes only if it has exactly the shape this
// system's inspector produces for the parser revision it names.
#include "base/hash/sha256.hpp"
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"

namespace qj_io::eda_artifact_inspect_store {
namespace {

namespace ins = eda_artifact_inspect;
using Fmt = EdaArtifactInspectFormatV1;
using Level = ins::EdaArtifactSemanticAuthorityLevelV1;
using Sev = ins::EdaArtifactInspectDiagnosticSeverityV1;
using Mode = ReceiptValidationMode;

constexpr std::string_view kTransportId = "quor-eda-artifacts::RunArtifact";
constexpr std::string_view kTransportSource = "engines/eda_artifacts/artifact";
constexpr std::string_view kGdsParse = "qj_io::gds::parse_gdsii_bytes";
constexpr std::string_view kGdsInspect = "qj_io::gds::inspect_gdsii_bytes";
constexpr std::string_view kGdsSource = "qj/qj_io/gds";

constexpr ExpectedParserIdentity kSdcArtifact{"sdc_artifact", kTransportId, "1", kTransportSource,
                                              "artifact_identity_only", NameRule::Absent,
                                              ReferencedContentRule::AnyDigest, Level::None, Sev::Info};
constexpr ExpectedParserIdentity kSdc{"sdc_literal_constraint_set", "qj_io::sdc::parse_sdc_subset_v1", "sdc-literal-r2",
                                      "qj/qj_io/sdc", "sdc_literal_bounded_subset", NameRule::Absent,
                                      ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kSdcLegacy{"sdc_legacy_opaque", "quor-sdc-legacy-opaque-inspector", "1",
                                            "qj/qj_io/eda_artifact_inspect", "sdc_legacy_not_semantically_parsed",
                                            NameRule::Absent, ReferencedContentRule::Absent, Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kLibertyR1{"liberty_bounded", "quor-rtl-engine::mapping::parse_liberty_catalog",
                                            "rtl-liberty-direct-map-r1", "engines/rtl_engine/mapping",
                                            "liberty_bounded_subset", NameRule::Required,
                                            ReferencedContentRule::InputDigest, Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kLibertyR2{"liberty_bounded", "quor-liberty-common-ascii-semantic-inspector",
                                            "liberty-common-ascii-r2", "qj/qj_io/liberty_semantics",
                                            "liberty_bounded_semantic_subset", NameRule::Required,
                                            ReferencedContentRule::InputDigest, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kSpef{"spef_bounded", "qj_io::spef::parse_spef_str", "1", "qj/qj_io/spef",
                                       "spef_bounded_subset", NameRule::Absent, ReferencedContentRule::Absent,
                                       Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kGdsLegacy{"gds_bounded", kGdsParse, "1", kGdsSource, "gds_narrow_subset",
                                            NameRule::Required, ReferencedContentRule::Absent, Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kGdsR2{"gds_bounded", kGdsParse, "gds-boundary-path-r2", kGdsSource,
                                        "gds_narrow_subset", NameRule::Required, ReferencedContentRule::Absent,
                                        Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kGdsR3{"gds_bounded", kGdsInspect, "gds-translation-sref-r3", kGdsSource,
                                        "gds_translation_sref_subset", NameRule::Required,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kGdsR4{"gds_bounded", kGdsInspect, "gds-array-reference-r4", kGdsSource,
                                        "gds_raw_reference_inventory_subset", NameRule::Required,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kGdsR5{"gds_bounded", kGdsInspect, "gds-identity-strans-r5", kGdsSource,
                                        "gds_identity_strans_inventory_subset", NameRule::Required,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kGdsR6{"gds_bounded", kGdsInspect, "gds-raw-reference-transform-r6", kGdsSource,
                                        "gds_raw_reference_transform_inventory_subset", NameRule::Required,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kOasis{"oasis_bounded_inventory", "quor-oasis-bounded-inventory", "oasis-inventory-r2",
                                        "qj/qj_io/oasis_inventory", "oasis_bounded_inventory_only", NameRule::Optional,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kLefR1{"lef_partial_semantic", "quor-lef-common-ascii-inspector", "lef-common-ascii-r1",
                                        "qj/qj_io/lef_def", "lef_partial_semantic_subset", NameRule::Absent,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kLefR2{"lef_partial_semantic", "quor-lef-common-ascii-semantic-inspector",
                                        "lef-common-ascii-r2", "qj/qj_io/lef_semantics", "lef_bounded_semantic_subset",
                                        NameRule::Absent, ReferencedContentRule::Absent, Level::PartialBounded,
                                        Sev::Warning};
constexpr ExpectedParserIdentity kDefR1{"def_partial_semantic", "quor-def-common-ascii-inspector", "def-common-ascii-r1",
                                        "qj/qj_io/lef_def", "def_partial_semantic_subset", NameRule::Required,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};
constexpr ExpectedParserIdentity kDefR2{"def_partial_semantic", "quor-def-common-ascii-semantic-inspector",
                                        "def-common-ascii-r2", "qj/qj_io/def_semantics", "def_bounded_semantic_subset",
                                        NameRule::Required, ReferencedContentRule::Absent, Level::PartialBounded,
                                        Sev::Warning};
constexpr ExpectedParserIdentity kDefArtifact{"def_artifact", kTransportId, "1", kTransportSource,
                                              "def_artifact_identity_only", NameRule::Absent,
                                              ReferencedContentRule::AnyDigest, Level::None, Sev::Warning};
constexpr ExpectedParserIdentity kKicad{"kicad_pcb_bounded_inventory", "quor-kicad-pcb-bounded-inventory",
                                        "kicad-pcb-inventory-r1", "qj/qj_io/kicad_pcb",
                                        "kicad_pcb_bounded_inventory_only", NameRule::Absent,
                                        ReferencedContentRule::Absent, Level::PartialBounded, Sev::Warning};

bool same_triple(const ExpectedParserIdentity& e, std::string_view p, std::string_view v, std::string_view s) {
  return e.parser_id == p && e.parser_version == v && e.implementation_source == s;
}

bool key_char_ok(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }
bool key_ok(std::string_view k) {
  if (k.empty() || k.size() > 128) return false;
  for (char c : k) {
    if (!key_char_ok(c)) return false;
  }
  return true;
}
bool text_ok(std::string_view t, std::size_t max) {
  return !t.empty() && t.size() <= max && t.find('\0') == std::string_view::npos;
}

EdaArtifactInspectStoreError invalid(std::string_view text) { return EdaArtifactInspectStoreError::receipt(std::string(text)); }

StoreResult<void> validate_authority(const ins::EdaArtifactInspectAuthorityV1& a, Level level) {
  if (!a.read_only || a.semantic_authority || a.signoff_authority || a.write_supported || a.export_supported ||
      a.vendor_semantics_supported || a.distribution_authority || a.semantic_authority_level != level)
    return std::unexpected(invalid("inspection authority claims are invalid"));
  return {};
}

StoreResult<void> validate_inventory(const ins::EdaArtifactInspectResultV1& r, const ExpectedParserIdentity& e,
                                     Mode mode) {
  const auto& s = r.normalized_summary;
  const Fmt f = r.format;
  const std::string& v = r.parser.parser_version;
  auto bad = [] { return std::unexpected(invalid("invalid normalized inventory")); };
  if (s.summary_kind != e.summary_kind) return bad();
  switch (e.name_rule) {
    case NameRule::Absent:
      if (s.name) return bad();
      break;
    case NameRule::Required:
      if (!s.name) return bad();
      break;
    case NameRule::Optional:
      break;
  }
  if (s.name && !text_ok(*s.name, f == Fmt::Oasis ? 65536 : 4096)) return bad();
  switch (e.referenced_content_rule) {
    case ReferencedContentRule::Absent:
      if (s.referenced_content_sha256) return bad();
      break;
    case ReferencedContentRule::AnyDigest:
      if (!s.referenced_content_sha256 || !quor_base::hash::is_lower_sha256_hex(*s.referenced_content_sha256))
        return bad();
      break;
    case ReferencedContentRule::InputDigest:
      if (!s.referenced_content_sha256 || *s.referenced_content_sha256 != r.input.sha256) return bad();
      break;
  }
  if (s.counts.size() > 64 || s.properties.size() > 64) return bad();
  for (const auto& [k, _] : s.counts) {
    if (!key_ok(k)) return bad();
  }
  for (const auto& [k, val] : s.properties) {
    if (!key_ok(k)) return bad();
    std::size_t max = f == Fmt::Oasis && k == "cell_inventory_sample" ? 4194367 : 4096;
    if (!text_ok(val, max)) return bad();
  }
  const bool replay_backed = mode == Mode::GdsSourceReplay || mode == Mode::StoredEntryWithReplayBinding;
  const bool gds = f == Fmt::Gds;
  struct Block {
    bool present;
    bool allowed;
    bool optional;
    std::string_view message;
  };
  const Block blocks[] = {
      {s.oasis_semantics.has_value(), f == Fmt::Oasis, true, "OASIS semantics are invalid for the selected format"},
      {s.sdc_constraints.has_value(), f == Fmt::Sdc, false, "SDC constraints are invalid for the selected format"},
      {s.lef_semantics.has_value(), f == Fmt::Lef && v == "lef-common-ascii-r2", false,
       "LEF semantics are invalid for the selected format"},
      {s.def_semantics.has_value(), f == Fmt::Def && v == "def-common-ascii-r2", false,
       "DEF semantics are invalid for the selected format"},
      {s.liberty_semantics.has_value(), f == Fmt::Liberty && v == "liberty-common-ascii-r2", false,
       "Liberty semantics are invalid for the selected format"},
      {s.gds_hierarchy_references.has_value(), gds && v == "gds-translation-sref-r3", false,
       "GDS hierarchy references are invalid for the selected parser"},
      {s.gds_reference_inventory.has_value(),
       gds && (v == "gds-array-reference-r4" || v == "gds-identity-strans-r5" ||
               (v == "gds-raw-reference-transform-r6" && replay_backed)),
       false, "GDS reference inventory is invalid for the selected parser"},
      {s.gds_reference_transform_inventory.has_value(),
       gds && v == "gds-raw-reference-transform-r6" && replay_backed, false,
       "GDS reference transform inventory is invalid for the selected parser"},
  };
  for (const auto& b : blocks) {
    if (b.present != b.allowed && !(b.optional && !b.present)) return std::unexpected(invalid(b.message));
  }
  if (!validate_inventory_keys(r)) return std::unexpected(invalid("normalized inventory keys do not match the selected format"));
  return {};
}

StoreResult<void> validate_diagnostics(const ins::EdaArtifactInspectResultV1& r, const ExpectedParserIdentity& e) {
  const auto& d = r.diagnostics;
  const std::size_t n = d.size();
  if (n < 1 || n > 262144) return std::unexpected(invalid("invalid diagnostic count"));
  if (d[0].code != e.primary_code || d[0].severity != e.primary_severity || d[0].line || d[0].column ||
      d[0].byte_offset)
    return std::unexpected(invalid("unexpected primary diagnostic"));
  const Fmt f = r.format;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& x = d[i];
    if (!key_ok(x.code) || !text_ok(x.message, 4096)) return std::unexpected(invalid("invalid inspection diagnostic"));
    if (i == 0) continue;
    if (x.severity != Sev::Warning) return std::unexpected(invalid("secondary diagnostics must be warnings"));
    if (f == Fmt::Lef || f == Fmt::Def) {
      if (!x.line || !x.column || *x.line < 1 || *x.column < 1 || x.byte_offset)
        return std::unexpected(invalid("invalid line diagnostic location"));
    } else if (f == Fmt::Oasis) {
      if (x.line || x.column || !x.byte_offset || *x.byte_offset >= r.input.byte_length)
        return std::unexpected(invalid("invalid byte diagnostic location"));
    } else if (f == Fmt::KicadPcb) {
      if (x.code != "kicad_pcb_row_diagnostic" || x.line || x.column || x.byte_offset)
        return std::unexpected(invalid("unexpected secondary diagnostic"));
    } else {
      return std::unexpected(invalid("unexpected secondary diagnostic"));
    }
  }
  auto count_is = [&](const char* key) {
    auto it = r.normalized_summary.counts.find(key);
    return it != r.normalized_summary.counts.end() && it->second == n - 1;
  };
  if ((f == Fmt::Lef || f == Fmt::Def) && !count_is("opaque_diagnostic_count"))
    return std::unexpected(invalid("inventory and diagnostic counts do not match"));
  if (f == Fmt::KicadPcb && !count_is("row_diagnostic_count"))
    return std::unexpected(invalid("inventory and diagnostic counts do not match"));
  return {};
}

}  // namespace

bool is_source_replay_gds_parser_version(std::string_view v) {
  return v == "gds-boundary-path-r2" || v == "gds-translation-sref-r3" || v == "gds-array-reference-r4" ||
         v == "gds-identity-strans-r5" || v == "gds-raw-reference-transform-r6";
}

ExpectedParserIdentity expected_identity_for_parser(Fmt format, std::string_view p, std::string_view v,
                                                    std::string_view s) {
  switch (format) {
    case Fmt::SdcArtifact:
      return kSdcArtifact;
    case Fmt::Sdc:
      return kSdc;
    case Fmt::SdcLegacy:
      return kSdcLegacy;
    case Fmt::Liberty:
      return same_triple(kLibertyR1, p, v, s) ? kLibertyR1 : kLibertyR2;
    case Fmt::Spef:
      return kSpef;
    case Fmt::Gds:
      for (const auto* row : {&kGdsR2, &kGdsLegacy, &kGdsR6, &kGdsR5, &kGdsR4}) {
        if (same_triple(*row, p, v, s)) return *row;
      }
      return kGdsR3;
    case Fmt::Oasis:
      return kOasis;
    case Fmt::Lef:
      return same_triple(kLefR1, p, v, s) ? kLefR1 : kLefR2;
    case Fmt::Def:
      return same_triple(kDefR1, p, v, s) ? kDefR1 : kDefR2;
    case Fmt::DefArtifact:
      return kDefArtifact;
    case Fmt::KicadPcb:
      return kKicad;
  }
  return kSdcArtifact;
}

StoreResult<ValidatedReceipt> validate_receipt_json(ByteView bytes, Mode mode) {
  if (bytes.size() > kResultLimit && !(bytes.size() == kReceiptFileLimit && bytes.back() == '\n'))
    return std::unexpected(EdaArtifactInspectStoreError::of(StoreErrorKind::ReceiptTooLarge, {}));
  auto read = ins::EdaArtifactInspectResultV1::read_json(bytes);
  if (!read) return std::unexpected(EdaArtifactInspectStoreError::of(StoreErrorKind::Json, read.error().describe()));
  const auto& r = *read;
  if (r.schema != ins::kResultSchema || r.operation_id != ins::kOperationId || r.version != 1)
    return std::unexpected(invalid("unexpected operation schema or version"));
  const Fmt f = r.format;
  const std::string& v = r.parser.parser_version;
  const auto& s = r.normalized_summary;
  switch (mode) {
    case Mode::Submission:
      if (f == Fmt::Gds) {
        if (v == "gds-raw-reference-transform-r6" || !s.gds_reference_transform_inventory)
          return std::unexpected(invalid("GDS receipt persistence requires source replay or authenticated producer binding"));
        return std::unexpected(invalid("GDS reference transform inventory is inspect-only and cannot be stored"));
      }
      break;
    case Mode::StoredEntry:
      if (f == Fmt::Gds && v == "gds-raw-reference-transform-r6")
        return std::unexpected(invalid("GDS raw reference transform receipts are inspect-only and cannot be stored"));
      break;
    case Mode::GdsSourceReplay:
    case Mode::StoredEntryWithReplayBinding:
      if (f != Fmt::Gds || !is_source_replay_gds_parser_version(v))
        return std::unexpected(invalid("source replay admission requires a current GDS r2-r6 receipt"));
      break;
  }
  ExpectedParserIdentity e = expected_identity_for_parser(f, r.parser.parser_id, v, r.parser.implementation_source);
  if (r.input.byte_length < 1 || r.input.byte_length > ins::kMaxInputBytes ||
      !quor_base::hash::is_lower_sha256_hex(r.input.sha256))
    return std::unexpected(invalid("invalid source identity"));
  const auto& p = r.parser;
  if (p.engine != ins::kEngine || p.engine_version != ins::kEngineVersion || p.parser_id != e.parser_id ||
      p.parser_version != e.parser_version || p.implementation_source != e.implementation_source ||
      !quor_base::hash::is_lower_sha256_hex(p.request_sha256) || p.input_sha256 != r.input.sha256)
    return std::unexpected(invalid("unexpected parser provenance"));
  if (auto a = validate_authority(r.authority, e.authority_level); !a) return std::unexpected(a.error());
  if (auto i = validate_inventory(r, e, mode); !i) return std::unexpected(i.error());
  if (auto d = validate_diagnostics(r, e); !d) return std::unexpected(d.error());
  ReceiptMetadata m;
  m.inventory_sha256 = quor_base::hash::sha256_hex(ins::summary_json(s));
  m.diagnostics_sha256 = quor_base::hash::sha256_hex(ins::diagnostics_json(r.diagnostics));
  m.provenance_sha256 = quor_base::hash::sha256_hex(ins::provenance_json(p));
  auto canonical = ins::canonical_eda_artifact_inspect_result_json_v1(r);
  if (!canonical) {
    switch (canonical.error().kind) {
      case ins::EdaArtifactInspectErrorKind::Serialization:
        return std::unexpected(EdaArtifactInspectStoreError::of(StoreErrorKind::Json, canonical.error().detail));
      case ins::EdaArtifactInspectErrorKind::CanonicalResultTooLarge:
        return std::unexpected(EdaArtifactInspectStoreError::of(StoreErrorKind::ReceiptTooLarge, {}));
      default:
        return std::unexpected(invalid("canonical receipt validation failed: " + canonical.error().message()));
    }
  }
  m.input_sha256 = r.input.sha256;
  m.request_sha256 = p.request_sha256;
  m.parser_engine_version = p.engine_version;
  m.parser_id = p.parser_id;
  m.parser_version = p.parser_version;
  m.implementation_source = p.implementation_source;
  m.input_byte_length = r.input.byte_length;
  m.format = f;
  return ValidatedReceipt{std::move(*canonical), std::move(m)};
}

}  // namespace qj_io::eda_artifact_inspect_store
