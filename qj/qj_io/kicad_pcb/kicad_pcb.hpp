#pragma once
// A bounded inventory of a KiCad PCB board (an s-expression document whose
// top-level node is kicad_pcb) with its track, via and zone geometry in
// metres. Malformed structure and exceeded limits are errors; a malformed
// row inside a well-formed file is a row diagnostic and is left out.
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_kernel/error.hpp"

namespace qj_io::kicad_pcb {

inline constexpr std::uint64_t kMaxInputBytes = 67108864;
inline constexpr std::uint32_t kMaxDepth = 64;
inline constexpr std::uint64_t kMaxNodes = 4000000;
inline constexpr std::size_t kMaxTokenBytes = 4096;
inline constexpr std::size_t kMaxRowDiagnostics = 1024;
inline constexpr std::size_t kMaxOpaqueNames = 256;
inline constexpr std::int64_t kMaxNetCode = 10000000;

// The parsed tree, held flat: nodes in pre-order, and each node's atoms and
// children as contiguous ranges of two shared lists. Bare atoms borrow the
// input text; decoded quoted strings live in `decoded`. A board of four
// million nodes thus costs a few tens of bytes per node.
struct SexprTree {
  struct Node {
    std::string_view name;
    std::uint32_t first_atom = 0;
    std::uint32_t atom_count = 0;
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
    std::uint32_t line = 0;    // the reader position just after the "("
    std::uint32_t column = 0;
  };
  std::vector<Node> nodes;                // nodes[0] is the root
  std::vector<std::string_view> atoms;
  std::vector<std::uint32_t> children;    // node indices
  std::deque<std::string> decoded;

  std::string_view atom(const Node& n, std::size_t i) const { return atoms[n.first_atom + i]; }
  const Node& child(const Node& n, std::size_t i) const { return nodes[children[n.first_child + i]]; }
};

// The reader within the document frame: optional white space, exactly one
// node, white space only after it. Errors are positioned "line L, column C: ".
std::expected<SexprTree, qj_kernel::QjError> read_kicad_sexpr(std::string_view text);

struct KicadPointM {
  double x_m = 0.0;
  double y_m = 0.0;
  friend bool operator==(const KicadPointM&, const KicadPointM&) = default;
};

struct KicadLayerRecord {
  std::uint32_t ordinal = 0;
  std::string name;
  std::string layer_type;
  std::optional<std::string> user_name;
  friend bool operator==(const KicadLayerRecord&, const KicadLayerRecord&) = default;
};

struct KicadNetRecord {
  std::uint32_t code = 0;
  std::string name;
  friend bool operator==(const KicadNetRecord&, const KicadNetRecord&) = default;
};

struct KicadFootprintRecord {
  std::string library_link;
  std::optional<std::string> layer;
  std::optional<std::string> reference;
  std::optional<KicadPointM> position;
  std::optional<double> rotation;  // as written, not scaled
  std::uint64_t pad_count = 0;
  friend bool operator==(const KicadFootprintRecord&, const KicadFootprintRecord&) = default;
};

struct KicadTrackAggregate {
  std::uint32_t net = 0;
  std::string layer;
  std::uint64_t segment_count = 0;
  std::uint64_t arc_count = 0;
  double length_m = 0.0;  // start-to-end straight distances
  friend bool operator==(const KicadTrackAggregate&, const KicadTrackAggregate&) = default;
};

struct KicadViaAggregate {
  std::uint32_t net = 0;
  std::uint64_t via_count = 0;
  friend bool operator==(const KicadViaAggregate&, const KicadViaAggregate&) = default;
};

struct KicadZoneRecord {
  std::optional<std::uint32_t> net;
  std::optional<std::string> net_name;
  std::vector<std::string> layers;
  std::uint64_t outline_point_count = 0;
  std::uint64_t filled_polygon_count = 0;
  friend bool operator==(const KicadZoneRecord&, const KicadZoneRecord&) = default;
};

struct KicadPcbInventory {
  std::optional<std::uint64_t> format_version;
  std::optional<std::string> generator;
  std::optional<std::string> generator_version;
  std::optional<double> board_thickness_m;
  std::vector<KicadLayerRecord> layers;
  std::vector<KicadNetRecord> nets;
  std::vector<KicadFootprintRecord> footprints;
  std::vector<KicadTrackAggregate> track_aggregates;
  std::vector<KicadViaAggregate> via_nets;
  std::vector<KicadZoneRecord> zones;
  std::uint64_t graphic_item_count = 0;
  std::uint64_t parsed_node_count = 0;
  std::map<std::string, std::uint64_t> opaque_nodes;
  std::vector<std::string> row_diagnostics;
};

struct KicadCoordinateBounds {
  double min_x_m = 0.0;
  double min_y_m = 0.0;
  double max_x_m = 0.0;
  double max_y_m = 0.0;
  friend bool operator==(const KicadCoordinateBounds&, const KicadCoordinateBounds&) = default;
};

struct KicadSegmentGeometry {
  std::string layer;
  std::uint32_t net = 0;
  KicadPointM start;
  KicadPointM end;
  double width_m = 0.0;
  bool arc = false;
  friend bool operator==(const KicadSegmentGeometry&, const KicadSegmentGeometry&) = default;
};

struct KicadViaPoint {
  double x_m = 0.0;
  double y_m = 0.0;
  std::uint32_t net = 0;
  friend bool operator==(const KicadViaPoint&, const KicadViaPoint&) = default;
};

struct KicadZonePolygon {
  std::vector<std::string> layers;
  std::vector<KicadPointM> points;  // at least three
  std::optional<std::uint32_t> net;
  friend bool operator==(const KicadZonePolygon&, const KicadZonePolygon&) = default;
};

struct KicadBoardGeometry {
  std::optional<KicadCoordinateBounds> bounds;
  std::vector<KicadSegmentGeometry> segments;
  std::vector<KicadViaPoint> vias;
  std::vector<KicadZonePolygon> zone_polygons;
};

struct KicadBoardExtract {
  KicadPcbInventory inventory;
  KicadBoardGeometry geometry;
};

std::expected<KicadBoardExtract, qj_kernel::QjError> parse_kicad_pcb_with_geometry_str(std::string_view text);

}  // namespace qj_io::kicad_pcb
