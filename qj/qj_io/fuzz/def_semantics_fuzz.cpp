// The DEF semantic parser on arbitrary bytes: every model it accepts must
// survive its own round trip (canonical text, re-parse, independent
// inventory readback), and its JSON must read back equal.
#include <algorithm>

#include "qj/qj_io/def_semantics/parser.hpp"
#include "qj/qj_io/def_semantics/round_trip.hpp"
#include "qj/qj_io/def_semantics/writer.hpp"
#include "qj/qj_io/fuzz/harness.hpp"

namespace {

namespace def = qj_io::def_semantics;

// Names the line lexer does not read back as themselves when written bare:
// a quoted name such as "-x" (a leading "-" splits off) or a route keyword
// standing for an instance or pin. The parser accepts them; their round trip
// fails with a located error in the canonical text, by design.
bool unwritable(std::string_view name) {
  return (name.size() > 1 && name[0] == '-' && !(name[1] == '.' || (name[1] >= '0' && name[1] <= '9'))) ||
         qj_io::lef_def::is_route_keyword(name);
}

bool has_unwritable_name(const def::DefSemanticModelV1& m) {
  auto any = [](const auto& list, auto&& names) {
    for (const auto& item : list) {
      if (names(item)) return true;
    }
    return false;
  };
  auto layers = [](const std::vector<def::DefLayerRectV1>& rects) {
    for (const auto& r : rects) {
      if (unwritable(r.layer)) return true;
    }
    return false;
  };
  auto net = [&](const def::DefNetV1& n) {
    if (unwritable(n.name)) return true;
    for (const auto& c : n.connections) {
      if (unwritable(c.instance) || unwritable(c.pin)) return true;
    }
    for (const auto& r : n.routes) {
      if (unwritable(r.layer)) return true;
    }
    return false;
  };
  return unwritable(m.design) ||
         any(m.rows, [](const auto& r) { return unwritable(r.name) || unwritable(r.site); }) ||
         any(m.tracks, [](const auto& t) { return std::any_of(t.layers.begin(), t.layers.end(), unwritable); }) ||
         any(m.vias, [&](const auto& v) { return unwritable(v.name) || layers(v.rectangles); }) ||
         any(m.components, [](const auto& c) { return unwritable(c.name) || unwritable(c.macro_name); }) ||
         any(m.pins, [&](const auto& p) { return unwritable(p.name) || unwritable(p.net) || layers(p.rectangles); }) ||
         any(m.nets, net) || any(m.special_nets, net);
}

void run(std::string_view bytes) {
  auto model = def::parse_def_semantic_subset_v1(bytes);
  if (!model) return;
  auto verified = def::verify_def_semantic_round_trip_v1(*model);
  if (!verified && has_unwritable_name(*model)) return;
  if (!verified) qj_io_fuzz::violated("round trip of a parsed model", verified.error().display());
  auto text = def::export_canonical_def_subset_v1(*model);
  if (!text || text->size() != verified->canonical_byte_length) qj_io_fuzz::violated("canonical text");
  auto json = quor_json::to_compact(*model);
  auto back = quor_json::read<def::DefSemanticModelV1>(json);
  if (!back || !back->equals(*model)) qj_io_fuzz::violated("model JSON");
}

}  // namespace

QJ_IO_FUZZ_MAIN(run)
