#include "qj/qj_io/lef_semantics/round_trip.hpp"

#include "base/hash/sha256.hpp"
#include "base/num/checked.hpp"
#include "qj/qj_io/lef_semantics/parser.hpp"
#include "qj/qj_io/lef_semantics/readback.hpp"
#include "qj/qj_io/lef_semantics/validation.hpp"
#include "qj/qj_io/lef_semantics/writer.hpp"

namespace qj_io::lef_semantics {

std::string sha256_hex(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

LefResult<std::string> semantic_sha256(const LefSemanticModelV1& model) {
  auto c = canonical_model(model);
  if (!c) return std::unexpected(std::move(c.error()));
  return quor_json::content_sha256(*c);
}

LefResult<LefSemanticCanonicalVerificationV1> verify_lef_semantic_round_trip_v1(const LefSemanticModelV1& model) {
  auto canonical = canonical_model(model);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  auto text = export_canonical_lef_subset_v1(*canonical);
  if (!text) return std::unexpected(std::move(text.error()));
  auto reparsed = parse_lef_semantic_subset_v1(*text);
  if (!reparsed) return std::unexpected(std::move(reparsed.error()));
  if (!(*reparsed == *canonical)) return std::unexpected(LefSemanticError::of(LefSemanticErrorKind::ReparseMismatch));
  const auto expected = expected_canonical_records(*canonical);
  auto read = read_canonical_records(*text);
  if (!read) return std::unexpected(std::move(read.error()));
  if (*read != expected) return std::unexpected(LefSemanticError::of(LefSemanticErrorKind::ReadbackMismatch));
  auto digest = semantic_sha256(*canonical);
  if (!digest) return std::unexpected(std::move(digest.error()));
  LefSemanticCanonicalVerificationV1 v;
  v.semantic_sha256 = std::move(*digest);
  v.canonical_lef_sha256 = sha256_hex(*text);
  v.independent_readback_sha256 = quor_json::content_sha256(*read);
  v.canonical_byte_length = text->size();
  v.independently_verified = true;
  return v;
}

LefResult<LefSemanticRoundTripV1> parse_and_verify_lef_semantic_subset_v1(quor_base::ByteView bytes) {
  auto model = parse_lef_semantic_subset_v1(bytes);
  if (!model) return std::unexpected(std::move(model.error()));
  auto v = verify_lef_semantic_round_trip_v1(*model);
  if (!v) return std::unexpected(std::move(v.error()));
  LefSemanticRoundTripV1 r;
  r.schema = std::string(kLefRoundTripSchema);
  r.subset_id = std::string(kLefSubsetId);
  r.source_sha256 = sha256_hex(bytes);
  r.semantic_sha256 = std::move(v->semantic_sha256);
  r.canonical_lef_sha256 = std::move(v->canonical_lef_sha256);
  r.canonical_byte_length = v->canonical_byte_length;
  r.independent_readback_sha256 = std::move(v->independent_readback_sha256);
  r.independently_verified = v->independently_verified;
  r.model = std::move(*model);
  return r;
}

std::optional<LefModelCounts> lef_model_counts(const LefSemanticModelV1& m) {
  LefModelCounts c;
  c.layers = m.layers.size();
  c.vias = m.vias.size();
  c.sites = m.sites.size();
  c.macros = m.macros.size();
  auto add = [](std::uint64_t& total, std::uint64_t n) {
    auto s = quor_base::num::add<std::uint64_t>(total, n);
    if (s) total = *s;
    return s.has_value();
  };
  auto rects = [&](const std::vector<LefLayerGeometryV1>& geometries) {
    for (const auto& g : geometries) {
      if (!add(c.rectangles, g.rectangles.size())) return false;
    }
    return true;
  };
  for (const auto& v : m.vias) {
    if (!rects(v.geometries)) return std::nullopt;
  }
  for (const auto& mac : m.macros) {
    if (!add(c.pins, mac.pins.size())) return std::nullopt;
    for (const auto& p : mac.pins) {
      if (!add(c.ports, p.ports.size())) return std::nullopt;
      for (const auto& port : p.ports) {
        if (!rects(port.geometries)) return std::nullopt;
      }
    }
    if (!rects(mac.obstructions)) return std::nullopt;
  }
  return c;
}

}  // namespace qj_io::lef_semantics
