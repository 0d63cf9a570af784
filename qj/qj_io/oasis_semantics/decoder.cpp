// The bounded semantic decode of an OASIS body: cells with their placements,
// texts and geometries, decoded through the OASIS modal variables; the first
// record it will not or cannot decode ends the walk with one diagnostic and
// keeps what was decoded. Only the expansion and retained-bytes caps fail
// the whole decode.
#include <algorithm>
#include <cstring>

#include "base/text/text.hpp"
#include "qj/qj_io/oasis_semantics/model.hpp"

namespace qj_io::oasis_semantics {
namespace {

using I = std::int64_t;
using U = std::uint64_t;
template <class T>
using R = std::expected<T, SemanticDecodeError>;

SemanticDecodeError err(std::string message, U offset) { return {std::move(message), offset, false, false}; }
SemanticDecodeError bound(std::string message, U offset) { return {std::move(message), offset, true, false}; }
SemanticDecodeError fatal(std::string message, U offset) { return {std::move(message), offset, true, true}; }

constexpr std::string_view kEnd = "unexpected end of bounded OASIS payload";

// The decoder's own cursor: every integer is held to the exact-JSON bound.
class Cursor {
 public:
  Cursor(std::string_view data, U pos, U end) : data_(data), pos_(pos), end_(end) {}
  U pos() const { return pos_; }
  bool at_end() const { return pos_ >= end_; }

  R<std::uint8_t> read_byte() {
    if (pos_ >= end_) return std::unexpected(err(std::string(kEnd), pos_));
    return static_cast<std::uint8_t>(data_[pos_++]);
  }

  R<U> read_uint() {
    const U start = pos_;
    U value = 0;
    for (int i = 0;; ++i) {
      if (pos_ >= end_) return std::unexpected(err(std::string(kEnd), pos_));
      if (i == 10) return std::unexpected(err("OASIS unsigned integer overflow", start));
      const auto b = static_cast<std::uint8_t>(data_[pos_++]);
      if (i == 9) {
        if (b & 0x7E) return std::unexpected(err("OASIS unsigned integer overflow", start));
        value |= static_cast<U>(b & 1) << 63;
      } else {
        value |= static_cast<U>(b & 0x7F) << (7 * i);
      }
      if (!(b & 0x80)) break;
    }
    if (value > kMaxExactJsonInteger)
      return std::unexpected(bound("OASIS integer " + std::to_string(value) +
                                       " exceeds the exact JSON integer bound 9007199254740991",
                                   start));
    return value;
  }

  R<I> read_sint() {
    auto u = read_uint();
    if (!u) return std::unexpected(std::move(u.error()));
    const I magnitude = static_cast<I>(*u >> 1);
    return (*u & 1) ? -magnitude : magnitude;
  }

  R<std::string> read_bytestring() {
    auto len = read_uint();
    if (!len) return std::unexpected(std::move(len.error()));
    if (*len > end_ - std::min(end_, pos_)) return std::unexpected(err("unexpected end of bounded OASIS string", pos_));
    std::string out(data_.substr(pos_, *len));
    pos_ += *len;
    return out;
  }

  R<std::string> read_string() {
    const U start = pos_;
    auto s = read_bytestring();
    if (!s) return s;
    if (!quor_base::text::valid_utf8(*s)) return std::unexpected(err("OASIS A-string is not valid UTF-8/ASCII", start));
    return s;
  }

  R<OasisRealV1> read_real() {
    auto type = read_uint();
    if (!type) return std::unexpected(std::move(type.error()));
    return read_real_for_encoding(*type);
  }

  R<OasisRealV1> read_real_for_encoding(U type) {
    if (type > 7) return std::unexpected(err("invalid OASIS real type " + std::to_string(type), pos_));
    const auto t = static_cast<std::uint8_t>(type);
    switch (t) {
      case 0:
      case 1: {
        auto v = read_uint();
        if (!v) return std::unexpected(std::move(v.error()));
        return OasisRealV1{real::Integer{t, t == 1, *v}};
      }
      case 2:
      case 3: {
        auto d = read_uint();
        if (!d) return std::unexpected(std::move(d.error()));
        if (*d == 0) return std::unexpected(err("OASIS real denominator is zero", pos_));
        return OasisRealV1{real::Reciprocal{t, t == 3, *d}};
      }
      case 4:
      case 5: {
        auto n = read_uint();
        if (!n) return std::unexpected(std::move(n.error()));
        auto d = read_uint();
        if (!d) return std::unexpected(std::move(d.error()));
        if (*d == 0) return std::unexpected(err("OASIS real denominator is zero", pos_));
        return OasisRealV1{real::Ratio{t, t == 5, *n, *d}};
      }
      case 6: {
        auto raw = read_raw(4);
        if (!raw) return std::unexpected(std::move(raw.error()));
        return OasisRealV1{real::Binary32{6, static_cast<std::uint32_t>(*raw)}};
      }
      default: {
        auto raw = read_raw(8);
        if (!raw) return std::unexpected(std::move(raw.error()));
        static constexpr char kHex[] = "0123456789abcdef";
        std::string bits = "0x";
        for (int shift = 60; shift >= 0; shift -= 4) bits += kHex[(*raw >> shift) & 0xF];
        return OasisRealV1{real::Binary64{7, std::move(bits)}};
      }
    }
  }

  R<OasisPointV1> read_gdelta(I grid) {
    const U g = pos_;
    auto u = read_uint();
    if (!u) return std::unexpected(std::move(u.error()));
    I x = 0, y = 0;
    if ((*u & 1) == 0) {
      const I m = static_cast<I>(*u >> 4);
      direction8((*u >> 1) & 7, m, x, y);
    } else {
      x = static_cast<I>(*u >> 2);
      if (*u & 2) x = -x;
      auto sy = read_sint();
      if (!sy) return std::unexpected(std::move(sy.error()));
      y = *sy;
    }
    if (__builtin_mul_overflow(x, grid, &x) || __builtin_mul_overflow(y, grid, &y))
      return std::unexpected(err("OASIS g-delta grid overflow", g));
    return OasisPointV1{x, y};
  }

  static void direction8(U dir, I m, I& x, I& y) {
    static constexpr int kDx[8] = {1, 0, -1, 0, 1, -1, -1, 1};
    static constexpr int kDy[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    x = kDx[dir] * m;
    y = kDy[dir] * m;
  }

 private:
  R<U> read_raw(unsigned n) {
    if (pos_ >= end_ || end_ - pos_ < n) return std::unexpected(err(std::string(kEnd), pos_));
    U v = 0;
    for (unsigned i = 0; i < n; ++i) v |= static_cast<U>(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }

  std::string_view data_;
  U pos_;
  U end_;
};

struct SemanticExpansionBudget {
  U total = 0;
  R<void> charge(U count, U offset) {
    U next = 0;
    if (__builtin_add_overflow(total, count, &next) || next > kMaxExpandedEntries)
      return std::unexpected(
          fatal("OASIS cumulative semantic point/repetition-offset entries exceed 1000000", offset));
    total = next;
    return {};
  }
};

R<OasisPointV1> checked_add(const OasisPointV1& a, const OasisPointV1& b, U offset) {
  OasisPointV1 r;
  if (__builtin_add_overflow(a.x, b.x, &r.x)) return std::unexpected(err("OASIS x-coordinate arithmetic overflow", offset));
  if (__builtin_add_overflow(a.y, b.y, &r.y)) return std::unexpected(err("OASIS y-coordinate arithmetic overflow", offset));
  return r;
}

R<I> read_coordinate(Cursor& c, I previous, bool relative) {
  auto d = c.read_sint();
  if (!d) return d;
  if (!relative) return *d;
  I out = 0;
  if (__builtin_add_overflow(previous, *d, &out))
    return std::unexpected(err("OASIS relative-coordinate arithmetic overflow", c.pos()));
  return out;
}

R<void> frame_interval(Cursor& c) {
  auto mode = c.read_uint();
  if (!mode) return std::unexpected(std::move(mode.error()));
  const U n = *mode == 0 ? 0 : *mode <= 3 ? 1 : *mode == 4 ? 2 : 3;
  if (n == 3) return std::unexpected(err("invalid OASIS layer interval mode " + std::to_string(*mode), c.pos()));
  for (U i = 0; i < n; ++i) {
    if (auto v = c.read_uint(); !v) return std::unexpected(std::move(v.error()));
  }
  return {};
}

R<OasisPointListV1> read_point_list(Cursor& c, bool polygon, SemanticExpansionBudget& budget) {
  auto type = c.read_uint();
  if (!type) return std::unexpected(std::move(type.error()));
  if (*type > 5) return std::unexpected(err("invalid OASIS point-list type " + std::to_string(*type), c.pos()));
  auto count = c.read_uint();
  if (!count) return std::unexpected(std::move(count.error()));
  const U n = *count;
  if (n == 0) return std::unexpected(err("OASIS point-list count must be non-zero", c.pos()));
  if (n > kMaxPointsPerList) return std::unexpected(bound("bounded point-list limit 250000 reached", c.pos()));
  const bool closing = polygon && (*type == 0 || *type == 1);
  if (auto b = budget.charge(n + 1 + (closing ? 1 : 0), c.pos()); !b) return std::unexpected(std::move(b.error()));
  OasisPointListV1 list;
  list.encoding_type = static_cast<std::uint8_t>(*type);
  list.deltas.reserve(n);
  list.points.reserve(n + 2);
  list.points.push_back({0, 0});
  OasisPointV1 vertex{0, 0}, running{0, 0};
  for (U k = 1; k <= n; ++k) {
    OasisPointV1 d;
    switch (*type) {
      case 0:
      case 1: {
        auto v = c.read_sint();
        if (!v) return std::unexpected(std::move(v.error()));
        const bool horizontal = (*type == 0) == (k % 2 == 1);
        d = horizontal ? OasisPointV1{*v, 0} : OasisPointV1{0, *v};
        break;
      }
      case 2: {
        auto u = c.read_uint();
        if (!u) return std::unexpected(std::move(u.error()));
        const I m = static_cast<I>(*u / 4);
        static constexpr int kDx[4] = {1, 0, -1, 0};
        static constexpr int kDy[4] = {0, 1, 0, -1};
        d = OasisPointV1{kDx[*u % 4] * m, kDy[*u % 4] * m};
        break;
      }
      case 3: {
        auto u = c.read_uint();
        if (!u) return std::unexpected(std::move(u.error()));
        Cursor::direction8(*u % 8, static_cast<I>(*u / 8), d.x, d.y);
        break;
      }
      default: {
        auto g = c.read_gdelta(1);
        if (!g) return std::unexpected(std::move(g.error()));
        d = *g;
        break;
      }
    }
    OasisPointV1 step = d;
    if (*type == 5) {
      auto r = checked_add(running, d, c.pos());
      if (!r) return std::unexpected(std::move(r.error()));
      running = *r;
      step = running;
    }
    auto next = checked_add(vertex, step, c.pos());
    if (!next) return std::unexpected(std::move(next.error()));
    vertex = *next;
    list.deltas.push_back(d);
    list.points.push_back(vertex);
  }
  if (closing) {
    const bool to_y_axis = (*type == 0) == (n % 2 == 0);
    const OasisPointV1 close = to_y_axis ? OasisPointV1{0, vertex.y} : OasisPointV1{vertex.x, 0};
    list.points.push_back(close);
    list.polygon_closing_point = close;
  }
  return list;
}

R<U> repetition_offset_count(U dimension, U offset) {
  if (dimension > kMaxRepetitionOffsets - 1) return std::unexpected(bound("bounded repetition-offset limit 250000 reached", offset));
  return dimension + 1;
}

R<OasisRepetitionV1> read_axis_irregular_repetition(Cursor& c, std::uint8_t type, bool x_axis,
                                                    SemanticExpansionBudget& budget) {
  auto dim = c.read_uint();
  if (!dim) return std::unexpected(std::move(dim.error()));
  auto count = repetition_offset_count(*dim, c.pos());
  if (!count) return std::unexpected(std::move(count.error()));
  I grid = 1;
  if (type == 5 || type == 7) {
    auto g = c.read_uint();
    if (!g) return std::unexpected(std::move(g.error()));
    grid = static_cast<I>(*g);
  }
  if (auto b = budget.charge(*count + 1, c.pos()); !b) return std::unexpected(std::move(b.error()));
  repetition::Irregular r{type, {}};
  r.offsets.reserve(*count + 1);
  r.offsets.push_back({0, 0});
  I sum = 0;
  for (U i = 0; i < *count; ++i) {
    auto s = c.read_uint();
    if (!s) return std::unexpected(std::move(s.error()));
    I v = 0;
    if (__builtin_mul_overflow(static_cast<I>(*s), grid, &v)) return std::unexpected(err("repetition grid overflow", c.pos()));
    if (__builtin_add_overflow(sum, v, &sum))
      return std::unexpected(
          err(x_axis ? "OASIS x-coordinate arithmetic overflow" : "OASIS y-coordinate arithmetic overflow", c.pos()));
    r.offsets.push_back(x_axis ? OasisPointV1{sum, 0} : OasisPointV1{0, sum});
  }
  return OasisRepetitionV1{std::move(r)};
}

R<std::optional<OasisRepetitionV1>> read_optional_repetition(Cursor& c, std::optional<OasisRepetitionV1>& modal,
                                                             bool present, SemanticExpansionBudget& budget) {
  if (!present) return std::optional<OasisRepetitionV1>{};
  auto type = c.read_uint();
  if (!type) return std::unexpected(std::move(type.error()));
  if (*type > 11) return std::unexpected(err("invalid OASIS repetition type " + std::to_string(*type), c.pos()));
  const auto t = static_cast<std::uint8_t>(*type);
  auto uints = [&](std::initializer_list<U*> outs) -> R<void> {
    for (U* o : outs) {
      auto v = c.read_uint();
      if (!v) return std::unexpected(std::move(v.error()));
      *o = *v;
    }
    return {};
  };
  auto count_of = [](U dimension, bool zero_space) { return zero_space ? U(1) : dimension + 2; };
  OasisRepetitionV1 result;
  switch (t) {
    case 0: {
      if (!modal) return std::unexpected(err("repetition reuse has no initialized modal value", c.pos()));
      if (const auto* irr = std::get_if<repetition::Irregular>(&*modal)) {
        if (auto b = budget.charge(irr->offsets.size(), c.pos()); !b) return std::unexpected(std::move(b.error()));
      }
      result = *modal;
      break;
    }
    case 1: {
      U xd = 0, yd = 0, xs = 0, ys = 0;
      if (auto v = uints({&xd, &yd, &xs, &ys}); !v) return std::unexpected(std::move(v.error()));
      result = repetition::Regular{1, count_of(xd, xs == 0), count_of(yd, ys == 0), {static_cast<I>(xs), 0},
                                   {0, static_cast<I>(ys)}};
      break;
    }
    case 2: {
      U xd = 0, xs = 0;
      if (auto v = uints({&xd, &xs}); !v) return std::unexpected(std::move(v.error()));
      result = repetition::Regular{2, count_of(xd, xs == 0), 1, {static_cast<I>(xs), 0}, {0, 0}};
      break;
    }
    case 3: {
      U yd = 0, ys = 0;
      if (auto v = uints({&yd, &ys}); !v) return std::unexpected(std::move(v.error()));
      result = repetition::Regular{3, 1, count_of(yd, ys == 0), {0, 0}, {0, static_cast<I>(ys)}};
      break;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
      auto r = read_axis_irregular_repetition(c, t, t <= 5, budget);
      if (!r) return std::unexpected(std::move(r.error()));
      result = std::move(*r);
      break;
    }
    case 8: {
      U nd = 0, md = 0;
      if (auto v = uints({&nd, &md}); !v) return std::unexpected(std::move(v.error()));
      auto n = c.read_gdelta(1);
      if (!n) return std::unexpected(std::move(n.error()));
      auto m = c.read_gdelta(1);
      if (!m) return std::unexpected(std::move(m.error()));
      const bool nz = n->x == 0 && n->y == 0, mz = m->x == 0 && m->y == 0;
      result = repetition::Regular{8, count_of(nd, nz), count_of(md, mz), *n, *m};
      break;
    }
    case 9: {
      U d = 0;
      if (auto v = uints({&d}); !v) return std::unexpected(std::move(v.error()));
      auto disp = c.read_gdelta(1);
      if (!disp) return std::unexpected(std::move(disp.error()));
      result = repetition::Regular{9, count_of(d, disp->x == 0 && disp->y == 0), 1, *disp, {0, 0}};
      break;
    }
    default: {  // 10, 11
      auto dim = c.read_uint();
      if (!dim) return std::unexpected(std::move(dim.error()));
      auto count = repetition_offset_count(*dim, c.pos());
      if (!count) return std::unexpected(std::move(count.error()));
      I grid = 1;
      if (t == 11) {
        auto g = c.read_uint();
        if (!g) return std::unexpected(std::move(g.error()));
        grid = static_cast<I>(*g);
      }
      if (auto b = budget.charge(*count + 1, c.pos()); !b) return std::unexpected(std::move(b.error()));
      repetition::Irregular r{t, {}};
      r.offsets.reserve(*count + 1);
      r.offsets.push_back({0, 0});
      for (U i = 0; i < *count; ++i) {
        auto d = c.read_gdelta(grid);
        if (!d) return std::unexpected(std::move(d.error()));
        auto next = checked_add(r.offsets.back(), *d, c.pos());
        if (!next) return std::unexpected(std::move(next.error()));
        r.offsets.push_back(*next);
      }
      result = std::move(r);
      break;
    }
  }
  modal = result;
  return std::optional<OasisRepetitionV1>(std::move(result));
}

struct ModalState {
  std::optional<U> textlayer, texttype, layer, datatype, geometry_w, geometry_h, path_halfwidth, ctrapezoid_type,
      circle_radius;
  std::optional<I> path_start_extension, path_end_extension;
  std::optional<OasisCellReferenceV1> placement_cell;
  std::optional<OasisTextStringReferenceV1> text_string;
  std::optional<OasisPointListV1> polygon_point_list, path_point_list;
  std::optional<OasisRepetitionV1> repetition;
  I placement_x = 0, placement_y = 0, text_x = 0, text_y = 0, geometry_x = 0, geometry_y = 0;
  bool xy_relative = false;
};

template <class T>
R<T> required_modal(const std::optional<T>& v, U record, std::string_view name) {
  if (!v) return std::unexpected(err("uninitialized OASIS modal " + std::string(name), record));
  return *v;
}

class Decoder {
 public:
  Decoder(std::string_view bytes, U start, U end, const NameTable& cells, const NameTable& texts, U& retained)
      : c_(bytes, start, end), end_(end), cell_names_(cells), text_strings_(texts), retained_(retained) {}

  std::expected<OasisSemanticModelV1, DecodeFailure> run();

 private:
  R<void> charge(U amount, U offset) {
    U next = 0;
    if (__builtin_add_overflow(retained_, amount, &next) || next > kMaxRetainedBytes)
      return std::unexpected(fatal("OASIS retained semantic strings exceed 16777216 bytes", offset));
    retained_ = next;
    return {};
  }
  R<void> push_diagnostic(std::vector<OasisSemanticDiagnosticV1>& out, OasisSemanticDiagnosticSeverityV1 severity,
                          std::string_view code, std::string message, U offset) {
    if (auto v = charge(code.size(), offset); !v) return v;
    if (auto v = charge(message.size(), offset); !v) return v;
    out.push_back({severity, std::string(code), std::move(message), offset});
    return {};
  }
  R<void> charge_real_strings(const OasisRealV1& r, U offset) {
    if (const auto* b = std::get_if<real::Binary64>(&r)) return charge(b->bits.size(), offset);
    return {};
  }
  // One record: nothing (go on), a stop request, or a failure.
  enum class Next : std::uint8_t { Go, Stop };
  R<Next> record();
  R<void> cell(U id, U offset);
  R<void> property();
  R<void> element_start(U offset);
  R<void> placement(U id, U offset);
  R<void> text(U offset);
  R<void> geometry(U id, U offset);
  R<OasisGeometryCommonV1> read_geometry_common(U id, U offset, std::uint8_t info);
  R<void> resolve();
  void reset() { modal_ = ModalState{}; }

  Cursor c_;
  U end_;
  const NameTable& cell_names_;
  const NameTable& text_strings_;
  U& retained_;
  OasisSemanticModelV1 model_;
  ModalState modal_;
  OasisCellV1* cell_ = nullptr;
  U elements_ = 0;
  SemanticExpansionBudget budget_;
  std::optional<SemanticDecodeError> stop_failure_;
};

#define QJ_TRY(expr)                                        \
  do {                                                      \
    if (auto qj_r = (expr); !qj_r) return std::unexpected(std::move(qj_r.error())); \
  } while (0)
#define QJ_LET(var, expr)                                                     \
  auto var##_r = (expr);                                                      \
  if (!var##_r) return std::unexpected(std::move(var##_r.error()));           \
  auto var = std::move(*var##_r)

R<void> Decoder::cell(U id, U offset) {
  if (model_.cells.size() >= kMaxCells) return std::unexpected(bound("bounded semantic cell limit 4096 reached", offset));
  OasisCellReferenceV1 ref;
  if (id == 13) {
    QJ_LET(number, c_.read_uint());
    ref.reference_number = number;
  } else {
    QJ_LET(name, c_.read_string());
    QJ_TRY(charge(name.size(), offset));
    ref.name = std::move(name);
  }
  model_.cells.push_back(OasisCellV1{std::move(ref), offset, {}, {}, {}});
  cell_ = &model_.cells.back();
  reset();
  return {};
}

R<void> Decoder::property() {
  QJ_LET(info, c_.read_byte());
  if (info & 0x04) {
    if (info & 0x02) {
      QJ_TRY(c_.read_uint());
    } else {
      QJ_TRY(c_.read_string());
    }
  }
  U count = info >> 4;
  if (count == 15) {
    QJ_LET(n, c_.read_uint());
    count = n;
  }
  if (info & 0x08) {
    if (count != 0) return std::unexpected(err("OASIS property cannot reuse and provide values simultaneously", c_.pos()));
    return {};
  }
  for (U i = 0; i < count; ++i) {
    QJ_LET(type, c_.read_uint());
    if (type <= 7) {
      QJ_TRY(c_.read_real_for_encoding(type));
    } else if (type == 8 || type == 9 || (type >= 13 && type <= 15)) {
      QJ_TRY(c_.read_uint());
    } else if (type == 10 || type == 11) {
      QJ_TRY(c_.read_bytestring());
    } else if (type == 12) {
      QJ_TRY(c_.read_string());
    } else {
      return std::unexpected(err("invalid OASIS property value type " + std::to_string(type), c_.pos()));
    }
  }
  return {};
}

R<void> Decoder::element_start(U offset) {
  if (cell_ == nullptr) return std::unexpected(err("OASIS semantic element appears outside a CELL record", offset));
  if (elements_ >= kMaxElements) return std::unexpected(bound("bounded semantic element limit 250000 reached", offset));
  ++elements_;
  return {};
}

R<void> Decoder::placement(U id, U offset) {
  QJ_TRY(element_start(offset));
  QJ_LET(info, c_.read_byte());
  if (info & 0x80) {
    if (info & 0x40) {
      QJ_LET(number, c_.read_uint());
      modal_.placement_cell = OasisCellReferenceV1{number, std::nullopt};
    } else {
      QJ_LET(name, c_.read_string());
      modal_.placement_cell = OasisCellReferenceV1{std::nullopt, std::move(name)};
    }
  } else if (!modal_.placement_cell) {
    return std::unexpected(err("uninitialized OASIS modal placement cell reference", offset));
  }
  OasisRealV1 magnification = real::Integer{0, false, 1};
  OasisRealV1 angle = real::Integer{0, false, 0};
  if (id == 18) {
    if (info & 0x04) {
      QJ_LET(m, c_.read_real());
      magnification = std::move(m);
    }
    if (info & 0x02) {
      QJ_LET(a, c_.read_real());
      angle = std::move(a);
    }
  } else {
    angle = real::Integer{0, false, 90 * static_cast<U>((info >> 1) & 3)};
  }
  if (info & 0x20) {
    QJ_LET(x, read_coordinate(c_, modal_.placement_x, modal_.xy_relative));
    modal_.placement_x = x;
  }
  if (info & 0x10) {
    QJ_LET(y, read_coordinate(c_, modal_.placement_y, modal_.xy_relative));
    modal_.placement_y = y;
  }
  QJ_LET(rep, read_optional_repetition(c_, modal_.repetition, (info & 0x08) != 0, budget_));
  QJ_TRY(charge_real_strings(magnification, offset));
  QJ_TRY(charge_real_strings(angle, offset));
  OasisCellReferenceV1 ref = *modal_.placement_cell;
  if (ref.name) QJ_TRY(charge(ref.name->size(), offset));
  cell_->placements.push_back(OasisPlacementV1{static_cast<std::uint8_t>(id), offset, std::move(ref),
                                               {modal_.placement_x, modal_.placement_y}, (info & 0x01) != 0,
                                               std::move(magnification), std::move(angle), std::move(rep)});
  return {};
}

R<void> Decoder::text(U offset) {
  QJ_TRY(element_start(offset));
  QJ_LET(info, c_.read_byte());
  if (info & 0x40) {
    if (info & 0x20) {
      QJ_LET(number, c_.read_uint());
      modal_.text_string = OasisTextStringReferenceV1{number, std::nullopt};
    } else {
      QJ_LET(s, c_.read_string());
      modal_.text_string = OasisTextStringReferenceV1{std::nullopt, std::move(s)};
    }
  } else if (!modal_.text_string) {
    return std::unexpected(err("uninitialized OASIS modal text string", offset));
  }
  if (info & 0x01) {
    QJ_LET(v, c_.read_uint());
    modal_.textlayer = v;
  }
  if (info & 0x02) {
    QJ_LET(v, c_.read_uint());
    modal_.texttype = v;
  }
  if (info & 0x10) {
    QJ_LET(x, read_coordinate(c_, modal_.text_x, modal_.xy_relative));
    modal_.text_x = x;
  }
  if (info & 0x08) {
    QJ_LET(y, read_coordinate(c_, modal_.text_y, modal_.xy_relative));
    modal_.text_y = y;
  }
  QJ_LET(rep, read_optional_repetition(c_, modal_.repetition, (info & 0x04) != 0, budget_));
  QJ_LET(layer, required_modal(modal_.textlayer, offset, "text layer"));
  QJ_LET(type, required_modal(modal_.texttype, offset, "text type"));
  OasisTextStringReferenceV1 ref = *modal_.text_string;
  if (ref.text) QJ_TRY(charge(ref.text->size(), offset));
  cell_->texts.push_back(OasisTextV1{19, offset, std::move(ref), layer, type, {modal_.text_x, modal_.text_y},
                                     std::move(rep)});
  model_.text_count = *model_.text_count + 1;
  return {};
}

R<OasisGeometryCommonV1> Decoder::read_geometry_common(U id, U offset, std::uint8_t info) {
  QJ_LET(layer, required_modal(modal_.layer, offset, "geometry layer"));
  QJ_LET(datatype, required_modal(modal_.datatype, offset, "geometry datatype"));
  if (info & 0x10) {
    QJ_LET(x, read_coordinate(c_, modal_.geometry_x, modal_.xy_relative));
    modal_.geometry_x = x;
  }
  if (info & 0x08) {
    QJ_LET(y, read_coordinate(c_, modal_.geometry_y, modal_.xy_relative));
    modal_.geometry_y = y;
  }
  QJ_LET(rep, read_optional_repetition(c_, modal_.repetition, (info & 0x04) != 0, budget_));
  return OasisGeometryCommonV1{static_cast<std::uint8_t>(id), offset, layer, datatype,
                               {modal_.geometry_x, modal_.geometry_y}, std::move(rep)};
}

R<void> Decoder::geometry(U id, U offset) {
  QJ_TRY(element_start(offset));
  QJ_LET(info, c_.read_byte());
  if (info & 0x01) {
    QJ_LET(v, c_.read_uint());
    modal_.layer = v;
  }
  if (info & 0x02) {
    QJ_LET(v, c_.read_uint());
    modal_.datatype = v;
  }
  auto uint_into = [&](std::optional<U>& slot) -> R<void> {
    auto v = c_.read_uint();
    if (!v) return std::unexpected(std::move(v.error()));
    slot = *v;
    return {};
  };
  auto modal_list = [&](std::optional<OasisPointListV1>& slot, std::string_view name) -> R<OasisPointListV1> {
    if (!slot) return std::unexpected(err("uninitialized OASIS modal " + std::string(name), offset));
    if (auto b = budget_.charge(slot->points.size(), offset); !b) return std::unexpected(std::move(b.error()));
    return *slot;
  };
  switch (id) {
    case 20: {
      if (info & 0x40) QJ_TRY(uint_into(modal_.geometry_w));
      if (info & 0x80) {
        modal_.geometry_h = modal_.geometry_w;
      } else if (info & 0x20) {
        QJ_TRY(uint_into(modal_.geometry_h));
      }
      QJ_LET(w, required_modal(modal_.geometry_w, offset, "rectangle width"));
      QJ_LET(h, required_modal(modal_.geometry_h, offset, "rectangle height"));
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Rectangle{std::move(common), w, h, (info & 0x80) != 0});
      return {};
    }
    case 21: {
      OasisPointListV1 list;
      if (info & 0x20) {
        QJ_LET(read, read_point_list(c_, true, budget_));
        modal_.polygon_point_list = read;
        list = std::move(read);
      } else {
        QJ_LET(copy, modal_list(modal_.polygon_point_list, "polygon point list"));
        list = std::move(copy);
      }
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Polygon{std::move(common), std::move(list)});
      return {};
    }
    case 22: {
      if (info & 0x40) QJ_TRY(uint_into(modal_.path_halfwidth));
      QJ_LET(half, required_modal(modal_.path_halfwidth, offset, "path half width"));
      if (info & 0x80) {
        QJ_LET(scheme, c_.read_uint());
        auto extension = [&](U bits, std::optional<I>& slot) -> R<void> {
          switch (bits) {
            case 0:
              if (!slot) return std::unexpected(err("uninitialized OASIS modal path extension", offset));
              return {};
            case 1:
              slot = 0;
              return {};
            case 2:
              slot = static_cast<I>(half);
              return {};
            default: {
              auto v = c_.read_sint();
              if (!v) return std::unexpected(std::move(v.error()));
              slot = *v;
              return {};
            }
          }
        };
        QJ_TRY(extension((scheme >> 2) & 3, modal_.path_start_extension));
        QJ_TRY(extension(scheme & 3, modal_.path_end_extension));
      }
      OasisPointListV1 list;
      if (info & 0x20) {
        QJ_LET(read, read_point_list(c_, false, budget_));
        modal_.path_point_list = read;
        list = std::move(read);
      } else {
        QJ_LET(copy, modal_list(modal_.path_point_list, "path point list"));
        list = std::move(copy);
      }
      QJ_LET(start, required_modal(modal_.path_start_extension, offset, "path start extension"));
      QJ_LET(end, required_modal(modal_.path_end_extension, offset, "path end extension"));
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Path{std::move(common), half, start, end, std::move(list)});
      return {};
    }
    case 23:
    case 24:
    case 25: {
      if (info & 0x40) QJ_TRY(uint_into(modal_.geometry_w));
      if (info & 0x20) QJ_TRY(uint_into(modal_.geometry_h));
      QJ_LET(w, required_modal(modal_.geometry_w, offset, "trapezoid width"));
      QJ_LET(h, required_modal(modal_.geometry_h, offset, "trapezoid height"));
      std::optional<I> a, b;
      if (id == 23 || id == 24) {
        QJ_LET(v, c_.read_sint());
        a = v;
      }
      if (id == 23 || id == 25) {
        QJ_LET(v, c_.read_sint());
        b = v;
      }
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Trapezoid{std::move(common), w, h, a, b, (info & 0x80) != 0});
      return {};
    }
    case 26: {
      if (info & 0x80) QJ_TRY(uint_into(modal_.ctrapezoid_type));
      if (info & 0x40) QJ_TRY(uint_into(modal_.geometry_w));
      if (info & 0x20) QJ_TRY(uint_into(modal_.geometry_h));
      QJ_LET(type, required_modal(modal_.ctrapezoid_type, offset, "ctrapezoid type"));
      if (type > 25) return std::unexpected(err("invalid OASIS ctrapezoid type " + std::to_string(type), offset));
      QJ_LET(box, ctrapezoid_modal_box(type, modal_.geometry_w, modal_.geometry_h, offset));
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Ctrapezoid{std::move(common), type, modal_.geometry_w, modal_.geometry_h});
      modal_.geometry_w = box.width;
      modal_.geometry_h = box.height;
      return {};
    }
    default: {  // 27
      if (info & 0x20) QJ_TRY(uint_into(modal_.circle_radius));
      QJ_LET(r, required_modal(modal_.circle_radius, offset, "circle radius"));
      QJ_LET(common, read_geometry_common(id, offset, info));
      cell_->geometries.push_back(geometry::Circle{std::move(common), r});
      return {};
    }
  }
}

R<Decoder::Next> Decoder::record() {
  using Sev = OasisSemanticDiagnosticSeverityV1;
  const U offset = c_.pos();
  QJ_LET(id, c_.read_uint());
  ++model_.records_decoded;
  auto stop = [&](Sev sev, std::string_view code, std::string message) -> R<Next> {
    QJ_TRY(push_diagnostic(model_.diagnostics, sev, code, std::move(message), offset));
    model_.complete = false;
    return Next::Stop;
  };
  switch (id) {
    case 0:
    case 29:
      return Next::Go;
    case 1: {
      QJ_TRY(c_.read_string());
      QJ_TRY(c_.read_real());
      QJ_LET(flag, c_.read_uint());
      if (flag == 0) {
        for (int i = 0; i < 12; ++i) QJ_TRY(c_.read_uint());
      }
      return Next::Go;
    }
    case 2:
      return Next::Stop;
    case 3: case 5: case 7: case 9:
    case 4: case 6: case 8: case 10: {
      QJ_TRY(c_.read_string());
      if (id % 2 == 0) QJ_TRY(c_.read_uint());
      reset();
      cell_ = nullptr;
      return Next::Go;
    }
    case 11:
    case 12:
      QJ_TRY(c_.read_string());
      QJ_TRY(frame_interval(c_));
      QJ_TRY(frame_interval(c_));
      reset();
      cell_ = nullptr;
      return Next::Go;
    case 13:
    case 14:
      QJ_TRY(cell(id, offset));
      return Next::Go;
    case 15:
      modal_.xy_relative = false;
      return Next::Go;
    case 16:
      modal_.xy_relative = true;
      return Next::Go;
    case 17:
    case 18:
      QJ_TRY(placement(id, offset));
      return Next::Go;
    case 19:
      QJ_TRY(text(offset));
      return Next::Go;
    case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27:
      QJ_TRY(geometry(id, offset));
      return Next::Go;
    case 28:
      QJ_TRY(property());
      return Next::Go;
    case 30: case 31: case 32: case 33:
      return stop(Sev::Warning, "oasis_semantic_extension_unsupported",
                  "OASIS extension record " + std::to_string(id) + " is outside the bounded semantic subset");
    case 34:
      return stop(Sev::Warning, "oasis_semantic_cblock_unsupported",
                  "CBLOCK decompression is outside the bounded semantic subset");
    default:
      return stop(Sev::Error, "oasis_semantic_unknown_record", "unsupported OASIS record id " + std::to_string(id));
  }
}

R<void> Decoder::resolve() {
  using Sev = OasisSemanticDiagnosticSeverityV1;
  std::vector<OasisSemanticDiagnosticV1> cells, texts;
  auto lookup_cell = [&](OasisCellReferenceV1& ref, U offset) -> R<void> {
    if (!ref.reference_number || ref.name) return {};
    auto it = cell_names_.find(*ref.reference_number);
    if (it == cell_names_.end())
      return push_diagnostic(cells, Sev::Warning, "oasis_semantic_unresolved_cell_reference",
                             "CELL reference number " + std::to_string(*ref.reference_number) +
                                 " has no decoded CELLNAME",
                             offset);
    QJ_TRY(charge(it->second.size(), offset));
    ref.name = it->second;
    return {};
  };
  for (auto& cell : model_.cells) {
    QJ_TRY(lookup_cell(cell.reference, cell.byte_offset));
    for (auto& p : cell.placements) QJ_TRY(lookup_cell(p.cell_reference, p.byte_offset));
  }
  if (!cells.empty()) {
    model_.complete = false;
    for (auto& d : cells) model_.diagnostics.push_back(std::move(d));
  }
  for (auto& cell : model_.cells) {
    for (auto& t : cell.texts) {
      auto& ref = t.text_string;
      if (!ref.reference_number || ref.text) continue;
      auto it = text_strings_.find(*ref.reference_number);
      if (it == text_strings_.end()) {
        QJ_TRY(push_diagnostic(texts, Sev::Warning, "oasis_semantic_unresolved_text_string_reference",
                               "TEXT reference number " + std::to_string(*ref.reference_number) +
                                   " has no decoded TEXTSTRING",
                               t.byte_offset));
        continue;
      }
      QJ_TRY(charge(it->second.size(), t.byte_offset));
      ref.text = it->second;
    }
  }
  if (!texts.empty()) {
    model_.complete = false;
    for (auto& d : texts) model_.diagnostics.push_back(std::move(d));
  }
  return {};
}

std::expected<OasisSemanticModelV1, DecodeFailure> Decoder::run() {
  auto failure = [](const SemanticDecodeError& e) { return std::unexpected(DecodeFailure{e.message, e.byte_offset}); };
  if (auto v = charge(kModelSchema.size(), c_.pos()); !v) return failure(v.error());
  model_.schema = std::string(kModelSchema);
  model_.text_count = 0;
  model_.cells.reserve(16);
  while (c_.pos() < end_) {
    if (model_.records_decoded >= kMaxRecords) {
      auto d = push_diagnostic(model_.diagnostics, OasisSemanticDiagnosticSeverityV1::Warning,
                               "oasis_semantic_record_limit", "bounded semantic record limit 250000 reached", c_.pos());
      if (!d) return failure(d.error());
      model_.complete = false;
      break;
    }
    // Cells live in a vector that may grow: the current cell is re-pointed
    // after each record.
    auto r = record();
    if (!model_.cells.empty() && cell_ != nullptr) cell_ = &model_.cells.back();
    if (!r) {
      if (r.error().fatal) return failure(r.error());
      const bool b = r.error().bound_reached;
      auto d = push_diagnostic(model_.diagnostics,
                               b ? OasisSemanticDiagnosticSeverityV1::Warning : OasisSemanticDiagnosticSeverityV1::Error,
                               b ? "oasis_semantic_bound_reached" : "oasis_semantic_decode_error", r.error().message,
                               r.error().byte_offset);
      if (!d) return failure(d.error());
      model_.complete = false;
      break;
    }
    if (*r == Next::Stop) break;
  }
  if (auto v = resolve(); !v) return failure(v.error());
  return std::move(model_);
}

#undef QJ_TRY
#undef QJ_LET

}  // namespace

std::expected<OasisSemanticModelV1, DecodeFailure> decode_oasis_semantics(std::string_view bytes, U body_start,
                                                                          U body_end, const NameTable& cell_names,
                                                                          const NameTable& text_strings, U& retained) {
  U end = std::min<U>(body_end, bytes.size());
  U start = std::min(body_start, end);
  static constexpr std::string_view kMagic("%SEMI-OASIS\r\n", 13);
  if (end - start >= kMagic.size() && bytes.substr(start, kMagic.size()) == kMagic) start += kMagic.size();
  Decoder d(bytes, start, end, cell_names, text_strings, retained);
  return d.run();
}

}  // namespace qj_io::oasis_semantics
