#include "qj/qj_io/gds/library.hpp"

#include <cmath>
#include <initializer_list>
#include <set>

#include "base/json/number.hpp"
#include "base/num/checked.hpp"

namespace qj_io::gds {
namespace {

using quor_base::num::add;
using quor_base::num::mul;

std::string with_max(std::string_view prefix, std::uint64_t max) {
  std::string m(prefix);
  quor_json::append_u64(m, max);
  return m;
}

GdsResult<std::uint64_t> checked_sum(std::initializer_list<std::uint64_t> terms) {
  std::uint64_t total = 0;
  for (std::uint64_t t : terms) {
    auto s = add(total, t);
    if (!s) return std::unexpected(gds_invalid("GDS byte count overflow"));
    total = *s;
  }
  return total;
}

GdsResult<std::uint64_t> string_record_len(std::string_view text) {
  auto p = padded_gds_string_len(text);
  if (!p) return std::unexpected(p.error());
  return record_total_len(*p);
}

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }

}  // namespace

QjError gds_invalid(std::string message) { return QjError::invalid_input(std::move(message)); }

GdsResult<std::uint64_t> padded_gds_string_len(std::string_view text) {
  if (text.empty()) return std::unexpected(gds_invalid("GDS string records must be non-empty ASCII without embedded NUL"));
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b == 0 || b > 0x7F)
      return std::unexpected(gds_invalid("GDS string records must be non-empty ASCII without embedded NUL"));
  }
  std::uint64_t len = text.size();
  auto padded = add<std::uint64_t>(len, len % 2);
  if (!padded) return std::unexpected(gds_invalid("GDS string record length overflow"));
  return *padded;
}

GdsResult<std::uint64_t> record_total_len(std::uint64_t payload_len) {
  auto total = add<std::uint64_t>(payload_len, 4);
  if (!total) return std::unexpected(gds_invalid("GDS record length overflow"));
  if (payload_len % 2 != 0 || payload_len >= 65532)
    return std::unexpected(gds_invalid("GDS record length must be even and fit the u16 framing field"));
  return *total;
}

GdsResult<void> validate_gds_name(std::string_view name, std::uint64_t max, std::string_view what) {
  auto padded = padded_gds_string_len(name);
  if (!padded) return std::unexpected(padded.error());
  if (name.size() > max) {
    std::string m = "GDS ";
    m += what;
    m += " name exceeds ";
    quor_json::append_u64(m, max);
    m += " bytes";
    return std::unexpected(gds_invalid(std::move(m)));
  }
  auto rec = record_total_len(*padded);
  if (!rec) return std::unexpected(rec.error());
  return {};
}

GdsResult<std::array<std::uint8_t, 8>> f64_to_gds_real8(double x) {
  std::array<std::uint8_t, 8> out{};
  if (x == 0.0) return out;
  if (std::isnan(x) || std::isinf(x) || x < 0.0)
    return std::unexpected(gds_invalid("GDS REAL8 writer only supports finite non-negative values"));
  int e = 64;
  while (x >= 1.0) {
    x *= 0.0625;
    ++e;
  }
  while (x < 0.0625) {
    x *= 16.0;
    --e;
    // A subnormal needs more steps than any representable exponent allows;
    // stop once the range is left.
    if (e < 0) break;
  }
  if (e < 0 || e > 127) return std::unexpected(gds_invalid("GDS REAL8 exponent is out of range"));
  double scaled = std::round(x * 72057594037927936.0);  // 2^56, half away from zero
  std::uint64_t m = scaled >= 18446744073709551616.0 ? UINT64_MAX : static_cast<std::uint64_t>(scaled);
  m &= 0x00FFFFFFFFFFFFFFULL;
  out[0] = static_cast<std::uint8_t>(e);
  for (int i = 7; i >= 1; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(m & 0xFF);
    m >>= 8;
  }
  return out;
}

double gds_real8_to_f64(const std::uint8_t* b) {
  bool all_zero = true;
  for (int i = 0; i < 8; ++i) all_zero = all_zero && b[i] == 0;
  if (all_zero) return 0.0;
  bool negative = (b[0] & 0x80) != 0;
  int exponent = (b[0] & 0x7F) - 64;
  std::uint64_t mantissa = 0;
  for (int i = 1; i < 8; ++i) mantissa = (mantissa << 8) | b[i];
  // mantissa × 2^-56 × 16^exponent, with one rounding (the conversion of the
  // 56-bit integer); the power of two is exact.
  double value = std::ldexp(static_cast<double>(mantissa), 4 * exponent - 56);
  return negative ? -value : value;
}

GdsResult<std::uint64_t> checked_add_output(std::uint64_t total, std::uint64_t add_bytes) {
  auto s = add(total, add_bytes);
  if (!s) return std::unexpected(gds_invalid("GDS writer output byte count overflow"));
  if (*s > kMaxOutputBytes) return std::unexpected(gds_invalid(with_max("GDS writer output exceeds ", kMaxOutputBytes) + " bytes"));
  return *s;
}

std::string unit_text(double value) { return quor_json::format_double(value, quor_json::FloatStyle::Plain); }

GdsResult<void> GdsElement::validate() const {
  if (points.size() < 2 || points.size() > kMaxElementPoints)
    return std::unexpected(gds_invalid(with_max("GDS element XY point count must be within 2..=", kMaxElementPoints)));
  if (width && *width <= 0) return std::unexpected(gds_invalid("GDS path width must be positive"));
  return {};
}

GdsResult<void> GdsReference::validate() const {
  if (structure_name.empty()) return std::unexpected(gds_invalid("GDS reference requires a structure name"));
  if (!positive_finite(magnification))
    return std::unexpected(gds_invalid("GDS reference magnification must be finite and positive"));
  if (!std::isfinite(angle_degrees)) return std::unexpected(gds_invalid("GDS reference angle must be finite"));
  if (!is_array) {
    if (columns != 1 || rows != 1) return std::unexpected(gds_invalid("GDS SREF carries no COLROW"));
    if (points.size() != 1) return std::unexpected(gds_invalid("GDS SREF requires exactly one XY point"));
  } else {
    if (columns <= 0 || rows <= 0)
      return std::unexpected(gds_invalid("GDS AREF requires at least one column and one row"));
    if (points.size() != 3) return std::unexpected(gds_invalid("GDS AREF requires exactly three XY points"));
  }
  return {};
}

GdsResult<GdsPreflightSummary> GdsLibrary::preflight() const {
  if (auto r = validate_gds_name(name, kMaxLibraryNameBytes, "library"); !r) return std::unexpected(r.error());
  if (!positive_finite(database_unit_in_user_units) || !positive_finite(database_unit_in_metres))
    return std::unexpected(gds_invalid("GDS UNITS values must be finite, positive, and nonzero"));
  if (auto r = f64_to_gds_real8(database_unit_in_user_units); !r) return std::unexpected(r.error());
  if (auto r = f64_to_gds_real8(database_unit_in_metres); !r) return std::unexpected(r.error());
  if (structures.empty() || structures.size() > kMaxStructures)
    return std::unexpected(gds_invalid(with_max("GDS structure count must be within 1..=", kMaxStructures)));

  auto libname = string_record_len(name);
  if (!libname) return std::unexpected(libname.error());
  auto frame = checked_sum({6, 28, *libname, 20, 4});
  if (!frame) return std::unexpected(frame.error());
  std::uint64_t output = *frame;
  std::uint64_t records = 5;
  std::uint64_t retained = name.size();
  std::uint64_t elements = 0, boundaries = 0, paths = 0, element_points = 0;
  std::uint64_t references = 0, srefs = 0, array_instances = 0, anchor_points = 0;
  std::set<std::int16_t> layers;

  std::set<std::string_view> names;
  bool any_reference = false;
  for (const auto& s : structures) {
    names.insert(s.name);
    any_reference = any_reference || !s.references.empty();
  }
  if (any_reference && names.size() < structures.size())
    return std::unexpected(gds_invalid("GDS references require unique structure names"));

  auto add_records = [&](std::uint64_t n) -> GdsResult<void> {
    auto r = add(records, n);
    if (!r) return std::unexpected(gds_invalid("GDS record count overflow"));
    records = *r;
    return {};
  };
  auto retain = [&](std::uint64_t n) -> GdsResult<void> {
    auto r = add(retained, n);
    if (!r || *r > kMaxRetainedNameBytes)
      return std::unexpected(gds_invalid(with_max("GDS retained name bytes exceed ", kMaxRetainedNameBytes)));
    retained = *r;
    return {};
  };

  for (const auto& s : structures) {
    if (auto r = validate_gds_name(s.name, kMaxStructureNameBytes, "structure"); !r) return std::unexpected(r.error());
    if (auto r = retain(s.name.size()); !r) return std::unexpected(r.error());
    if (!add<std::uint64_t>(records, 3)) return std::unexpected(gds_invalid("GDS record count overflow"));
    auto strname = string_record_len(s.name);
    if (!strname) return std::unexpected(strname.error());
    auto row = checked_sum({28, *strname, 4});
    if (!row) return std::unexpected(row.error());
    auto out = checked_add_output(output, *row);
    if (!out) return std::unexpected(out.error());
    output = *out;
    if (s.elements.size() > kMaxElements)
      return std::unexpected(gds_invalid(with_max("GDS element count exceeds ", kMaxElements)));
    if (auto r = add_records(3); !r) return std::unexpected(r.error());

    for (const auto& e : s.elements) {
      if (auto r = e.validate(); !r) return std::unexpected(r.error());
      if (elements == kMaxElements)
        return std::unexpected(gds_invalid(with_max("GDS element count exceeds ", kMaxElements)));
      auto n = add<std::uint64_t>(elements, 1);
      if (!n) return std::unexpected(gds_invalid("GDS element count overflow"));
      elements = *n;
      layers.insert(e.layer);
      auto p = add<std::uint64_t>(element_points, e.points.size());
      if (!p || *p > kMaxPoints)
        return std::unexpected(gds_invalid(with_max("GDS cumulative XY points exceed ", kMaxPoints)));
      element_points = *p;
      if (auto r = add_records(e.width ? 6 : 5); !r) return std::unexpected(r.error());
      auto xy = record_total_len(8 * static_cast<std::uint64_t>(e.points.size()));
      if (!xy) return std::unexpected(xy.error());
      auto erow = checked_sum({4, 6, 6, e.width ? 8u : 0u, *xy, 4});
      if (!erow) return std::unexpected(erow.error());
      auto eout = checked_add_output(output, *erow);
      if (!eout) return std::unexpected(eout.error());
      output = *eout;
      if (e.kind == GdsElementKind::Boundary) {
        ++boundaries;
      } else {
        ++paths;
      }
    }

    for (const auto& ref : s.references) {
      if (auto r = ref.validate(); !r) return std::unexpected(r.error());
      if (auto r = validate_gds_name(ref.structure_name, kMaxStructureNameBytes, "reference target"); !r)
        return std::unexpected(r.error());
      if (!names.contains(ref.structure_name))
        return std::unexpected(gds_invalid("GDS reference names unknown structure " + ref.structure_name));
      if (auto r = retain(ref.structure_name.size()); !r) return std::unexpected(r.error());
      auto position = add<std::uint64_t>(references, 1);
      if (!position) return std::unexpected(gds_invalid("GDS reference count overflow"));
      if (*position > kMaxReferences)
        return std::unexpected(gds_invalid(with_max("GDS reference count exceeds ", kMaxReferences)));
      references = *position;
      if (ref.is_array) {
        if (ref.columns < 0 || ref.rows < 0) return std::unexpected(gds_invalid("GDS AREF array count overflow"));
        auto cells = mul<std::uint64_t>(static_cast<std::uint64_t>(ref.columns), static_cast<std::uint64_t>(ref.rows));
        auto total = cells ? add(array_instances, *cells) : std::nullopt;
        if (!total || *total > kMaxArrayInstances)
          return std::unexpected(gds_invalid(with_max("GDS declared array instances exceed ", kMaxArrayInstances)));
        array_instances = *total;
      } else {
        if (srefs == kMaxReferences)
          return std::unexpected(gds_invalid(with_max("GDS SREF count exceeds ", kMaxReferences)));
        ++srefs;
      }
      auto work = add(elements, references);
      if (!work || *work > kMaxElements)
        return std::unexpected(gds_invalid(with_max("GDS geometry elements plus references exceed ", kMaxElements)));
      auto anchors = add<std::uint64_t>(anchor_points, ref.points.size());
      if (!anchors) return std::unexpected(gds_invalid("GDS reference XY point count overflow"));
      anchor_points = *anchors;
      auto all_points = add(element_points, anchor_points);
      if (!all_points || *all_points > kMaxPoints)
        return std::unexpected(
            gds_invalid(with_max("GDS geometry points plus reference anchors exceed ", kMaxPoints)));
      if (auto r = f64_to_gds_real8(ref.magnification); !r) return std::unexpected(r.error());
      double angle = std::fmod(ref.angle_degrees, 360.0);
      if (angle < 0.0) angle += 360.0;
      if (auto r = f64_to_gds_real8(angle); !r) return std::unexpected(r.error());
      bool has_mag = ref.magnification != 1.0;
      bool has_angle = ref.angle_degrees != 0.0;
      bool has_strans = ref.reflected || has_mag || has_angle;
      if (auto r = add_records(4u + (ref.is_array ? 1u : 0u) + (has_strans ? 1u : 0u) + (has_mag ? 1u : 0u) +
                               (has_angle ? 1u : 0u));
          !r)
        return std::unexpected(r.error());
      auto sname = string_record_len(ref.structure_name);
      if (!sname) return std::unexpected(sname.error());
      auto xy = record_total_len(8 * static_cast<std::uint64_t>(ref.points.size()));
      if (!xy) return std::unexpected(xy.error());
      auto rrow = checked_sum({4, *sname, has_strans ? 6u : 0u, has_mag ? 12u : 0u, has_angle ? 12u : 0u,
                               ref.is_array ? 8u : 0u, *xy, 4});
      if (!rrow) return std::unexpected(rrow.error());
      auto rout = checked_add_output(output, *rrow);
      if (!rout) return std::unexpected(rout.error());
      output = *rout;
    }
  }

  auto work = add(references, elements);
  if (!work || *work > kMaxElements)
    return std::unexpected(gds_invalid(with_max("GDS geometry elements plus references exceed ", kMaxElements)));
  auto all_points = add(element_points, anchor_points);
  if (!all_points || *all_points > kMaxPoints)
    return std::unexpected(gds_invalid(with_max("GDS geometry points plus reference anchors exceed ", kMaxPoints)));
  if (records > kMaxRecords) return std::unexpected(gds_invalid(with_max("GDS record count exceeds ", kMaxRecords)));

  GdsPreflightSummary summary;
  summary.record_count = records;
  summary.structure_count = structures.size();
  summary.element_count = elements;
  summary.boundary_count = boundaries;
  summary.path_count = paths;
  summary.layer_count = layers.size();
  summary.xy_point_count = element_points;
  summary.encoded_byte_count = output;
  return summary;
}

}  // namespace qj_io::gds
