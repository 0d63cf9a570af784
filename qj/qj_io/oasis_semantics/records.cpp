// The record rules of the semantic document: references, reals,
// repetitions, point lists and the six geometry kinds. They only answer;
// the point-list rule also adds its vertices to the caller's tally.
#include <cstdlib>

#include "qj/qj_io/oasis_semantics/model.hpp"

namespace qj_io::oasis_semantics {
namespace {

using I = std::int64_t;
using U = std::uint64_t;

bool add(I a, I b, I& out) { return !__builtin_add_overflow(a, b, &out); }
bool sub(I a, I b, I& out) { return !__builtin_sub_overflow(a, b, &out); }
bool fits_add(I a, I b) {
  I r;
  return add(a, b, r);
}
bool fits_sub(I a, I b) {
  I r;
  return sub(a, b, r);
}
// |v| as an unsigned value, so the most negative value is 2^63.
U magnitude(I v) { return v < 0 ? U(0) - static_cast<U>(v) : static_cast<U>(v); }
// a + b where b is unsigned: the exact sum must fit signed 64-bit.
bool fits_add_u(I a, U b) {
  const __int128 s = static_cast<__int128>(a) + static_cast<__int128>(b);
  return s <= INT64_MAX && s >= INT64_MIN;
}

bool printable(std::string_view s, unsigned char lo) {
  for (unsigned char c : s) {
    if (c < lo || c > 126) return false;
  }
  return true;
}

bool bump(U& counter) {
  if (counter == UINT64_MAX) return false;
  ++counter;
  return true;
}

bool add_expansion(OasisSemanticInventoryV1& tally, U n) {
  U next = 0;
  if (__builtin_add_overflow(tally.expansion_count, n, &next)) return false;
  tally.expansion_count = next;
  return next <= kMaxExpandedEntries;
}

bool axis_rule(U count, const OasisPointV1& v) {
  if (count > kMaxExactJsonInteger + 2) return false;
  if (magnitude(v.x) > kMaxExactJsonInteger || magnitude(v.y) > kMaxExactJsonInteger) return false;
  if (v.x == 0 && v.y == 0) return count == 1;
  return count >= 2;
}

bool zero(const OasisPointV1& p) { return p.x == 0 && p.y == 0; }
bool gdelta_bounds(const OasisPointV1& p) {
  return magnitude(p.x) <= 2251799813685247ULL && magnitude(p.y) <= 4503599627370495ULL;
}

}  // namespace

std::optional<U> OasisSemanticInventoryV1::geometry_count() const {
  U s = 0;
  for (U v : {rectangle_count, polygon_count, path_count, trapezoid_count, ctrapezoid_count, circle_count}) {
    if (__builtin_add_overflow(s, v, &s)) return std::nullopt;
  }
  return s;
}

std::optional<U> OasisSemanticInventoryV1::element_count() const {
  auto g = geometry_count();
  if (!g) return std::nullopt;
  U s = 0;
  if (__builtin_add_overflow(placement_count, text_count, &s) || __builtin_add_overflow(s, *g, &s)) return std::nullopt;
  return s;
}

bool valid_oasis_reference(const OasisCellReferenceV1& r) {
  if (!r.reference_number && !r.name) return false;
  if (r.reference_number && *r.reference_number > kMaxExactJsonInteger) return false;
  if (!r.name) return true;
  return !r.name->empty() && r.name->size() <= 65536 && printable(*r.name, 33);
}

bool valid_oasis_text_reference(const OasisTextStringReferenceV1& r) {
  if (!r.reference_number && !r.text) return false;
  if (r.reference_number && *r.reference_number > kMaxExactJsonInteger) return false;
  if (!r.text) return true;
  return r.text->size() <= 1048576 && printable(*r.text, 32);
}

bool valid_oasis_real(const OasisRealV1& r) {
  return std::visit(
      [](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        auto sign_ok = [](const auto& r, int positive) {
          return (r.encoding_type == positive && !r.negative) || (r.encoding_type == positive + 1 && r.negative);
        };
        if constexpr (std::is_same_v<V, real::Integer>) {
          return sign_ok(v, 0) && v.value <= kMaxExactJsonInteger;
        } else if constexpr (std::is_same_v<V, real::Reciprocal>) {
          return sign_ok(v, 2) && v.denominator >= 1 && v.denominator <= kMaxExactJsonInteger;
        } else if constexpr (std::is_same_v<V, real::Ratio>) {
          return sign_ok(v, 4) && v.numerator <= kMaxExactJsonInteger && v.denominator >= 1 &&
                 v.denominator <= kMaxExactJsonInteger;
        } else if constexpr (std::is_same_v<V, real::Binary32>) {
          return v.encoding_type == 6;
        } else {
          if (v.encoding_type != 7 || v.bits.size() != 18 || !v.bits.starts_with("0x")) return false;
          for (std::size_t i = 2; i < 18; ++i) {
            const char c = v.bits[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
          }
          return true;
        }
      },
      r);
}

bool validate_oasis_repetition_v1(const std::optional<OasisRepetitionV1>& r, const OasisSemanticLimitsV1& limits) {
  if (!r) return true;
  if (const auto* irr = std::get_if<repetition::Irregular>(&*r)) {
    const auto& o = irr->offsets;
    if (o.size() < 2) return false;
    if (limits.max_repetition_offsets == UINT64_MAX || o.size() - 1 > limits.max_repetition_offsets) return false;
    if (!zero(o[0])) return false;
    const auto t = irr->encoding_type;
    if (t != 4 && t != 5 && t != 6 && t != 7 && t != 10 && t != 11) return false;
    for (std::size_t i = 1; i < o.size(); ++i) {
      const auto& a = o[i - 1];
      const auto& b = o[i];
      I dx = 0, dy = 0;
      if (t == 4 || t == 5) {
        if (a.y != 0 || b.y != 0 || !sub(b.x, a.x, dx) || dx < 0) return false;
        if (t == 4 && static_cast<U>(dx) > kMaxExactJsonInteger) return false;
      } else if (t == 6 || t == 7) {
        if (a.x != 0 || b.x != 0 || !sub(b.y, a.y, dy) || dy < 0) return false;
        if (t == 6 && static_cast<U>(dy) > kMaxExactJsonInteger) return false;
      } else {
        if (!sub(b.x, a.x, dx) || !sub(b.y, a.y, dy)) return false;
        if (t == 10 && !gdelta_bounds(OasisPointV1{dx, dy})) return false;
      }
    }
    return true;
  }
  const auto& g = std::get<repetition::Regular>(*r);
  const auto& cv = g.column_vector;
  const auto& rv = g.row_vector;
  switch (g.encoding_type) {
    case 1:
      return axis_rule(g.columns, cv) && axis_rule(g.rows, rv) && cv.x >= 0 && cv.y == 0 && rv.x == 0 && rv.y >= 0;
    case 2:
      return axis_rule(g.columns, cv) && g.rows == 1 && zero(rv) && cv.x >= 0 && cv.y == 0;
    case 3:
      return g.columns == 1 && zero(cv) && axis_rule(g.rows, rv) && rv.x == 0 && rv.y >= 0;
    case 8:
      return axis_rule(g.columns, cv) && axis_rule(g.rows, rv) && gdelta_bounds(cv) && gdelta_bounds(rv);
    case 9:
      return axis_rule(g.columns, cv) && g.rows == 1 && zero(rv) && gdelta_bounds(cv);
    default:
      return false;
  }
}

bool validate_oasis_point_list_v1(const OasisPointListV1& list, bool polygon, OasisSemanticInventoryV1& tally) {
  const auto t = list.encoding_type;
  if (t > 5) return false;
  const std::size_t n = list.deltas.size();
  if (n < 1 || n > kMaxPointsPerList) return false;
  const bool closing = polygon && (t == 0 || t == 1);
  if (list.points.size() != n + 1 + (closing ? 1 : 0)) return false;
  if (!zero(list.points[0])) return false;
  if (!add_expansion(tally, list.points.size())) return false;
  I x = 0, y = 0;
  OasisPointV1 running{0, 0};
  for (std::size_t k = 1; k <= n; ++k) {
    const auto& d = list.deltas[k - 1];
    const bool odd = k % 2 == 1;
    OasisPointV1 step = d;
    switch (t) {
      case 0:
      case 1: {
        const bool horizontal = (t == 0) == odd;
        if (horizontal ? d.y != 0 : d.x != 0) return false;
        I s = 0;
        if (!add(d.x, d.y, s) || magnitude(s) > 4503599627370495ULL) return false;
        break;
      }
      case 2: {
        if (d.x != 0 && d.y != 0) return false;
        U s = 0;
        if (__builtin_add_overflow(magnitude(d.x), magnitude(d.y), &s) || s > 2251799813685247ULL) return false;
        break;
      }
      case 3: {
        if (d.x != 0 && d.y != 0 && magnitude(d.x) != magnitude(d.y)) return false;
        if (std::max(magnitude(d.x), magnitude(d.y)) > 1125899906842623ULL) return false;
        break;
      }
      case 4:
        if (!gdelta_bounds(d)) return false;
        break;
      default:
        if (!gdelta_bounds(d)) return false;
        if (!add(running.x, d.x, running.x) || !add(running.y, d.y, running.y)) return false;
        step = running;
        break;
    }
    if (!add(x, step.x, x) || !add(y, step.y, y)) return false;
    if (!(list.points[k] == OasisPointV1{x, y})) return false;
  }
  if (closing) {
    if (!list.polygon_closing_point) return false;
    const bool to_x_axis = (t == 0 && n % 2 == 1) || (t == 1 && n % 2 == 0);
    const OasisPointV1 expected = to_x_axis ? OasisPointV1{x, 0} : OasisPointV1{0, y};
    return *list.polygon_closing_point == expected && list.points.back() == expected;
  }
  return !list.polygon_closing_point;
}

bool valid_path_geometry(I origin_x, I origin_y, I half_width, I start_extension, I end_extension,
                         const std::vector<OasisPointV1>& points) {
  if (half_width < 0) return false;
  if (magnitude(start_extension) > kMaxExactJsonInteger || magnitude(end_extension) > kMaxExactJsonInteger)
    return false;
  for (const auto& p : points) {
    I x = 0, y = 0;
    if (!add(origin_x, p.x, x) || !add(origin_y, p.y, y)) return false;
    if (!fits_add(x, half_width) || !fits_sub(x, half_width) || !fits_add(y, half_width) || !fits_sub(y, half_width))
      return false;
  }
  return true;
}

bool valid_trapezoid_geometry(I origin_x, I origin_y, I width, I height, std::optional<I> delta_a,
                              std::optional<I> delta_b, bool vertical) {
  I end_x = 0, end_y = 0;
  if (!add(origin_x, width, end_x) || !add(origin_y, height, end_y)) return false;
  for (const auto& d : {delta_a, delta_b}) {
    if (d && magnitude(*d) > 4503599627370495ULL) return false;
  }
  const I start = vertical ? origin_y : origin_x;
  const I end = vertical ? end_y : end_x;
  for (const auto& d : {delta_a, delta_b}) {
    if (d && (!fits_add(start, *d) || !fits_add(end, *d))) return false;
  }
  return true;
}

std::expected<CtrapezoidBox, SemanticDecodeError> ctrapezoid_modal_box(U type, std::optional<U> w, std::optional<U> h,
                                                                       U byte_offset) {
  auto fail = [&](std::string message) {
    return std::unexpected(SemanticDecodeError{std::move(message), byte_offset, false, false});
  };
  if (type > 25) return fail("invalid OASIS ctrapezoid type " + std::to_string(type));
  const bool needs_w = !(type == 20 || type == 21);
  const bool needs_h = !(type == 16 || type == 17 || type == 18 || type == 25 || type == 22 || type == 23);
  if (needs_w && !w) return fail("uninitialized OASIS modal ctrapezoid width");
  if (needs_h && !h) return fail("uninitialized OASIS modal ctrapezoid height");
  auto twice = [&](U v) -> std::optional<U> {
    if (v >= (U(1) << 63)) return std::nullopt;
    return v * 2;
  };
  switch (type) {
    case 0: case 1: case 8: case 9: case 24:
      return CtrapezoidBox{*w, *h};
    case 2: case 3: case 4: case 5: case 6: case 7: case 11: case 13: case 15:
      return CtrapezoidBox{std::max(*w, *h), *h};
    case 10: case 12: case 14: {
      U s = 0;
      if (__builtin_add_overflow(*w, *h, &s)) return fail("ctrapezoid bounding-box overflow");
      return CtrapezoidBox{s, *h};
    }
    case 19:
      return CtrapezoidBox{std::max(*w, *h), *w};
    case 16: case 17: case 18: case 25:
      return CtrapezoidBox{*w, *w};
    case 20: case 21: {
      auto d = twice(*h);
      if (!d) return fail("ctrapezoid bounding-box overflow");
      return CtrapezoidBox{*d, *h};
    }
    default: {  // 22, 23
      auto d = twice(*w);
      if (!d) return fail("ctrapezoid bounding-box overflow");
      return CtrapezoidBox{*w, *d};
    }
  }
}

bool valid_oasis_geometry(const OasisGeometryV1& g, U input_length, const OasisSemanticLimitsV1& limits,
                          OasisSemanticInventoryV1& tally) {
  const auto& c = std::visit([](const auto& v) -> const OasisGeometryCommonV1& { return v.common; }, g);
  const I ox = c.origin.x, oy = c.origin.y;
  bool kind_ok = std::visit(
      [&](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, geometry::Rectangle>) {
          return c.record_id == 20 && v.width <= kMaxExactJsonInteger && v.height <= kMaxExactJsonInteger &&
                 (!v.square || v.width == v.height) && fits_add_u(ox, v.width) && fits_add_u(oy, v.height);
        } else if constexpr (std::is_same_v<V, geometry::Polygon>) {
          if (c.record_id != 21 || !validate_oasis_point_list_v1(v.point_list, true, tally)) return false;
          for (const auto& p : v.point_list.points) {
            if (!fits_add(ox, p.x) || !fits_add(oy, p.y)) return false;
          }
          return true;
        } else if constexpr (std::is_same_v<V, geometry::Path>) {
          return c.record_id == 22 && v.half_width <= kMaxExactJsonInteger &&
                 validate_oasis_point_list_v1(v.point_list, false, tally) &&
                 valid_path_geometry(ox, oy, static_cast<I>(v.half_width), v.start_extension, v.end_extension,
                                     v.point_list.points);
        } else if constexpr (std::is_same_v<V, geometry::Trapezoid>) {
          const bool ids = (c.record_id == 23 && v.delta_a && v.delta_b) ||
                           (c.record_id == 24 && v.delta_a && !v.delta_b) ||
                           (c.record_id == 25 && !v.delta_a && v.delta_b);
          return ids && v.width <= kMaxExactJsonInteger && v.height <= kMaxExactJsonInteger &&
                 valid_trapezoid_geometry(ox, oy, static_cast<I>(v.width), static_cast<I>(v.height), v.delta_a,
                                          v.delta_b, v.vertical);
        } else if constexpr (std::is_same_v<V, geometry::Ctrapezoid>) {
          if (c.record_id != 26 || v.ctrapezoid_type > 25) return false;
          if ((v.width && *v.width > kMaxExactJsonInteger) || (v.height && *v.height > kMaxExactJsonInteger))
            return false;
          auto box = ctrapezoid_modal_box(v.ctrapezoid_type, v.width, v.height, 0);
          if (!box) return false;
          if (box->width > static_cast<U>(INT64_MAX) || box->height > static_cast<U>(INT64_MAX)) return false;
          return fits_add(ox, static_cast<I>(box->width)) && fits_add(oy, static_cast<I>(box->height));
        } else {
          if (c.record_id != 27 || v.radius > kMaxExactJsonInteger) return false;
          const I r = static_cast<I>(v.radius);
          return fits_add(ox, r) && fits_sub(ox, r) && fits_add(oy, r) && fits_sub(oy, r);
        }
      },
      g);
  if (!kind_ok) return false;
  if (c.byte_offset >= input_length) return false;
  if (c.layer > kMaxExactJsonInteger || c.datatype > kMaxExactJsonInteger) return false;
  if (!validate_oasis_repetition_v1(c.repetition, limits)) return false;
  if (c.repetition) {
    if (const auto* irr = std::get_if<repetition::Irregular>(&*c.repetition)) {
      if (!add_expansion(tally, irr->offsets.size())) return false;
    }
  }
  U* counter = nullptr;
  switch (g.index()) {
    case 0: counter = &tally.rectangle_count; break;
    case 1: counter = &tally.polygon_count; break;
    case 2: counter = &tally.path_count; break;
    case 3: counter = &tally.trapezoid_count; break;
    case 4: counter = &tally.ctrapezoid_count; break;
    default: counter = &tally.circle_count; break;
  }
  return bump(*counter);
}

quor_json::Result<OasisSemanticModelV1> OasisSemanticModelV1::read_json(quor_base::ByteView bytes) {
  return quor_json::read<OasisSemanticModelV1>(bytes);
}

std::string OasisSemanticModelV1::write_json() const { return quor_json::to_compact(*this); }

}  // namespace qj_io::oasis_semantics
