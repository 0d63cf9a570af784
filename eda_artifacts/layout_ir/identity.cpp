// Identities of a layout IR document: the geometry and connectivity
// projections, the canonical bytes and content identity, and sealing.
#include "base/json/json.hpp"
#include "eda_artifacts/layout_ir/detail/normal_form.hpp"
#include "eda_artifacts/layout_ir/layout_ir.hpp"

namespace quor_eda_artifacts::layout_ir {

namespace {

// The projections are written straight into the hash, member by member, in
// one pass over the document's own records: nothing is copied.
std::string hashed(const auto& write) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    write(w);
    w.flush();
  }
  return sink.finish_hex();
}

template <class T>
void member(quor_json::Writer& w, std::string_view key, const T& value) {
  w.key(key);
  quor_json::write(w, value);
}

}  // namespace

LayoutIrResult<std::string> LayoutIrV0::computed_geometry_sha256() const {
  return hashed([&](quor_json::Writer& w) {
    w.begin_object();
    member(w, "schema", schema);
    member(w, "dbu_per_micron", dbu_per_micron);
    member(w, "die", die);
    member(w, "core", core);
    member(w, "rows", rows);
    member(w, "blockages", blockages);
    if (!io_terminals.empty()) member(w, "io_terminals", io_terminals);
    member(w, "routing_layers", routing_layers);
    member(w, "instances", instances);
    w.key("routed_nets");
    w.begin_array();
    for (const auto& net : nets) {
      w.begin_array();
      w.u64(net.logic_net);
      quor_json::write(w, net.routed_segments);
      w.end_array();
    }
    w.end_array();
    w.end_object();
  });
}

LayoutIrResult<std::string> LayoutIrV0::computed_connectivity_sha256() const {
  return hashed([&](quor_json::Writer& w) {
    w.begin_object();
    member(w, "schema", schema);
    member(w, "input_logic", input_logic);
    w.key("instances");
    w.begin_array();
    for (const auto& inst : instances) {
      w.begin_array();
      w.u64(inst.logic_cell);
      w.string(inst.master_id);
      w.end_array();
    }
    w.end_array();
    w.key("nets");
    w.begin_array();
    for (const auto& net : nets) {
      w.begin_array();
      w.u64(net.logic_net);
      quor_json::write(w, net.role);
      quor_json::write(w, net.endpoints);
      w.end_array();
    }
    w.end_array();
    if (!io_terminals.empty()) member(w, "io_terminals", io_terminals);
    w.end_object();
  });
}

LayoutIrResult<std::string> LayoutIrV0::canonical_json_bytes() const {
  if (auto v = validate(); !v) return std::unexpected(std::move(v.error()));
  if (is_normalized(*this)) return write_json();
  LayoutIrV0 copy = clone();
  copy.normalize();
  return copy.write_json();
}

LayoutIrResult<std::string> LayoutIrV0::content_sha256() const {
  auto bytes = canonical_json_bytes();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return hash_bytes(*bytes);
}

namespace {

LayoutIrResult<LayoutIrV0> seal_with(LayoutIrV0 d, const LogicNetlist* netlist) {
  if (auto r = d.preflight_wire_budget(); !r) return std::unexpected(std::move(r.error()));
  d.normalize();
  if (auto r = d.validate_structure(); !r) return std::unexpected(std::move(r.error()));
  if (netlist != nullptr) {
    if (auto r = d.validate_logic_binding(*netlist); !r) return std::unexpected(std::move(r.error()));
  }
  auto geometry = d.computed_geometry_sha256();
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  d.geometry_sha256 = std::move(*geometry);
  auto connectivity = d.computed_connectivity_sha256();
  if (!connectivity) return std::unexpected(std::move(connectivity.error()));
  d.connectivity_sha256 = std::move(*connectivity);
  if (auto r = d.validate(); !r) return std::unexpected(std::move(r.error()));
  return d;
}

}  // namespace

LayoutIrResult<LayoutIrV0> LayoutIrV0::seal(LayoutIrV0 document, const LogicNetlist& netlist) {
  return seal_with(std::move(document), &netlist);
}

LayoutIrResult<LayoutIrV0> LayoutIrV0::reseal_after_routed_materialization(LayoutIrV0 document) {
  return seal_with(std::move(document), nullptr);
}

}  // namespace quor_eda_artifacts::layout_ir
