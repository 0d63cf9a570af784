#pragma once
// Admissibility of a LEF model and its one canonical order. The helpers
// answer with the bare message; `validate_model` and `canonical_model`
// report it as an invalid model.
#include <set>
#include <string>
#include <string_view>

#include "qj/qj_io/lef_semantics/model.hpp"

namespace qj_io::lef_semantics {

inline constexpr std::size_t kMaxLefLayers = 256;
inline constexpr std::size_t kMaxLefVias = 4096;
inline constexpr std::size_t kMaxLefSites = 4096;
inline constexpr std::size_t kMaxLefMacros = 4096;
inline constexpr std::uint64_t kMaxLefPins = 65536;
inline constexpr std::uint64_t kMaxLefPortsPerPin = 65536;
inline constexpr std::uint64_t kMaxLefRectangles = 262144;
inline constexpr std::uint32_t kMaxLefDatabaseUnits = 1000000;

using Message = std::expected<void, std::string>;
using NameSet = std::set<std::string_view>;

bool follows_name_rule(std::string_view text);
Message validate_decimal_inner(std::string_view text, bool positive, std::string_view name);
Message validate_name(std::string_view text, std::string_view label);
Message validate_class(const std::vector<std::string>& tokens, std::string_view label);
Message validate_symmetry(const std::vector<LefSymmetryV1>& symmetry);
Message validate_size(const LefSizeV1& size, std::string_view label);
Message validate_point(const LefPointV1& point);
Message validate_rect(const LefRectV1& rect);
Message validate_geometries(const std::vector<LefLayerGeometryV1>& geometries, const NameSet& declared_layers,
                            std::uint64_t& running_total, std::string_view owner);
Message check_len(std::string_view name, std::uint64_t count, std::uint64_t limit);

LefResult<void> validate_model(const LefSemanticModelV1& model);
LefResult<LefSemanticModelV1> canonical_model(const LefSemanticModelV1& model);

// Geometries by layer, the rectangles of each in rectangle order.
void sort_geometries(std::vector<LefLayerGeometryV1>& geometries);

}  // namespace qj_io::lef_semantics
