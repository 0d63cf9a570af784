// The physical implementation request: validation in its fixed order and
// the canonical bytes.
#include "eda_artifacts/physical_request.hpp"

#include <array>

#include "eda_artifacts/detail/physical_rules.hpp"

namespace quor_eda_artifacts {

namespace {

using Error = PhysicalImplementationRequestError;
using Kind = PhysicalImplementationRequestErrorKind;

std::unexpected<Error> fail(Kind kind, std::string_view text = {}) { return std::unexpected(Error::of(kind, text)); }

struct Reference {
  const PhysicalArtifactIdentityV0* identity;
  std::string_view id_path;
  std::string_view schema_path;
  std::string_view sha_path;
};

std::expected<void, Error> check_text_rules(const Reference& r) {
  if (!detail::is_identifier(r.identity->artifact_id)) return fail(Kind::InvalidField, r.id_path);
  if (!detail::is_identifier(r.identity->artifact_schema)) return fail(Kind::InvalidField, r.schema_path);
  if (!detail::is_digest(r.identity->content_sha256)) return fail(Kind::InvalidSha256, r.sha_path);
  return {};
}

}  // namespace

Error Error::of(Kind kind, std::string_view text) { return Error{kind, std::string(text), std::nullopt}; }
Error Error::netlist(LogicNetlistError e) { return Error{Kind::LogicNetlist, {}, std::move(e)}; }

std::string Error::message() const {
  std::string out(quor_base::enum_name(kind));
  if (logic_netlist) return out + "(" + logic_netlist->message() + ")";
  if (!text.empty()) out += "(" + text + ")";
  return out;
}

bool is_logic_netlist_schema(std::string_view schema) {
  return schema == kLogicNetlistSchemaV0 || schema == kLogicNetlistSchemaV1 || schema == kLogicNetlistSchemaV2;
}

quor_json::Result<PhysicalImplementationRequestV0> PhysicalImplementationRequestV0::read_json(
    quor_base::ByteView bytes) {
  return quor_json::read<PhysicalImplementationRequestV0>(bytes);
}

std::expected<void, Error> PhysicalImplementationRequestV0::validate() const {
  if (schema != kPhysicalImplementationRequestSchemaV0) return fail(Kind::SchemaMismatch, schema);
  const std::array<Reference, 4> refs{{
      {&logic_netlist, "logic_netlist.artifact_id", "logic_netlist.artifact_schema", "logic_netlist.content_sha256"},
      {&constraints, "constraints.artifact_id", "constraints.artifact_schema", "constraints.content_sha256"},
      {&library, "library.artifact_id", "library.artifact_schema", "library.content_sha256"},
      {&process_target, "process_target.artifact_id", "process_target.artifact_schema",
       "process_target.content_sha256"},
  }};
  if (auto r = check_text_rules(refs[0]); !r) return r;
  if (!is_logic_netlist_schema(logic_netlist.artifact_schema)) {
    return fail(Kind::UnsupportedLogicNetlistSchema, logic_netlist.artifact_schema);
  }
  for (std::size_t i = 1; i < refs.size(); ++i) {
    if (auto r = check_text_rules(refs[i]); !r) return r;
  }
  // Four ids: comparing each with those before it reports the later of two
  // equal references, as entering them into a set in order does.
  for (std::size_t i = 1; i < refs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (refs[i].identity->artifact_id == refs[j].identity->artifact_id) {
        return fail(Kind::DuplicateArtifactId, refs[i].identity->artifact_id);
      }
    }
  }
  return {};
}

std::expected<void, Error> PhysicalImplementationRequestV0::validate_against_logic_netlist(
    const LogicNetlist& netlist) const {
  if (auto r = validate(); !r) return r;
  if (auto r = netlist.validate(); !r) return std::unexpected(Error::netlist(std::move(r.error())));
  if (logic_netlist.artifact_schema != netlist.schema) return fail(Kind::LogicNetlistSchemaMismatch);
  if (logic_netlist.content_sha256 != netlist.content_sha256()) return fail(Kind::LogicNetlistSha256Mismatch);
  return {};
}

std::expected<std::string, Error> PhysicalImplementationRequestV0::canonical_json_bytes() const {
  if (auto r = validate(); !r) return std::unexpected(std::move(r.error()));
  return quor_json::to_compact(*this);
}

}  // namespace quor_eda_artifacts
