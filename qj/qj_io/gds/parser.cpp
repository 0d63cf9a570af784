#include "qj/qj_io/gds/parser.hpp"

#include <cmath>
#include <new>

#include "base/json/number.hpp"
#include "base/num/checked.hpp"

namespace qj_io::gds {
namespace {

using quor_base::num::add;
using quor_base::num::mul;

// Record types the grammar knows.
enum Rt : std::uint8_t {
  kHeader = 0x00,
  kBgnlib = 0x01,
  kLibname = 0x02,
  kUnits = 0x03,
  kEndlib = 0x04,
  kBgnstr = 0x05,
  kStrname = 0x06,
  kEndstr = 0x07,
  kBoundary = 0x08,
  kPath = 0x09,
  kSref = 0x0a,
  kAref = 0x0b,
  kLayer = 0x0d,
  kDatatype = 0x0e,
  kWidth = 0x0f,
  kXy = 0x10,
  kEndel = 0x11,
  kSname = 0x12,
  kColrow = 0x13,
  kStrans = 0x1a,
  kMag = 0x1b,
  kAngle = 0x1c,
};

enum class Payload : std::uint8_t { Exact, NonEmpty, Xy };

struct RecordRule {
  bool supported = false;
  std::string_view name;
  std::uint8_t data_type = 0;
  Payload payload = Payload::Exact;
  std::uint16_t length = 0;
};

constexpr std::array<RecordRule, 256> make_rules() {
  std::array<RecordRule, 256> r{};
  auto set = [&](std::uint8_t t, std::string_view n, std::uint8_t dt, Payload p, std::uint16_t len) {
    r[t] = RecordRule{true, n, dt, p, len};
  };
  set(kHeader, "HEADER", 2, Payload::Exact, 2);
  set(kBgnlib, "BGNLIB", 2, Payload::Exact, 24);
  set(kLibname, "LIBNAME", 6, Payload::NonEmpty, 0);
  set(kUnits, "UNITS", 5, Payload::Exact, 16);
  set(kEndlib, "ENDLIB", 0, Payload::Exact, 0);
  set(kBgnstr, "BGNSTR", 2, Payload::Exact, 24);
  set(kStrname, "STRNAME", 6, Payload::NonEmpty, 0);
  set(kEndstr, "ENDSTR", 0, Payload::Exact, 0);
  set(kBoundary, "BOUNDARY", 0, Payload::Exact, 0);
  set(kPath, "PATH", 0, Payload::Exact, 0);
  set(kSref, "SREF", 0, Payload::Exact, 0);
  set(kAref, "AREF", 0, Payload::Exact, 0);
  set(kLayer, "LAYER", 2, Payload::Exact, 2);
  set(kDatatype, "DATATYPE", 2, Payload::Exact, 2);
  set(kWidth, "WIDTH", 3, Payload::Exact, 4);
  set(kXy, "XY", 3, Payload::Xy, 0);
  set(kEndel, "ENDEL", 0, Payload::Exact, 0);
  set(kSname, "SNAME", 6, Payload::NonEmpty, 0);
  set(kColrow, "COLROW", 2, Payload::Exact, 4);
  set(kStrans, "STRANS", 1, Payload::Exact, 2);
  set(kMag, "MAG", 5, Payload::Exact, 8);
  set(kAngle, "ANGLE", 5, Payload::Exact, 8);
  return r;
}
constexpr auto kRules = make_rules();

// What each of the 25 states expects, used in out-of-order messages.
constexpr std::array<std::string_view, 25> kExpect{
    "HEADER",
    "BGNLIB",
    "LIBNAME",
    "UNITS",
    "BGNSTR or ENDLIB",
    "STRNAME",
    "BOUNDARY, PATH, SREF, AREF, or ENDSTR",
    "LAYER",
    "DATATYPE",
    "WIDTH or XY",
    "XY",
    "ENDEL",
    "SNAME",
    "STRANS or XY with one point",
    "MAG, ANGLE, or XY with one point",
    "ANGLE or XY with one point",
    "XY with one point",
    "ENDEL",
    "SNAME",
    "STRANS or COLROW",
    "MAG, ANGLE, or COLROW",
    "ANGLE or COLROW",
    "COLROW",
    "XY with three points",
    "ENDEL",
};

std::int16_t be_i16(const std::uint8_t* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }
std::int32_t be_i32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

std::string capped(std::string_view prefix, std::uint64_t cap) {
  std::string m(prefix);
  quor_json::append_u64(m, cap);
  return m;
}

class Run {
 public:
  explicit Run(std::string_view input)
      : in_(reinterpret_cast<const std::uint8_t*>(input.data())), len_(input.size()) {}

  GdsResult<GdsParsedModel> parse();

 private:
  using Step = GdsResult<void>;

  Step fail(std::string_view detail) const { return std::unexpected(gds_err(offset_, detail)); }

  // Increase `counter` by `by`, then compare with the cap (inclusive).
  Step bump(std::uint64_t& counter, std::uint64_t by, std::uint64_t cap, std::string_view overflow,
            std::string_view exceeded) {
    auto n = add(counter, by);
    if (!n) return fail(overflow);
    counter = *n;
    if (counter > cap) return fail(capped(exceeded, cap));
    return {};
  }
  Step check_sum(std::initializer_list<std::uint64_t> terms, std::uint64_t cap, std::string_view overflow,
                 std::string_view exceeded) {
    std::uint64_t total = 0;
    for (auto t : terms) {
      auto n = add(total, t);
      if (!n) return fail(overflow);
      total = *n;
    }
    if (total > cap) return fail(capped(exceeded, cap));
    return {};
  }
  std::uint64_t three_arefs() const { return arefs_ * 3; }  // arefs_ <= 50000
  std::string_view body_words() const {
    return arefs_ == 0 ? "GDS geometry elements plus SREFs exceed " : "GDS geometry elements plus references exceed ";
  }
  std::string_view point_words() const {
    return arefs_ == 0 ? "GDS geometry points plus SREF anchors exceed "
                       : "GDS geometry points plus reference anchors exceed ";
  }

  Step handle(std::uint8_t type, const std::uint8_t* p, std::uint64_t n);
  Step out_of_order(std::uint8_t type) const {
    std::string m(kRules[type].name);
    m += " appeared out of order; expected ";
    m += kExpect[state_];
    return fail(m);
  }
  Step name(const std::uint8_t* p, std::uint64_t n, std::string_view label, std::uint64_t max, std::string& out);
  Step start_element(GdsElementKind kind);
  Step start_reference(bool is_array);
  Step accept_raw_strans(const std::uint8_t* p);
  Step accept_raw_real8(const std::uint8_t* p, std::uint64_t& count, std::string_view overflow,
                        std::string_view exceeded, std::optional<GdsRawReal8RecordV1>& slot);
  Step finish_library();

  const std::uint8_t* in_;
  std::uint64_t len_;
  std::uint64_t offset_ = 0;  // header of the record being handled
  std::uint64_t cursor_ = 0;
  std::size_t state_ = 0;
  bool finished_ = false;

  GdsParsedModel model_;
  GdsStructure structure_;
  GdsElement element_;
  PendingGdsReference reference_;
  std::vector<PendingGdsReference> pending_;

  std::uint64_t structures_ = 0, elements_ = 0, points_ = 0, retained_ = 0;
  std::uint64_t srefs_ = 0, arefs_ = 0, array_instances_ = 0;
};

Run::Step Run::name(const std::uint8_t* p, std::uint64_t n, std::string_view label, std::uint64_t max, std::string& out) {
  if (n > 0 && p[n - 1] == 0) --n;
  std::string l(label);
  if (n == 0) return fail(l + " must not be empty");
  if (n > max) return fail(capped(l + " exceeds ", max) + " bytes");
  for (std::uint64_t i = 0; i < n; ++i) {
    if (p[i] == 0) return fail(l + " contains an embedded NUL");
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    if (p[i] > 0x7F) return fail(l + " must contain valid ASCII");
  }
  if (auto r = bump(retained_, n, kMaxRetainedNameBytes, "GDS retained name byte count overflow",
                    "GDS retained name bytes exceed ");
      !r)
    return r;
  out.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
  return {};
}

Run::Step Run::start_element(GdsElementKind kind) {
  if (auto r = bump(elements_, 1, kMaxElements, "GDS element count overflow", "GDS element count exceeds "); !r)
    return r;
  if (auto r = check_sum({elements_, srefs_, arefs_}, kMaxElements, "GDS body item count overflow", body_words()); !r)
    return r;
  element_ = GdsElement{};
  element_.kind = kind;
  return {};
}

Run::Step Run::start_reference(bool is_array) {
  if (is_array) {
    auto n = add<std::uint64_t>(arefs_, 1);
    if (!n) return fail("GDS AREF count overflow");
    arefs_ = *n;
  } else {
    if (auto r = bump(srefs_, 1, kMaxReferences, "GDS SREF count overflow", "GDS SREF count exceeds "); !r) return r;
  }
  if (auto r = check_sum({srefs_, arefs_}, kMaxReferences, "GDS reference count overflow", "GDS reference count exceeds ");
      !r)
    return r;
  if (auto r = check_sum({structures_, srefs_, arefs_}, kMaxGraphWork, "GDS reference graph work overflow",
                         "GDS reference graph work exceeds ");
      !r)
    return r;
  if (auto r = check_sum({elements_, srefs_, arefs_}, kMaxElements, "GDS body item count overflow", body_words()); !r)
    return r;
  if (auto r = check_sum({points_, srefs_, three_arefs()}, kMaxPoints, "GDS combined point count overflow",
                         point_words());
      !r)
    return r;
  reference_ = PendingGdsReference{};
  reference_.is_array = is_array;
  reference_.record_byte_offset = offset_;
  return {};
}

Run::Step Run::accept_raw_strans(const std::uint8_t* p) {
  if (auto r = bump(model_.strans_record_count, 1, kMaxTransformRecords, "GDS STRANS record count overflow",
                    "GDS STRANS record count exceeds ");
      !r)
    return r;
  reference_.strans = GdsRawStransRecordV1{offset_, {p[0], p[1]}};
  if (p[0] != 0 || p[1] != 0) model_.non_identity_transform = true;
  return {};
}

Run::Step Run::accept_raw_real8(const std::uint8_t* p, std::uint64_t& count, std::string_view overflow,
                           std::string_view exceeded, std::optional<GdsRawReal8RecordV1>& slot) {
  if (auto r = bump(count, 1, kMaxTransformRecords, overflow, exceeded); !r) return r;
  GdsRawReal8RecordV1 rec;
  rec.record_byte_offset = offset_;
  for (int i = 0; i < 8; ++i) rec.raw_payload_be[static_cast<std::size_t>(i)] = p[i];
  slot = rec;
  model_.non_identity_transform = true;
  return {};
}

Run::Step Run::finish_library() {
  if (model_.library.structures.empty()) return fail("ENDLIB requires at least one completed structure");
  if (cursor_ != len_) return std::unexpected(gds_err(cursor_, "trailing bytes after ENDLIB"));
  auto summary = model_.library.preflight();
  if (!summary) return fail("bounded GDS model validation failed: " + summary.error().display());
  finished_ = true;
  return {};
}

Run::Step Run::handle(std::uint8_t type, const std::uint8_t* p, std::uint64_t n) {
  switch (state_) {
    case 0:
      if (type != kHeader) break;
      if (std::int16_t v = be_i16(p); v != 600) {
        std::string m = "HEADER version ";
        quor_json::append_i64(m, v);
        m += " is unsupported; expected 600";
        return fail(m);
      }
      state_ = 1;
      return {};
    case 1:
      if (type != kBgnlib) break;
      state_ = 2;
      return {};
    case 2: {
      if (type != kLibname) break;
      if (auto r = name(p, n, "LIBNAME", kMaxLibraryNameBytes, model_.library.name); !r) return r;
      state_ = 3;
      return {};
    }
    case 3: {
      if (type != kUnits) break;
      double user = gds_real8_to_f64(p);
      double metres = gds_real8_to_f64(p + 8);
      auto ok = [](double v) { return std::isfinite(v) && v > 0.0; };
      if (!ok(user) || !ok(metres)) return fail("UNITS values must be finite, positive, and nonzero");
      model_.library.database_unit_in_user_units = user;
      model_.library.database_unit_in_metres = metres;
      state_ = 4;
      return {};
    }
    case 4:
      if (type == kEndlib) return finish_library();
      if (type != kBgnstr) break;
      if (auto r = bump(structures_, 1, kMaxStructures, "GDS structure count overflow", "GDS structure count exceeds ");
          !r)
        return r;
      if (auto r = check_sum({structures_, srefs_, arefs_}, kMaxGraphWork, "GDS reference graph work overflow",
                             "GDS reference graph work exceeds ");
          !r)
        return r;
      structure_ = GdsStructure{};
      pending_.clear();
      state_ = 5;
      return {};
    case 5:
      if (type != kStrname) break;
      if (auto r = name(p, n, "STRNAME", kMaxStructureNameBytes, structure_.name); !r) return r;
      state_ = 6;
      return {};
    case 6:
      switch (type) {
        case kEndstr:
          try {
            model_.library.structures.push_back(std::move(structure_));
          } catch (const std::bad_alloc&) {
            return fail("GDS structure allocation failed");
          }
          try {
            model_.pending.push_back(std::move(pending_));
          } catch (const std::bad_alloc&) {
            return fail("GDS hierarchy structure allocation failed");
          }
          pending_ = {};
          state_ = 4;
          return {};
        case kBoundary:
        case kPath: {
          if (auto r = start_element(type == kBoundary ? GdsElementKind::Boundary : GdsElementKind::Path); !r) return r;
          state_ = 7;
          return {};
        }
        case kSref:
          if (auto r = start_reference(false); !r) return r;
          state_ = 12;
          return {};
        case kAref:
          if (auto r = start_reference(true); !r) return r;
          state_ = 18;
          return {};
        default:
          break;
      }
      break;
    case 7:
      if (type != kLayer) break;
      element_.layer = be_i16(p);
      state_ = 8;
      return {};
    case 8:
      if (type != kDatatype) break;
      element_.datatype = be_i16(p);
      state_ = 9;
      return {};
    case 9:
    case 10:
      if (type == kWidth && state_ == 9) {
        std::int32_t w = be_i32(p);
        if (w <= 0) return fail("WIDTH must be positive");
        element_.width = w;
        state_ = 10;
        return {};
      }
      if (type != kXy) break;
      {
        std::uint64_t count = n / 8;
        if (auto r = bump(points_, count, kMaxPoints, "GDS XY point count overflow", "GDS cumulative XY points exceed ");
            !r)
          return r;
        if (auto r = check_sum({points_, srefs_, three_arefs()}, kMaxPoints, "GDS combined point count overflow",
                               point_words());
            !r)
          return r;
        try {
          element_.points.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
          return fail("GDS XY point allocation failed");
        }
        for (std::uint64_t i = 0; i < count; ++i) {
          element_.points[i] = GdsPoint{be_i32(p + 8 * i), be_i32(p + 8 * i + 4)};
        }
      }
      state_ = 11;
      return {};
    case 11:
      if (type != kEndel) break;
      if (auto v = element_.validate(); !v) return fail("bounded GDS element validation failed: " + v.error().display());
      try {
        structure_.elements.push_back(std::move(element_));
      } catch (const std::bad_alloc&) {
        return fail("GDS element allocation failed");
      }
      element_ = GdsElement{};
      state_ = 6;
      return {};
    case 12:
    case 18:
      if (type != kSname) break;
      if (auto r = name(p, n, "SNAME", kMaxStructureNameBytes, reference_.target_name); !r) return r;
      state_ = state_ + 1;
      return {};
    case 13:
    case 19:
      if (type == kStrans) {
        if (auto r = accept_raw_strans(p); !r) return r;
        state_ = state_ + 1;
        return {};
      }
      break;
    case 14:
    case 20:
      if (type == kMag) {
        if (auto r = accept_raw_real8(p, model_.mag_record_count, "GDS MAG record count overflow",
                                      "GDS MAG record count exceeds ", reference_.mag);
            !r)
          return r;
        state_ = state_ + 1;
        return {};
      }
      [[fallthrough]];
    case 15:
    case 21:
      if (type == kAngle && state_ != 13 && state_ != 19) {
        if (auto r = accept_raw_real8(p, model_.angle_record_count, "GDS ANGLE record count overflow",
                                      "GDS ANGLE record count exceeds ", reference_.angle);
            !r)
          return r;
        state_ = state_ < 18 ? 16 : 22;
        return {};
      }
      break;
    default:
      break;
  }
  // The remaining transitions: XY of an SREF, COLROW and XY of an AREF, and
  // ENDEL of a reference.
  if (state_ >= 13 && state_ <= 16 && type == kXy) {
    reference_.point = GdsPoint{be_i32(p), be_i32(p + 4)};
    state_ = 17;
    return {};
  }
  if (state_ >= 19 && state_ <= 22 && type == kColrow) {
    std::int16_t columns = be_i16(p);
    std::int16_t rows = be_i16(p + 2);
    if (columns < 1 || rows < 1) return fail("COLROW columns and rows must each be within 1..=32767");
    auto cells = mul<std::uint64_t>(static_cast<std::uint64_t>(columns), static_cast<std::uint64_t>(rows));
    if (auto r = bump(array_instances_, *cells, kMaxArrayInstances, "GDS declared array instance count overflow",
                      "GDS declared array instances exceed ");
        !r)
      return r;
    reference_.columns = columns;
    reference_.rows = rows;
    state_ = 23;
    return {};
  }
  if (state_ == 23 && type == kXy) {
    for (int i = 0; i < 3; ++i) reference_.anchors[static_cast<std::size_t>(i)] = GdsPoint{be_i32(p + 8 * i), be_i32(p + 8 * i + 4)};
    state_ = 24;
    return {};
  }
  if ((state_ == 17 || state_ == 24) && type == kEndel) {
    try {
      pending_.push_back(std::move(reference_));
    } catch (const std::bad_alloc&) {
      return fail("GDS reference allocation failed");
    }
    reference_ = PendingGdsReference{};
    state_ = 6;
    return {};
  }
  return out_of_order(type);
}

GdsResult<GdsParsedModel> Run::parse() {
  while (cursor_ < len_) {
    offset_ = cursor_;
    if (len_ - cursor_ < 4) return std::unexpected(gds_err(cursor_, "truncated GDS record header"));
    const std::uint8_t* h = in_ + cursor_;
    std::uint64_t length = (std::uint64_t{h[0]} << 8) | h[1];
    if (length < 4 || length % 2 != 0)
      return std::unexpected(gds_err(cursor_, "GDS record length must be even and at least four"));
    if (length > len_ - cursor_) return std::unexpected(gds_err(cursor_, "GDS record length exceeds remaining input"));
    if (auto r = bump(model_.record_count, 1, kMaxRecords, "GDS record count overflow", "GDS record count exceeds ");
        !r)
      return std::unexpected(r.error());
    std::uint8_t type = h[2];
    std::uint8_t data_type = h[3];
    const std::uint8_t* payload = h + 4;
    std::uint64_t n = length - 4;
    cursor_ += length;

    const RecordRule& rule = kRules[type];
    if (!rule.supported || (type == kAref && state_ != 6)) {
      static constexpr char kHex[] = "0123456789abcdef";
      std::string m = "unsupported record type 0x";
      m += kHex[type >> 4];
      m += kHex[type & 0xF];
      return std::unexpected(gds_err(offset_, m));
    }
    if (data_type != rule.data_type) {
      std::string m(rule.name);
      m += " data type ";
      quor_json::append_u64(m, data_type);
      m += " is invalid; expected ";
      quor_json::append_u64(m, rule.data_type);
      return std::unexpected(gds_err(offset_, m));
    }
    bool length_ok = true;
    switch (rule.payload) {
      case Payload::Exact:
        length_ok = n == rule.length;
        break;
      case Payload::NonEmpty:
        length_ok = n >= 1;
        break;
      case Payload::Xy:
        if (state_ >= 13 && state_ <= 16) {
          length_ok = n == 8;
        } else if (state_ == 23) {
          length_ok = n == 24;
        } else {
          length_ok = n % 8 == 0 && n / 8 >= 2 && n / 8 <= kMaxElementPoints;
        }
        break;
    }
    if (!length_ok) return std::unexpected(gds_err(offset_, std::string(rule.name) + " payload length is invalid"));
    if (auto r = handle(type, payload, n); !r) return std::unexpected(r.error());
    if (finished_) return std::move(model_);
  }
  std::string m = "GDS stream ended; expected ";
  m += kExpect[state_];
  return std::unexpected(gds_err(len_, m));
}

}  // namespace

QjError gds_err(std::uint64_t offset, std::string_view detail) {
  std::string m = "GDS byte ";
  quor_json::append_u64(m, offset);
  m += ": ";
  m += detail;
  return gds_invalid(std::move(m));
}

GdsResult<GdsParser> GdsParser::create(std::string_view input) {
  if (input.size() > kMaxInputBytes) return std::unexpected(gds_err(0, capped("input exceeds ", kMaxInputBytes) + " bytes"));
  return GdsParser(input);
}

GdsResult<GdsParsedModel> GdsParser::parse() && { return Run(input_).parse(); }

}  // namespace qj_io::gds
