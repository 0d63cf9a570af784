#pragma once
// The in-memory GDSII library and its preflight: the check every library
// passes before anything is reported about it. Preflight validates each
// element and reference, resolves reference targets, enforces the reader's
// caps and counts the records and bytes a canonical GDSII writer would emit
// (padded strings, record framing, 8-byte reals), without writing them.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qj/qj_kernel/error.hpp"

namespace qj_io::gds {

using qj_kernel::QjError;
template <class T>
using GdsResult = std::expected<T, QjError>;

// Caps shared by the parser, the preflight and the inventory validators.
inline constexpr std::uint64_t kMaxInputBytes = 67108864;
inline constexpr std::uint64_t kMaxRecords = 250000;
inline constexpr std::uint64_t kMaxStructures = 4096;
inline constexpr std::uint64_t kMaxGraphWork = 54096;  // structures + references
inline constexpr std::uint64_t kMaxElements = 250000;
inline constexpr std::uint64_t kMaxPoints = 1000000;
inline constexpr std::uint64_t kMaxReferences = 50000;
inline constexpr std::uint64_t kMaxTransformRecords = 50000;
inline constexpr std::uint64_t kMaxArrayInstances = 1000000;
inline constexpr std::uint64_t kMaxLibraryNameBytes = 4096;
inline constexpr std::uint64_t kMaxStructureNameBytes = 65530;
inline constexpr std::uint64_t kMaxRetainedNameBytes = 67108864;
inline constexpr std::uint64_t kMaxOutputBytes = 67108864;
inline constexpr std::uint64_t kMaxElementPoints = 8191;
inline constexpr std::uint64_t kMaxReferenceDepth = 64;

QjError gds_invalid(std::string message);

struct GdsPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const GdsPoint&, const GdsPoint&) = default;
};

enum class GdsElementKind : std::uint8_t { Boundary, Path };

struct GdsElement {
  std::vector<GdsPoint> points;
  std::optional<std::int32_t> width;
  std::int16_t layer = 0;
  std::int16_t datatype = 0;
  GdsElementKind kind = GdsElementKind::Boundary;

  GdsResult<void> validate() const;
};

struct GdsReference {
  std::string structure_name;
  std::vector<GdsPoint> points;
  double magnification = 1.0;
  double angle_degrees = 0.0;
  std::int16_t columns = 1;
  std::int16_t rows = 1;
  bool reflected = false;
  bool is_array = false;

  GdsResult<void> validate() const;
};

struct GdsStructure {
  std::string name;
  std::vector<GdsElement> elements;
  std::vector<GdsReference> references;
};

struct GdsPreflightSummary {
  std::uint64_t record_count = 0;
  std::uint64_t structure_count = 0;
  std::uint64_t element_count = 0;
  std::uint64_t boundary_count = 0;
  std::uint64_t path_count = 0;
  std::uint64_t layer_count = 0;
  std::uint64_t xy_point_count = 0;
  std::uint64_t encoded_byte_count = 0;
  friend bool operator==(const GdsPreflightSummary&, const GdsPreflightSummary&) = default;
};

struct GdsLibrary {
  std::string name;
  std::vector<GdsStructure> structures;
  double database_unit_in_user_units = 0.0;
  double database_unit_in_metres = 0.0;

  GdsResult<GdsPreflightSummary> preflight() const;
};

// Writer-side encoding rules.
GdsResult<std::uint64_t> padded_gds_string_len(std::string_view text);
GdsResult<std::uint64_t> record_total_len(std::uint64_t payload_len);
GdsResult<void> validate_gds_name(std::string_view name, std::uint64_t max, std::string_view what);
GdsResult<std::array<std::uint8_t, 8>> f64_to_gds_real8(double x);
// The stream reader's decoding of an 8-byte real (mantissa need not be normalised).
double gds_real8_to_f64(const std::uint8_t* bytes);
GdsResult<std::uint64_t> checked_add_output(std::uint64_t total, std::uint64_t add);

// Shortest decimal that reads back to the same double, positional, without
// exponent or a trailing ".0": 0.001, 0.000000001, 1.
std::string unit_text(double value);

}  // namespace qj_io::gds
