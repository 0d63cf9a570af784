// The semantic rules of a routed layout, applied in a fixed order so that a
// layout with several faults always reports the same kind, and the layout's
// two identities recomputed from the verifier's own records.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/hash/sha256.hpp"
#include "base/json/json.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"
#include "physical_local_runner/routed_layout_ir_semantic_verify/semantic_verify.hpp"

namespace quor_physical_local_runner::semantic_verify {

namespace {

constexpr std::int64_t kMaxCoordinate = 1000000000000000;
constexpr std::uint64_t kMaxLength = 1000000000000000;

std::unexpected<VerifyError> fail(VerifyError e) { return std::unexpected(e); }

bool coordinate_ok(std::int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }
bool inside(const SemanticDbuRectV0& a, const SemanticDbuRectV0& r) {
  return a.x_min >= r.x_min && a.y_min >= r.y_min && a.x_max <= r.x_max && a.y_max <= r.y_max;
}
bool overlaps(const SemanticDbuRectV0& a, const SemanticDbuRectV0& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}
bool point_inside(const SemanticDbuPointV0& p, const SemanticDbuRectV0& r) {
  return p.x >= r.x_min && p.x <= r.x_max && p.y >= r.y_min && p.y <= r.y_max;
}
bool length_in(std::uint64_t v) { return v >= 1 && v <= kMaxLength; }

// Endpoint order: top ports (name, bit) before instance pins (cell, pin).
int endpoint_compare(const SemanticLayoutEndpointV0& a, const SemanticLayoutEndpointV0& b) {
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (const auto* ta = std::get_if<endpoint::TopPort>(&a)) {
    const auto& tb = std::get<endpoint::TopPort>(b);
    if (int c = ta->port_name.compare(tb.port_name); c != 0) return c < 0 ? -1 : 1;
    if (ta->bit_index != tb.bit_index) return ta->bit_index < tb.bit_index ? -1 : 1;
    return 0;
  }
  const auto& pa = std::get<endpoint::InstancePin>(a);
  const auto& pb = std::get<endpoint::InstancePin>(b);
  if (pa.logic_cell != pb.logic_cell) return pa.logic_cell < pb.logic_cell ? -1 : 1;
  if (pa.pin != pb.pin) return pa.pin < pb.pin ? -1 : 1;
  return 0;
}

struct PairHash {
  std::size_t operator()(const std::pair<std::string_view, std::uint32_t>& p) const {
    return std::hash<std::string_view>{}(p.first) * 31 + p.second;
  }
};

Verified<void> validate_io_terminals(const SemanticLayoutIrV0& layout,
                                     const std::unordered_map<std::string_view, std::size_t>& layer_index) {
  const auto& terminals = layout.io_terminals;
  if (terminals.empty()) return {};
  for (std::size_t i = 1; i < terminals.size(); ++i) {
    if (!(terminals[i - 1].reservation_id < terminals[i].reservation_id)) return fail(VerifyError::NonCanonicalJson);
  }
  std::unordered_map<std::string_view, const SemanticBlockageV0*> reservations;
  reservations.reserve(terminals.size());
  for (const auto& b : layout.blockages) {
    std::string_view id = b.id;
    if (id.starts_with("io/")) reservations.emplace(id.substr(3), &b);
  }
  if (reservations.size() != terminals.size()) return fail(VerifyError::InvalidArtifact);
  std::unordered_map<std::pair<std::string_view, std::uint32_t>, std::uint32_t, PairHash> top_ports;
  top_ports.reserve(terminals.size());
  for (const auto& net : layout.nets) {
    for (const auto& e : net.endpoints) {
      if (const auto* t = std::get_if<endpoint::TopPort>(&e)) {
        if (!top_ports.emplace(std::pair<std::string_view, std::uint32_t>{t->port_name, t->bit_index}, net.logic_net)
                 .second) {
          return fail(VerifyError::InvalidArtifact);
        }
      }
    }
  }
  if (top_ports.size() != terminals.size()) return fail(VerifyError::InvalidArtifact);
  // Ascending reservation ids already exclude a repeated one; ports are
  // unique through the top-port map's one-to-one match below.
  std::unordered_set<std::pair<std::string_view, std::uint32_t>, PairHash> seen_ports;
  seen_ports.reserve(terminals.size());
  for (const auto& t : terminals) {
    if (t.reservation_id.size() > 253 || t.port_name.size() > 256) return fail(VerifyError::LimitExceeded);
    const auto edge = derive_io_terminal_edge(layout.core, t.bounds);
    const auto port = top_ports.find({t.port_name, t.bit_index});
    const auto res = reservations.find(t.reservation_id);
    const bool ok = valid_identifier(t.reservation_id) && valid_identifier(t.port_name) && t.bit_index <= 65535 &&
                    seen_ports.emplace(t.port_name, t.bit_index).second && valid_rect(t.bounds) &&
                    inside(t.bounds, layout.core) && edge && *edge == t.edge &&
                    t.logic_net < layout.input_logic.net_count && port != top_ports.end() &&
                    port->second == t.logic_net && res != reservations.end() &&
                    res->second->kind == SemanticBlockageKindV0::Placement && res->second->bounds == t.bounds;
    if (!ok) return fail(VerifyError::InvalidArtifact);
    if (t.physical_pad) {
      const auto& pad = *t.physical_pad;
      if (pad.id.size() > 256 || pad.master_id.size() > 256 || pad.pin.pin_name.size() > 256 ||
          pad.pin.layer_id.size() > 256) {
        return fail(VerifyError::LimitExceeded);
      }
      const auto pin_edge = derive_io_terminal_edge(layout.core, pad.pin.bounds);
      const auto layer = layer_index.find(pad.pin.layer_id);
      bool pad_ok = valid_identifier(pad.id) && valid_identifier(pad.master_id) &&
                    valid_identifier(pad.pin.pin_name) && valid_identifier(pad.pin.layer_id) &&
                    pad.id == "pad/" + t.reservation_id && valid_rect(pad.bounds) && valid_rect(pad.pin.bounds) &&
                    pad.bounds == t.bounds && inside(pad.pin.bounds, pad.bounds) && pin_edge &&
                    *pin_edge == t.edge && layer != layer_index.end();
      if (pad_ok) {
        const auto min_w = layout.routing_layers[layer->second].minimum_width_dbu;
        // valid_rect bounds both spans by 2 * 10^15, so the widths fit.
        const auto w = static_cast<std::uint64_t>(pad.pin.bounds.x_max - pad.pin.bounds.x_min);
        const auto h = static_cast<std::uint64_t>(pad.pin.bounds.y_max - pad.pin.bounds.y_min);
        pad_ok = w >= min_w && h >= min_w;
      }
      if (!pad_ok) return fail(VerifyError::InvalidArtifact);
    }
  }
  return {};
}

Verified<void> validate_stage_evidence(const SemanticLayoutIrV0& layout, std::uint64_t routed_segments) {
  const auto& entries = layout.stage_evidence;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (!(entries[i - 1].stage < entries[i].stage)) return fail(VerifyError::NonCanonicalJson);
  }
  std::string_view expected_input = layout.input_logic.content_sha256;
  for (const auto& e : entries) {
    for (const std::string* text : {&e.producer_id, &e.algorithm_id, &e.algorithm_version}) {
      if (text->size() > 256) return fail(VerifyError::LimitExceeded);
      if (!valid_identifier(*text)) return fail(VerifyError::InvalidArtifact);
    }
    const bool ok = valid_sha256(e.input_sha256) && (!e.output_sha256 || valid_sha256(*e.output_sha256)) &&
                    e.granted.cpu_threads <= 1024 && e.granted.gpu_devices <= 16 &&
                    e.granted.memory_bytes <= (std::uint64_t{1} << 50) && e.input_sha256 == expected_input;
    if (!ok) return fail(VerifyError::InvalidArtifact);
    switch (e.status) {
      case SemanticStageStatusV0::Requested:
      case SemanticStageStatusV0::Available:
        if (e.output_sha256 || e.unavailable_reason) return fail(VerifyError::InvalidArtifact);
        break;
      case SemanticStageStatusV0::Completed:
        if (!e.output_sha256 || e.granted.memory_bytes < 1 || e.granted.cpu_threads < 1 || e.unavailable_reason) {
          return fail(VerifyError::InvalidArtifact);
        }
        expected_input = *e.output_sha256;
        break;
      case SemanticStageStatusV0::Unavailable:
        if (e.output_sha256 || !e.unavailable_reason) return fail(VerifyError::InvalidArtifact);
        break;
    }
  }
  const auto completed = [&](SemanticPhysicalStageV0 stage) {
    return std::any_of(entries.begin(), entries.end(), [&](const SemanticStageEvidenceV0& e) {
      return e.stage == stage && e.status == SemanticStageStatusV0::Completed;
    });
  };
  if (!completed(SemanticPhysicalStageV0::Floorplan)) return fail(VerifyError::InvalidArtifact);
  if (!layout.instances.empty() && !completed(SemanticPhysicalStageV0::Placement)) {
    return fail(VerifyError::InvalidArtifact);
  }
  if (routed_segments > 0 && !completed(SemanticPhysicalStageV0::Routing)) return fail(VerifyError::InvalidArtifact);
  return {};
}

bool fits_a_row(const SemanticPlacedInstanceV0& inst, const std::vector<SemanticPlacementRowV0>& rows) {
  const auto& b = inst.bounds;
  for (const auto& row : rows) {
    const auto& r = row.bounds;
    if (b.y_min != r.y_min || b.y_max != r.y_max || b.x_min < r.x_min || b.x_max > r.x_max) continue;
    // Both rectangles are valid, so these differences cannot overflow.
    const auto offset = static_cast<std::uint64_t>(b.x_min - r.x_min);
    const auto width = static_cast<std::uint64_t>(b.x_max - b.x_min);
    if (offset % row.site_width_dbu == 0 && width % row.site_width_dbu == 0) return true;
  }
  return false;
}

void write_routed_nets(quor_json::Writer& w, const SemanticLayoutIrV0& layout) {
  w.begin_array();
  for (const auto& net : layout.nets) {
    w.begin_array();
    w.u64(net.logic_net);
    quor_json::write(w, net.routed_segments);
    w.end_array();
  }
  w.end_array();
}

}  // namespace

bool valid_sha256(std::string_view text) { return quor_base::hash::is_lower_sha256_hex(text); }

bool valid_identifier(std::string_view text) {
  if (text.empty() || text.size() > 256) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  if (quor_base::unicode::is_white_space(quor_base::text::decode_utf8_at(text, 0).value)) return false;
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80 && text.size() - last < 4) --last;
  return !quor_base::unicode::is_white_space(quor_base::text::decode_utf8_at(text, last).value);
}

bool valid_rect(const SemanticDbuRectV0& r) {
  return coordinate_ok(r.x_min) && coordinate_ok(r.y_min) && coordinate_ok(r.x_max) && coordinate_ok(r.y_max) &&
         r.x_min < r.x_max && r.y_min < r.y_max;
}

std::optional<SemanticDbuRectV0> route_segment_footprint(const SemanticRoutedSegmentV0& s) {
  if (s.width_dbu > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  const auto w = static_cast<std::int64_t>(s.width_dbu);
  const std::int64_t h = w / 2;
  std::int64_t lo = 0, hi = 0;
  if (s.start.y == s.end.y && s.start.x != s.end.x) {
    if (__builtin_sub_overflow(s.start.y, h, &lo) || __builtin_add_overflow(lo, w, &hi)) return std::nullopt;
    return SemanticDbuRectV0{std::min(s.start.x, s.end.x), lo, std::max(s.start.x, s.end.x), hi};
  }
  if (s.start.x == s.end.x && s.start.y != s.end.y) {
    if (__builtin_sub_overflow(s.start.x, h, &lo) || __builtin_add_overflow(lo, w, &hi)) return std::nullopt;
    return SemanticDbuRectV0{lo, std::min(s.start.y, s.end.y), hi, std::max(s.start.y, s.end.y)};
  }
  return std::nullopt;
}

std::optional<SemanticIoTerminalEdgeV0> derive_io_terminal_edge(const SemanticDbuRectV0& core,
                                                                const SemanticDbuRectV0& r) {
  int touched = 0;
  SemanticIoTerminalEdgeV0 edge = SemanticIoTerminalEdgeV0::Left;
  if (r.x_min == core.x_min) ++touched, edge = SemanticIoTerminalEdgeV0::Left;
  if (r.x_max == core.x_max) ++touched, edge = SemanticIoTerminalEdgeV0::Right;
  if (r.y_min == core.y_min) ++touched, edge = SemanticIoTerminalEdgeV0::Bottom;
  if (r.y_max == core.y_max) ++touched, edge = SemanticIoTerminalEdgeV0::Top;
  if (touched != 1) return std::nullopt;
  return edge;
}

std::string sha256_hex(std::string_view bytes) { return quor_base::hash::sha256_hex(bytes); }

Verified<std::string> computed_geometry_sha256(const SemanticLayoutIrV0& layout) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(layout.schema);
    w.key("dbu_per_micron");
    w.u64(layout.dbu_per_micron);
    w.key("die");
    quor_json::write(w, layout.die);
    w.key("core");
    quor_json::write(w, layout.core);
    w.key("rows");
    quor_json::write(w, layout.rows);
    w.key("blockages");
    quor_json::write(w, layout.blockages);
    if (!layout.io_terminals.empty()) {
      w.key("io_terminals");
      quor_json::write(w, layout.io_terminals);
    }
    w.key("routing_layers");
    quor_json::write(w, layout.routing_layers);
    w.key("instances");
    quor_json::write(w, layout.instances);
    w.key("routed_nets");
    write_routed_nets(w, layout);
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

Verified<std::string> computed_connectivity_sha256(const SemanticLayoutIrV0& layout) {
  quor_json::HashSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string(layout.schema);
    w.key("input_logic");
    quor_json::write(w, layout.input_logic);
    w.key("instances");
    w.begin_array();
    for (const auto& inst : layout.instances) {
      w.begin_array();
      w.u64(inst.logic_cell);
      w.string(inst.master_id);
      w.end_array();
    }
    w.end_array();
    w.key("nets");
    w.begin_array();
    for (const auto& net : layout.nets) {
      w.begin_array();
      w.u64(net.logic_net);
      quor_json::write(w, net.role);
      quor_json::write(w, net.endpoints);
      w.end_array();
    }
    w.end_array();
    if (!layout.io_terminals.empty()) {
      w.key("io_terminals");
      quor_json::write(w, layout.io_terminals);
    }
    w.end_object();
    w.flush();
  }
  return sink.finish_hex();
}

Verified<LayoutCounts> validate_layout(const SemanticLayoutIrV0& layout) {
  // 1. Sizes.
  const auto& logic = layout.input_logic;
  if (layout.declared_capabilities.size() > 16 || layout.rows.size() > 4096 || layout.blockages.size() > 4096 ||
      layout.io_terminals.size() > 1024 || layout.routing_layers.size() > 256 || layout.instances.size() > 4096 ||
      layout.nets.size() > 65536 || layout.stage_evidence.size() > 16 || logic.cell_count > 4096 ||
      logic.net_count > 65536 || layout.schema.size() > 256 || layout.producer.id.size() > 256 ||
      layout.producer.version.size() > 256 || logic.schema.size() > 256 || logic.top.size() > 256 ||
      logic.content_sha256.size() > 64 || layout.geometry_sha256.size() > 64 ||
      layout.connectivity_sha256.size() > 64) {
    return fail(VerifyError::LimitExceeded);
  }
  // 2. Header.
  static constexpr std::string_view kCapabilities[] = {"integer_dbu_2d", "manhattan_routes", "placed_instances"};
  const bool header =
      layout.schema == kLayoutSchema && valid_identifier(layout.producer.id) &&
      valid_identifier(layout.producer.version) && valid_identifier(logic.schema) && valid_identifier(logic.top) &&
      valid_sha256(logic.content_sha256) && valid_sha256(layout.geometry_sha256) &&
      valid_sha256(layout.connectivity_sha256) && layout.dbu_per_micron >= 1 && layout.dbu_per_micron <= 1000000 &&
      std::equal(layout.declared_capabilities.begin(), layout.declared_capabilities.end(), std::begin(kCapabilities),
                 std::end(kCapabilities)) &&
      valid_rect(layout.die) && valid_rect(layout.core) && !layout.stage_evidence.empty() &&
      inside(layout.core, layout.die);
  if (!header) return fail(VerifyError::InvalidArtifact);
  // 3. Work bounds.
  LayoutCounts counts;
  for (const auto& net : layout.nets) {
    counts.endpoints += net.endpoints.size();
    counts.routed_segments += net.routed_segments.size();
    if (counts.endpoints > 262144 || counts.routed_segments > 4096) return fail(VerifyError::LimitExceeded);
  }
  if (counts.routed_segments * layout.blockages.size() > 8388608) return fail(VerifyError::LimitExceeded);
  // 4. Rows.
  for (const auto& row : layout.rows) {
    if (row.id.size() > 256 || row.site_id.size() > 256) return fail(VerifyError::LimitExceeded);
    if (!valid_identifier(row.id) || !valid_identifier(row.site_id) || !valid_rect(row.bounds) ||
        !inside(row.bounds, layout.core) || !length_in(row.site_width_dbu) || row.site_count < 1) {
      return fail(VerifyError::InvalidArtifact);
    }
    std::uint64_t span = 0;
    if (__builtin_mul_overflow(row.site_width_dbu, std::uint64_t{row.site_count}, &span)) {
      return fail(VerifyError::LimitExceeded);
    }
    if (span != static_cast<std::uint64_t>(row.bounds.x_max - row.bounds.x_min)) {
      return fail(VerifyError::InvalidArtifact);
    }
  }
  for (std::size_t i = 1; i < layout.rows.size(); ++i) {
    if (!(layout.rows[i - 1].id < layout.rows[i].id)) return fail(VerifyError::NonCanonicalJson);
  }
  // 5. Blockages.
  std::vector<const SemanticDbuRectV0*> placement_blockages;
  for (const auto& b : layout.blockages) {
    if (b.id.size() > 256) return fail(VerifyError::LimitExceeded);
    if (!valid_identifier(b.id) || !valid_rect(b.bounds) || !inside(b.bounds, layout.die)) {
      return fail(VerifyError::InvalidArtifact);
    }
    if (b.kind == SemanticBlockageKindV0::Placement) {
      ++counts.placement_blockages;
      placement_blockages.push_back(&b.bounds);
    } else {
      ++counts.routing_blockages;
    }
  }
  for (std::size_t i = 1; i < layout.blockages.size(); ++i) {
    if (!(layout.blockages[i - 1].id < layout.blockages[i].id)) return fail(VerifyError::NonCanonicalJson);
  }
  // 6. Routing layers.
  std::unordered_map<std::string_view, std::size_t> layer_index;
  layer_index.reserve(layout.routing_layers.size());
  for (std::size_t k = 0; k < layout.routing_layers.size(); ++k) {
    const auto& l = layout.routing_layers[k];
    if (l.id.size() > 256) return fail(VerifyError::LimitExceeded);
    if (!valid_identifier(l.id) || l.ordinal != k || !length_in(l.minimum_width_dbu) ||
        !length_in(l.minimum_spacing_dbu) || !layer_index.emplace(l.id, k).second) {
      return fail(VerifyError::InvalidArtifact);
    }
  }
  // 7. Instances.
  if (!layout.instances.empty() && layout.instances.size() != logic.cell_count) {
    return fail(VerifyError::IdentityMismatch);
  }
  for (std::size_t k = 0; k < layout.instances.size(); ++k) {
    const auto& inst = layout.instances[k];
    if (inst.master_id.size() > 256) return fail(VerifyError::LimitExceeded);
    if (inst.logic_cell != k || !valid_identifier(inst.master_id) || !valid_rect(inst.bounds) ||
        !inside(inst.bounds, layout.core)) {
      return fail(VerifyError::InvalidArtifact);
    }
    if (inst.status == SemanticInstanceStatusV0::Legalized && !fits_a_row(inst, layout.rows)) {
      return fail(VerifyError::InvalidArtifact);
    }
    for (const auto* b : placement_blockages) {
      if (overlaps(inst.bounds, *b)) return fail(VerifyError::InvalidArtifact);
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (overlaps(inst.bounds, layout.instances[j].bounds)) return fail(VerifyError::InvalidArtifact);
    }
  }
  // 8. Nets.
  if (layout.nets.size() != logic.net_count) return fail(VerifyError::IdentityMismatch);
  for (std::size_t k = 0; k < layout.nets.size(); ++k) {
    const auto& net = layout.nets[k];
    if (net.logic_net != k || net.endpoints.empty()) return fail(VerifyError::InvalidArtifact);
    for (std::size_t i = 1; i < net.endpoints.size(); ++i) {
      if (endpoint_compare(net.endpoints[i - 1], net.endpoints[i]) >= 0) return fail(VerifyError::NonCanonicalJson);
    }
    for (const auto& e : net.endpoints) {
      if (const auto* t = std::get_if<endpoint::TopPort>(&e)) {
        if (t->port_name.size() > 256) return fail(VerifyError::LimitExceeded);
        if (!valid_identifier(t->port_name) || t->bit_index > 65535) return fail(VerifyError::InvalidArtifact);
      } else if (std::get<endpoint::InstancePin>(e).logic_cell >= logic.cell_count) {
        return fail(VerifyError::InvalidArtifact);
      }
    }
    for (const auto& s : net.routed_segments) {
      if (s.layer_id.size() > 256) return fail(VerifyError::LimitExceeded);
      const auto layer = layer_index.find(s.layer_id);
      bool ok = layer != layer_index.end() && valid_identifier(s.layer_id) && coordinate_ok(s.start.x) &&
                coordinate_ok(s.start.y) && coordinate_ok(s.end.x) && coordinate_ok(s.end.y) &&
                point_inside(s.start, layout.die) && point_inside(s.end, layout.die) && length_in(s.width_dbu) &&
                s.width_dbu >= layout.routing_layers[layer->second].minimum_width_dbu &&
                ((s.start.x == s.end.x) != (s.start.y == s.end.y));
      if (ok) {
        const auto footprint = route_segment_footprint(s);
        ok = footprint && valid_rect(*footprint) && inside(*footprint, layout.die);
        if (ok) {
          for (const auto& b : layout.blockages) {
            if (b.kind == SemanticBlockageKindV0::Routing && overlaps(*footprint, b.bounds)) {
              ok = false;
              break;
            }
          }
        }
      }
      if (!ok) return fail(VerifyError::InvalidArtifact);
    }
  }
  // 9. IO terminals, 10. stage evidence.
  if (auto ok = validate_io_terminals(layout, layer_index); !ok) return std::unexpected(ok.error());
  if (auto ok = validate_stage_evidence(layout, counts.routed_segments); !ok) return std::unexpected(ok.error());
  // 11. Identities.
  auto geometry = computed_geometry_sha256(layout);
  if (!geometry) return std::unexpected(geometry.error());
  auto connectivity = computed_connectivity_sha256(layout);
  if (!connectivity) return std::unexpected(connectivity.error());
  if (*geometry != layout.geometry_sha256 || *connectivity != layout.connectivity_sha256) {
    return fail(VerifyError::DigestMismatch);
  }
  return counts;
}

}  // namespace quor_physical_local_runner::semantic_verify
