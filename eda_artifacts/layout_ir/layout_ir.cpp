// Records, canonical order, messages and the small value rules of the
// layout IR.
#include "eda_artifacts/layout_ir/layout_ir.hpp"

#include <algorithm>
#include <limits>

#include "base/hash/sha256.hpp"
#include "eda_artifacts/layout_ir/detail/normal_form.hpp"
#include "base/num/checked.hpp"
#include "base/text/text.hpp"
#include "base/unicode/unicode.hpp"

namespace quor_eda_artifacts::layout_ir {

// ------------------------------------------------------------------ errors

namespace {

using Kind = LayoutIrErrorKind;

LayoutIrError make(Kind kind) {
  LayoutIrError e;
  e.kind = kind;
  return e;
}
LayoutIrError with_path(Kind kind, std::string_view path) {
  LayoutIrError e = make(kind);
  e.path = std::string(path);
  return e;
}
LayoutIrError with_text(Kind kind, std::string_view text) {
  LayoutIrError e = make(kind);
  e.text = std::string(text);
  return e;
}
LayoutIrError with_value(Kind kind, std::uint64_t value) {
  LayoutIrError e = make(kind);
  e.value = value;
  return e;
}
LayoutIrError with_stage(Kind kind, PhysicalImplementationStageV0 stage) {
  LayoutIrError e = make(kind);
  e.stage = stage;
  return e;
}

std::string dec(std::uint64_t v) { return std::to_string(v); }
std::string dec_signed(std::int64_t v) { return std::to_string(v); }
std::string quoted(std::string_view s) {
  std::string out = "`";
  out += s;
  out += '`';
  return out;
}

}  // namespace

LayoutIrError LayoutIrError::unsupported_schema(std::string_view schema) {
  return with_text(Kind::UnsupportedSchema, schema);
}
LayoutIrError LayoutIrError::input_logic_error(LogicNetlistError e) {
  LayoutIrError out = make(Kind::InputLogic);
  out.input_logic = std::move(e);
  return out;
}
LayoutIrError LayoutIrError::input_logic_mismatch() { return make(Kind::InputLogicMismatch); }
LayoutIrError LayoutIrError::count_mismatch(std::string_view path, std::uint64_t declared, std::uint64_t found) {
  LayoutIrError e = with_path(Kind::CountMismatch, path);
  e.value = declared;
  e.limit = found;
  return e;
}
LayoutIrError LayoutIrError::invalid_identifier(std::string_view path) {
  return with_path(Kind::InvalidIdentifier, path);
}
LayoutIrError LayoutIrError::invalid_sha256(std::string_view path) { return with_path(Kind::InvalidSha256, path); }
LayoutIrError LayoutIrError::invalid_dbu_per_micron(std::uint32_t value) {
  return with_value(Kind::InvalidDbuPerMicron, value);
}
LayoutIrError LayoutIrError::coordinate_out_of_range(std::string_view path, std::int64_t value) {
  LayoutIrError e = with_path(Kind::CoordinateOutOfRange, path);
  e.coordinate = value;
  return e;
}
LayoutIrError LayoutIrError::empty_rect(std::string_view path) { return with_path(Kind::EmptyRect, path); }
LayoutIrError LayoutIrError::outside_bounds(std::string_view path) { return with_path(Kind::OutsideBounds, path); }
LayoutIrError LayoutIrError::limit_exceeded(std::string_view path, std::uint64_t value, std::uint64_t limit) {
  LayoutIrError e = with_path(Kind::LimitExceeded, path);
  e.value = value;
  e.limit = limit;
  return e;
}
LayoutIrError LayoutIrError::unsupported_capability(std::string_view capability) {
  return with_text(Kind::UnsupportedCapability, capability);
}
LayoutIrError LayoutIrError::missing_capability(std::string_view capability) {
  return with_text(Kind::MissingCapability, capability);
}
LayoutIrError LayoutIrError::duplicate_capability(std::string_view capability) {
  return with_text(Kind::DuplicateCapability, capability);
}
LayoutIrError LayoutIrError::duplicate_id(std::string_view id, std::string_view kind) {
  LayoutIrError e = with_text(Kind::DuplicateId, id);
  e.path = std::string(kind);
  return e;
}
LayoutIrError LayoutIrError::invalid_row_sites(std::string_view row_id) {
  return with_text(Kind::InvalidRowSites, row_id);
}
LayoutIrError LayoutIrError::layer_ordinal_mismatch(std::uint16_t ordinal) {
  return with_value(Kind::LayerOrdinalMismatch, ordinal);
}
LayoutIrError LayoutIrError::invalid_layer_rule(std::string_view layer_id) {
  return with_text(Kind::InvalidLayerRule, layer_id);
}
LayoutIrError LayoutIrError::unknown_routing_layer(std::string_view layer_id) {
  return with_text(Kind::UnknownRoutingLayer, layer_id);
}
LayoutIrError LayoutIrError::invalid_logic_cell(std::uint32_t cell) { return with_value(Kind::InvalidLogicCell, cell); }
LayoutIrError LayoutIrError::invalid_logic_net(std::uint32_t net) { return with_value(Kind::InvalidLogicNet, net); }
LayoutIrError LayoutIrError::empty_net(std::uint32_t net) { return with_value(Kind::EmptyNet, net); }
LayoutIrError LayoutIrError::duplicate_endpoint(std::uint32_t net) {
  return with_value(Kind::DuplicateEndpoint, net);
}
LayoutIrError LayoutIrError::net_endpoint_mismatch(std::uint32_t net) {
  return with_value(Kind::NetEndpointMismatch, net);
}
LayoutIrError LayoutIrError::invalid_io_terminal(std::string_view path) {
  return with_path(Kind::InvalidIoTerminal, path);
}
LayoutIrError LayoutIrError::instance_overlap(std::uint32_t first, std::uint32_t second) {
  LayoutIrError e = with_value(Kind::InstanceOverlap, first);
  e.limit = second;
  return e;
}
LayoutIrError LayoutIrError::instance_blockage_overlap(std::string_view blockage_id, std::uint32_t cell) {
  LayoutIrError e = with_text(Kind::InstanceBlockageOverlap, blockage_id);
  e.value = cell;
  return e;
}
LayoutIrError LayoutIrError::instance_off_site_grid(std::uint32_t cell) {
  return with_value(Kind::InstanceOffSiteGrid, cell);
}
LayoutIrError LayoutIrError::route_blockage_overlap(std::string_view blockage_id, std::uint32_t net) {
  LayoutIrError e = with_text(Kind::RouteBlockageOverlap, blockage_id);
  e.value = net;
  return e;
}
LayoutIrError LayoutIrError::invalid_route_segment(std::uint32_t net) {
  return with_value(Kind::InvalidRouteSegment, net);
}
LayoutIrError LayoutIrError::missing_stage_evidence() { return make(Kind::MissingStageEvidence); }
LayoutIrError LayoutIrError::duplicate_stage_evidence(PhysicalImplementationStageV0 stage) {
  return with_stage(Kind::DuplicateStageEvidence, stage);
}
LayoutIrError LayoutIrError::invalid_stage_budget(PhysicalImplementationStageV0 stage) {
  return with_stage(Kind::InvalidStageBudget, stage);
}
LayoutIrError LayoutIrError::inconsistent_stage_status(PhysicalImplementationStageV0 stage) {
  return with_stage(Kind::InconsistentStageStatus, stage);
}
LayoutIrError LayoutIrError::broken_stage_chain(PhysicalImplementationStageV0 stage) {
  return with_stage(Kind::BrokenStageChain, stage);
}
LayoutIrError LayoutIrError::missing_completed_stage(PhysicalImplementationStageV0 stage) {
  return with_stage(Kind::MissingCompletedStage, stage);
}
LayoutIrError LayoutIrError::identity_mismatch(std::string_view computed, std::string_view stored,
                                               std::string_view path) {
  LayoutIrError e = with_path(Kind::IdentityMismatch, path);
  e.computed = std::string(computed);
  e.text = std::string(stored);
  return e;
}
LayoutIrError LayoutIrError::serialization(std::string_view writer_message) {
  return with_text(Kind::Serialization, writer_message);
}

std::string LayoutIrError::message() const {
  const std::string stage_name(quor_base::enum_name(stage));
  switch (kind) {
    case Kind::UnsupportedSchema:
      return "unsupported layout IR schema " + quoted(text);
    case Kind::InputLogic:
      return "layout IR input logic netlist is invalid: " + (input_logic ? input_logic->message() : std::string());
    case Kind::InputLogicMismatch:
      return "layout IR input_logic does not match the logic netlist";
    case Kind::CountMismatch:
      return "layout IR " + path + " count mismatch: input_logic declares " + dec(value) + ", found " + dec(limit);
    case Kind::InvalidIdentifier:
      return "invalid layout IR identifier " + path;
    case Kind::InvalidSha256:
      return "invalid layout IR SHA-256 " + path + ": expected 64 lowercase hexadecimal characters";
    case Kind::InvalidDbuPerMicron:
      return "invalid layout IR dbu_per_micron " + dec(value) + ": expected 1 to 1000000";
    case Kind::CoordinateOutOfRange:
      return "layout IR coordinate " + dec_signed(coordinate) + " of " + path +
             " is outside -1000000000000000..=1000000000000000";
    case Kind::EmptyRect:
      return "layout IR rectangle " + path + " is empty";
    case Kind::OutsideBounds:
      return "layout IR " + path + " lies outside its bounds";
    case Kind::LimitExceeded:
      return "layout IR " + path + " exceeds its limit: " + dec(value) + " > " + dec(limit);
    case Kind::UnsupportedCapability:
      return "unsupported layout IR capability " + quoted(text);
    case Kind::MissingCapability:
      return "missing layout IR capability " + quoted(text);
    case Kind::DuplicateCapability:
      return "duplicate layout IR capability " + quoted(text);
    case Kind::DuplicateId:
      return "duplicate layout IR " + path + " id " + quoted(text);
    case Kind::InvalidRowSites:
      return "layout IR row " + quoted(text) + " has an invalid site grid";
    case Kind::LayerOrdinalMismatch:
      return "layout IR routing layer ordinal " + dec(value) + " is out of sequence";
    case Kind::InvalidLayerRule:
      return "layout IR routing layer " + quoted(text) + " has an invalid minimum width or spacing";
    case Kind::UnknownRoutingLayer:
      return "unknown layout IR routing layer " + quoted(text);
    case Kind::InvalidLogicCell:
      return "invalid layout IR logic cell " + dec(value);
    case Kind::InvalidLogicNet:
      return "invalid layout IR logic net " + dec(value);
    case Kind::EmptyNet:
      return "layout IR net " + dec(value) + " has no endpoints";
    case Kind::DuplicateEndpoint:
      return "layout IR net " + dec(value) + " repeats an endpoint";
    case Kind::NetEndpointMismatch:
      return "layout IR net " + dec(value) + " endpoints do not match the logic netlist";
    case Kind::InvalidIoTerminal:
      return "invalid layout IR IO terminal: " + path;
    case Kind::InstanceOverlap:
      return "layout IR instances " + dec(value) + " and " + dec(limit) + " overlap";
    case Kind::InstanceBlockageOverlap:
      return "layout IR instance " + dec(value) + " overlaps placement blockage " + quoted(text);
    case Kind::InstanceOffSiteGrid:
      return "layout IR instance " + dec(value) + " is not on a row's site grid";
    case Kind::RouteBlockageOverlap:
      return "layout IR net " + dec(value) + " is routed over routing blockage " + quoted(text);
    case Kind::InvalidRouteSegment:
      return "layout IR net " + dec(value) + " has an invalid routed segment";
    case Kind::MissingStageEvidence:
      return "layout IR has no stage evidence";
    case Kind::DuplicateStageEvidence:
      return "duplicate layout IR stage evidence for " + stage_name;
    case Kind::InvalidStageBudget:
      return "layout IR stage " + stage_name + " was granted resources beyond its limits";
    case Kind::InconsistentStageStatus:
      return "layout IR stage " + stage_name + " status disagrees with its output, reason or budget";
    case Kind::BrokenStageChain:
      return "layout IR stage " + stage_name + " input is not the previous stage output";
    case Kind::MissingCompletedStage:
      return "layout IR lacks completed " + stage_name + " stage evidence";
    case Kind::IdentityMismatch:
      return "layout IR " + path + " mismatch: computed " + computed + ", stored " + text;
    case Kind::Serialization:
      return "layout IR serialization failed: " + text;
  }
  return std::string();
}

// --------------------------------------------------------------- endpoints

bool endpoint_less(const LayoutEndpointV0& a, const LayoutEndpointV0& b) {
  if (a.index() != b.index()) return a.index() < b.index();
  if (const auto* pa = std::get_if<layout_endpoint::TopPort>(&a)) {
    const auto& pb = std::get<layout_endpoint::TopPort>(b);
    if (pa->port_name != pb.port_name) return pa->port_name < pb.port_name;
    return pa->bit_index < pb.bit_index;
  }
  const auto& ia = std::get<layout_endpoint::InstancePin>(a);
  const auto& ib = std::get<layout_endpoint::InstancePin>(b);
  if (ia.logic_cell != ib.logic_cell) return ia.logic_cell < ib.logic_cell;
  return static_cast<std::uint8_t>(ia.pin) < static_cast<std::uint8_t>(ib.pin);
}

// ----------------------------------------------------------------- JSON

quor_json::Result<LayoutIrV0> LayoutIrV0::read_json(quor_base::ByteView bytes) {
  return quor_json::read<LayoutIrV0>(bytes);
}

void LayoutIrV0::write_json(quor_json::Sink& sink) const { quor_json::write_canonical(*this, sink); }

std::string LayoutIrV0::write_json() const { return quor_json::to_compact(*this); }

// ------------------------------------------------------------ normalising

namespace {

bool row_less(const PlacementRowV0& a, const PlacementRowV0& b) { return a.id < b.id; }
bool blockage_less(const LayoutBlockageV0& a, const LayoutBlockageV0& b) { return a.id < b.id; }
bool terminal_less(const LayoutIoTerminalV0& a, const LayoutIoTerminalV0& b) {
  return a.reservation_id < b.reservation_id;
}
bool layer_less(const RoutingLayerV0& a, const RoutingLayerV0& b) {
  if (a.ordinal != b.ordinal) return a.ordinal < b.ordinal;
  return a.id < b.id;
}
bool instance_less(const PlacedInstanceV0& a, const PlacedInstanceV0& b) { return a.logic_cell < b.logic_cell; }
bool net_less(const LayoutNetV0& a, const LayoutNetV0& b) { return a.logic_net < b.logic_net; }
bool evidence_less(const PhysicalStageEvidenceV0& a, const PhysicalStageEvidenceV0& b) {
  return static_cast<std::uint8_t>(a.stage) < static_cast<std::uint8_t>(b.stage);
}

}  // namespace

void LayoutIrV0::normalize() {
  std::stable_sort(declared_capabilities.begin(), declared_capabilities.end());
  std::stable_sort(rows.begin(), rows.end(), row_less);
  std::stable_sort(blockages.begin(), blockages.end(), blockage_less);
  std::stable_sort(io_terminals.begin(), io_terminals.end(), terminal_less);
  std::stable_sort(routing_layers.begin(), routing_layers.end(), layer_less);
  std::stable_sort(instances.begin(), instances.end(), instance_less);
  std::stable_sort(nets.begin(), nets.end(), net_less);
  for (auto& net : nets) std::stable_sort(net.endpoints.begin(), net.endpoints.end(), endpoint_less);
  std::stable_sort(stage_evidence.begin(), stage_evidence.end(), evidence_less);
}

// A stable sort leaves a list that is already in order (equal keys included)
// exactly as it is, so such a document is its own normal form.
bool is_normalized(const LayoutIrV0& d) {
  if (!std::is_sorted(d.declared_capabilities.begin(), d.declared_capabilities.end())) return false;
  if (!std::is_sorted(d.rows.begin(), d.rows.end(), row_less)) return false;
  if (!std::is_sorted(d.blockages.begin(), d.blockages.end(), blockage_less)) return false;
  if (!std::is_sorted(d.io_terminals.begin(), d.io_terminals.end(), terminal_less)) return false;
  if (!std::is_sorted(d.routing_layers.begin(), d.routing_layers.end(), layer_less)) return false;
  if (!std::is_sorted(d.instances.begin(), d.instances.end(), instance_less)) return false;
  if (!std::is_sorted(d.nets.begin(), d.nets.end(), net_less)) return false;
  for (const auto& net : d.nets) {
    if (!std::is_sorted(net.endpoints.begin(), net.endpoints.end(), endpoint_less)) return false;
  }
  return std::is_sorted(d.stage_evidence.begin(), d.stage_evidence.end(), evidence_less);
}

// ------------------------------------------------------------ value rules

std::string hash_bytes(quor_base::ByteView bytes) { return quor_base::hash::sha256_hex(bytes); }

bool is_layout_identifier(std::string_view text) {
  if (text.empty() || text.size() > limits::kStringBytes) return false;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
  }
  // Trimming White_Space must leave the text as it is: neither end may be
  // white space. A byte sequence that is not UTF-8 decodes as U+FFFD.
  using quor_base::text::decode_utf8_at;
  if (quor_base::unicode::is_white_space(decode_utf8_at(text, 0).value)) return false;
  std::size_t last = text.size() - 1;
  for (int k = 0; k < 3 && last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80; ++k) --last;
  auto cp = decode_utf8_at(text, last);
  if (last + cp.length != text.size()) return true;  // not a whole code point: no white space
  return !quor_base::unicode::is_white_space(cp.value);
}

LayoutIrResult<void> validate_identifier(std::string_view path, std::string_view text) {
  if (!is_layout_identifier(text)) return std::unexpected(LayoutIrError::invalid_identifier(path));
  return {};
}

namespace {
bool coordinate_in_range(std::int64_t v) { return v >= -limits::kCoordinate && v <= limits::kCoordinate; }
}  // namespace

LayoutIrResult<void> validate_rect(std::string_view path, const DbuRectV0& rect) {
  for (std::int64_t v : {rect.x_min, rect.y_min, rect.x_max, rect.y_max}) {
    if (!coordinate_in_range(v)) return std::unexpected(LayoutIrError::coordinate_out_of_range(path, v));
  }
  if (!(rect.x_min < rect.x_max) || !(rect.y_min < rect.y_max)) {
    return std::unexpected(LayoutIrError::empty_rect(path));
  }
  return {};
}

bool rects_overlap(const DbuRectV0& a, const DbuRectV0& b) {
  return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

bool rect_inside(const DbuRectV0& inner, const DbuRectV0& outer) {
  return outer.x_min <= inner.x_min && outer.y_min <= inner.y_min && inner.x_max <= outer.x_max &&
         inner.y_max <= outer.y_max;
}

bool point_inside(const DbuPointV0& p, const DbuRectV0& r) {
  return r.x_min <= p.x && p.x <= r.x_max && r.y_min <= p.y && p.y <= r.y_max;
}

std::optional<DbuRectV0> route_segment_footprint(const RoutedSegmentV0& segment) {
  using quor_base::num::add;
  using quor_base::num::sub;
  const std::uint64_t lower_u = segment.width_dbu / 2;
  const std::uint64_t upper_u = segment.width_dbu - lower_u;
  if (upper_u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  const auto lower = static_cast<std::int64_t>(lower_u);
  const auto upper = static_cast<std::int64_t>(upper_u);
  const DbuPointV0& a = segment.start;
  const DbuPointV0& b = segment.end;
  if (a.y == b.y) {
    auto lo = sub(a.y, lower);
    auto hi = add(a.y, upper);
    if (!lo || !hi) return std::nullopt;
    return DbuRectV0{std::min(a.x, b.x), *lo, std::max(a.x, b.x), *hi};
  }
  if (a.x == b.x) {
    auto lo = sub(a.x, lower);
    auto hi = add(a.x, upper);
    if (!lo || !hi) return std::nullopt;
    return DbuRectV0{*lo, std::min(a.y, b.y), *hi, std::max(a.y, b.y)};
  }
  return std::nullopt;
}

std::optional<LayoutIoTerminalEdgeV0> derive_io_terminal_edge(const DbuRectV0& core, const DbuRectV0& rect) {
  std::optional<LayoutIoTerminalEdgeV0> edge;
  int touching = 0;
  auto touch = [&](bool holds, LayoutIoTerminalEdgeV0 e) {
    if (!holds) return;
    ++touching;
    edge = e;
  };
  touch(rect.x_min == core.x_min, LayoutIoTerminalEdgeV0::Left);
  touch(rect.x_max == core.x_max, LayoutIoTerminalEdgeV0::Right);
  touch(rect.y_min == core.y_min, LayoutIoTerminalEdgeV0::Bottom);
  touch(rect.y_max == core.y_max, LayoutIoTerminalEdgeV0::Top);
  if (touching != 1) return std::nullopt;
  return edge;
}

}  // namespace quor_eda_artifacts::layout_ir
