#pragma once
// The rules that make a DEF model a valid model of the subset, the
// canonical version text, the canonical order of the lists and the semantic
// digest. `canonical_model` is the single gate: it validates first and only
// then sorts. The building blocks answer with the bare message; callers
// choose the error kind and position.
#include <expected>
#include <set>
#include <string>
#include <string_view>

#include "qj/qj_io/def_semantics/model.hpp"

namespace qj_io::def_semantics {

inline constexpr std::int64_t kDefCoordinateBound = 1000000000000000;
inline constexpr std::uint32_t kMaxDefDatabaseUnits = 1000000;
inline constexpr std::size_t kMaxDefRows = 4096;
inline constexpr std::size_t kMaxDefVias = 65536;
inline constexpr std::size_t kMaxDefComponents = 4096;
inline constexpr std::size_t kMaxDefPins = 1024;
inline constexpr std::size_t kMaxDefNets = 65536;
inline constexpr std::uint64_t kMaxDefRowSites = 262144;
inline constexpr std::uint64_t kMaxDefTrackLines = 262144;
inline constexpr std::uint64_t kMaxDefTrackLayerReferences = 262144;
inline constexpr std::uint64_t kMaxDefRectangles = 262144;
inline constexpr std::uint64_t kMaxDefConnections = 262144;
inline constexpr std::uint64_t kMaxDefRoutePoints = 262144;
inline constexpr std::size_t kMaxDefVersionFractionDigits = 12;

using Message = std::expected<void, std::string>;

std::expected<std::string, std::string> normalize_version_value(std::string_view text);
bool follows_name_rule(std::string_view text);
Message validate_name(std::string_view text, std::string_view label);
Message validate_characters(std::string_view text, std::size_t length, std::string_view label);
Message validate_coordinate(std::int64_t value, std::string_view label);
Message validate_point(const DefPointV1& point, std::string_view label);
Message validate_rect(const DefRectV1& rect);
Message validate_repetition_end(std::int64_t start, std::int64_t step, std::uint64_t count, std::string_view label);
Message validate_placement(const DefPlacementV1& placement);
Message validate_layer_rects(const std::vector<DefLayerRectV1>& rects, std::uint64_t& running_total);
Message check_len(std::string_view label, std::uint64_t count, std::uint64_t limit);

DefResult<void> validate_model(const DefSemanticModelV1& model);
DefResult<DefSemanticModelV1> canonical_model(const DefSemanticModelV1& model);
DefResult<std::string> semantic_sha256(const DefSemanticModelV1& model);
std::string sha256_hex(std::string_view bytes);

// Byte order of texts, and the canonical record orders.
bool track_less(const DefTrackV1& a, const DefTrackV1& b);
bool layer_rect_less(const DefLayerRectV1& a, const DefLayerRectV1& b);
bool connection_less(const DefConnectionV1& a, const DefConnectionV1& b);

}  // namespace qj_io::def_semantics
