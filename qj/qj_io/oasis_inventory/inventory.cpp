// The inventory walk and its own cursor. This cursor frames fields with the
// inventory's limits and messages; the semantic decoder keeps a cursor of
// its own with other rules, and the two deliberately share nothing.
#include "qj/qj_io/oasis_inventory/inventory.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "base/json/number.hpp"

namespace qj_io::oasis_inventory {
namespace {

using U = std::uint64_t;
template <class T>
using R = std::expected<T, OasisInventoryError>;

OasisInventoryError fail(std::string message, U offset) { return {std::move(message), offset}; }

constexpr std::string_view kMagic("%SEMI-OASIS\r\n", 13);
constexpr U kEndBytes = 256;

class Cursor {
 public:
  Cursor(std::string_view data, U pos, U region_end) : data_(data), pos_(pos), end_(region_end) {}
  U pos() const { return pos_; }

  R<std::uint8_t> read_byte() {
    if (pos_ >= data_.size() || pos_ >= end_) return std::unexpected(fail("unexpected end of OASIS record", pos_));
    return static_cast<std::uint8_t>(data_[pos_++]);
  }
  R<std::uint8_t> peek_byte() const {
    if (pos_ >= data_.size() || pos_ >= end_) return std::unexpected(fail("unexpected end of OASIS record", pos_));
    return static_cast<std::uint8_t>(data_[pos_]);
  }

  R<U> read_uint() {
    const U start = pos_;
    U value = 0;
    for (int i = 0; i < 10; ++i) {
      auto b = read_byte();
      if (!b) return std::unexpected(std::move(b.error()));
      if (i == 9) {
        if (*b & 0x7E) return std::unexpected(fail("OASIS varint overflows u64", start));
        if (*b & 0x80) return std::unexpected(fail("OASIS varint exceeds 10 bytes", start));
        return value | (static_cast<U>(*b & 1) << 63);
      }
      value |= static_cast<U>(*b & 0x7F) << (7 * i);
      if (!(*b & 0x80)) return value;
    }
    return value;
  }

  // The END padding's length. Writers pad END with a long varint whose groups
  // beyond the tenth are all zero; that is accepted here and nowhere else.
  R<U> read_padding_length() {
    const U start = pos_;
    U value = 0;
    for (U i = 0;; ++i) {
      auto b = read_byte();
      if (!b) return std::unexpected(std::move(b.error()));
      if (i < 9) {
        value |= static_cast<U>(*b & 0x7F) << (7 * i);
      } else if (i == 9) {
        if (*b & 0x7E) return std::unexpected(fail("OASIS varint overflows u64", start));
        value |= static_cast<U>(*b & 1) << 63;
      } else if (*b & 0x7F) {
        return std::unexpected(fail("OASIS varint exceeds 10 bytes", start));
      }
      if (!(*b & 0x80)) return value;
    }
  }

  R<std::string_view> read_byte_string(U limit, bool padding = false) {
    const U at = pos_;
    auto len = padding ? read_padding_length() : read_uint();
    if (!len) return std::unexpected(std::move(len.error()));
    if (*len > limit) return std::unexpected(fail("OASIS string exceeds " + std::to_string(limit) + " bytes", at));
    const U b = pos_;
    U end = 0;
    if (__builtin_add_overflow(b, *len, &end)) return std::unexpected(fail("OASIS string range overflow", b));
    if (end > end_) return std::unexpected(fail("OASIS string extends beyond the current record region", b));
    pos_ = end;
    last_string_at_ = at;
    return data_.substr(b, *len);
  }

  R<std::string> read_ascii_string(U limit) {
    auto s = read_byte_string(limit);
    if (!s) return std::unexpected(std::move(s.error()));
    for (unsigned char c : *s) {
      if (c < 0x20 || c > 0x7E)
        return std::unexpected(fail("OASIS ASCII string contains a non-printable byte", last_string_at_));
    }
    return std::string(*s);
  }

  R<std::string> read_name_string() {
    auto s = read_byte_string(65536);
    if (!s) return std::unexpected(std::move(s.error()));
    bool ok = !s->empty();
    for (unsigned char c : *s) ok = ok && c >= 0x21 && c <= 0x7E;
    if (!ok)
      return std::unexpected(
          fail("OASIS name string must be non-empty printable ASCII without spaces", last_string_at_));
    return std::string(*s);
  }

  R<std::string_view> read_fixed(U n) {
    const U q = pos_;
    U end = 0;
    if (__builtin_add_overflow(q, n, &end)) return std::unexpected(fail("OASIS byte range overflow", q));
    if (end > end_) return std::unexpected(fail("OASIS byte range extends beyond the current record region", q));
    pos_ = end;
    return data_.substr(q, n);
  }
  R<void> skip(U n = 4) {
    auto v = read_fixed(n);
    if (!v) return std::unexpected(std::move(v.error()));
    return {};
  }

  R<void> skip_real_payload(U type) {
    const U q = pos_;
    if (type <= 3) return skip_uints(1);
    if (type == 4 || type == 5) {
      if (auto v = read_uint(); !v) return std::unexpected(std::move(v.error()));
      auto d = read_uint();
      if (!d) return std::unexpected(std::move(d.error()));
      if (*d == 0) return std::unexpected(fail("OASIS real denominator is zero", q));
      return {};
    }
    if (type == 6) return skip(4);
    if (type == 7) return skip(8);
    return std::unexpected(fail("unsupported OASIS real type " + std::to_string(type), q));
  }
  R<void> skip_real() {
    auto t = read_byte();
    if (!t) return std::unexpected(std::move(t.error()));
    return skip_real_payload(*t);
  }
  R<void> skip_uints(U n) {
    for (U i = 0; i < n; ++i) {
      if (auto v = read_uint(); !v) return std::unexpected(std::move(v.error()));
    }
    return {};
  }

 private:
  std::string_view data_;
  U pos_;
  U end_;
  U last_string_at_ = 0;
};

R<void> read_interval(Cursor& c) {
  const U at = c.pos();
  auto type = c.read_uint();
  if (!type) return std::unexpected(std::move(type.error()));
  if (*type == 0) return {};
  if (*type <= 3) return c.skip_uints(1);
  if (*type == 4) return c.skip_uints(2);
  return std::unexpected(fail("unsupported OASIS interval type " + std::to_string(*type), at));
}

R<U> read_offset_table(Cursor& c, U file_length) {
  U nonzero = 0;
  for (int i = 0; i < 6; ++i) {
    const U flag_at = c.pos();
    auto flag = c.read_uint();
    if (!flag) return std::unexpected(std::move(flag.error()));
    if (*flag > 1) return std::unexpected(fail("OASIS table strict flag must be 0 or 1", flag_at));
    const U offset_at = c.pos();
    auto offset = c.read_uint();
    if (!offset) return std::unexpected(std::move(offset.error()));
    if (*offset != 0) {
      if (*offset >= file_length) return std::unexpected(fail("OASIS table offset is outside the file", offset_at));
      ++nonzero;
    }
  }
  return nonzero;
}

R<void> skip_gdelta(Cursor& c) {
  auto first = c.peek_byte();
  if (!first) return std::unexpected(std::move(first.error()));
  if (auto v = c.read_uint(); !v) return std::unexpected(std::move(v.error()));
  if (*first & 1) return c.skip_uints(1);
  return {};
}

// Done (nothing), a stop diagnostic, or a failure.
using Skip = R<std::optional<OasisInventoryDiagnostic>>;

Skip skip_point_list(Cursor& c, U record_id) {
  const U t = c.pos();
  auto type = c.read_byte();
  if (!type) return std::unexpected(std::move(type.error()));
  auto count = c.read_uint();
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count > 1000000) return std::unexpected(fail("OASIS point-list delta count exceeds 1000000", t + 1));
  if (*type <= 3) {
    if (auto v = c.skip_uints(*count); !v) return std::unexpected(std::move(v.error()));
    return std::optional<OasisInventoryDiagnostic>{};
  }
  if (*type <= 5) {
    for (U i = 0; i < *count; ++i) {
      if (auto v = skip_gdelta(c); !v) return std::unexpected(std::move(v.error()));
    }
    return std::optional<OasisInventoryDiagnostic>{};
  }
  return std::optional<OasisInventoryDiagnostic>(OasisInventoryDiagnostic{
      "oasis_inventory_stopped_at_unsupported_point_list",
      "Inventory stopped while framing OASIS record " + std::to_string(record_id) + ": point-list type " +
          std::to_string(*type) + " is unsupported.",
      t});
}

Skip skip_repetition_if(Cursor& c, std::uint8_t info, std::uint8_t mask, U record_id) {
  using D = std::optional<OasisInventoryDiagnostic>;
  if ((info & mask) == 0) return D{};
  const U t = c.pos();
  auto type = c.read_byte();
  if (!type) return std::unexpected(std::move(type.error()));
  auto counted = [&](bool grid, bool gdeltas) -> Skip {
    auto d = c.read_uint();
    if (!d) return std::unexpected(std::move(d.error()));
    if (*d == UINT64_MAX) return std::unexpected(fail("OASIS repetition count overflow", t + 1));
    if (*d + 1 > 1000000) return std::unexpected(fail("OASIS repetition delta count exceeds 1000000", t + 1));
    if (grid) {
      if (auto v = c.skip_uints(1); !v) return std::unexpected(std::move(v.error()));
    }
    for (U i = 0; i <= *d; ++i) {
      auto v = gdeltas ? skip_gdelta(c) : c.skip_uints(1);
      if (!v) return std::unexpected(std::move(v.error()));
    }
    return D{};
  };
  auto plain = [&](U uints, U gdeltas) -> Skip {
    if (auto v = c.skip_uints(uints); !v) return std::unexpected(std::move(v.error()));
    for (U i = 0; i < gdeltas; ++i) {
      if (auto v = skip_gdelta(c); !v) return std::unexpected(std::move(v.error()));
    }
    return D{};
  };
  switch (*type) {
    case 0:
      return D{};
    case 1:
      return plain(4, 0);
    case 2:
    case 3:
      return plain(2, 0);
    case 4:
    case 6:
      return counted(false, false);
    case 5:
    case 7:
      return counted(true, false);
    case 8:
      return plain(2, 2);
    case 9:
      return plain(1, 1);
    case 10:
      return counted(false, true);
    case 11:
      return counted(true, true);
    default:
      return D(OasisInventoryDiagnostic{"oasis_inventory_stopped_at_unsupported_repetition",
                                        "Inventory stopped while framing OASIS record " + std::to_string(record_id) +
                                            ": repetition type " + std::to_string(*type) + " is unsupported.",
                                        t});
  }
}

enum class Count : std::uint8_t {
  Body, FramedBody, Pad, CellName, TextString, PropertyName, PropertyString, LayerName, CellDefinition, XyAbsolute, XyRelative, Placement, PlacementTransform, Text, Geometry, Rectangle, Polygon, Path, Trapezoid, Ctrapezoid, Circle, Property, RepeatedProperty, PropertyValue, Cblock, Extension,
};
constexpr std::size_t kCountKinds = 26;
constexpr std::string_view kCountNames[kCountKinds] = {
    "body_record_count",
    "framed_body_record_count",
    "pad_record_count",
    "cell_name_count",
    "text_string_count",
    "property_name_count",
    "property_string_count",
    "layer_name_count",
    "cell_definition_count",
    "xy_absolute_record_count",
    "xy_relative_record_count",
    "placement_record_count",
    "placement_transform_record_count",
    "text_record_count",
    "geometry_record_count",
    "rectangle_record_count",
    "polygon_record_count",
    "path_record_count",
    "trapezoid_record_count",
    "ctrapezoid_record_count",
    "circle_record_count",
    "property_record_count",
    "repeated_property_record_count",
    "property_value_count",
    "cblock_count",
    "extension_record_count",
};

enum class Numbering : std::uint8_t { None, Implicit, Explicit };

struct BodyInventory {
  std::optional<U> first_element_offset;
  std::vector<OasisInventoryDiagnostic> diagnostics;
  // Counts by kind; a kind is reported only once it was met.
  std::array<U, kCountKinds> values{};
  std::array<bool, kCountKinds> present{};
  oasis_semantics::NameTable cell_names;
  oasis_semantics::NameTable text_strings;
  U next_cell_name = 0;
  U next_text_string = 0;
  U xy_absolute = 0;
  U xy_relative = 0;
  bool framing_complete = true;
  bool coverage_complete = true;
  Numbering cell_numbering = Numbering::None;
  Numbering text_numbering = Numbering::None;

  R<void> increment(Count kind, U cap, U offset) {
    const auto i = static_cast<std::size_t>(kind);
    U& c = values[i];
    present[i] = true;
    if (c == UINT64_MAX) return std::unexpected(fail("OASIS count overflow", offset));
    if (c >= cap)
      return std::unexpected(fail("OASIS " + std::string(kCountNames[i]) + " exceeds " + std::to_string(cap), offset));
    ++c;
    return {};
  }
  U& value(Count kind) {
    present[static_cast<std::size_t>(kind)] = true;
    return values[static_cast<std::size_t>(kind)];
  }
  std::optional<U> get(Count kind) const {
    const auto i = static_cast<std::size_t>(kind);
    return present[i] ? std::optional<U>(values[i]) : std::nullopt;
  }
  std::map<std::string, U> counts() const {
    std::map<std::string, U> out;
    for (std::size_t i = 0; i < kCountKinds; ++i) {
      if (present[i]) out.emplace(kCountNames[i], values[i]);
    }
    return out;
  }
};

// The body walk over [start, end).
class Walk {
 public:
  Walk(std::string_view bytes, U start, U end) : c_(bytes, start, end), end_(end) {}
  R<BodyInventory> run();

 private:
  // A stop diagnostic ends the walk at once.
  using Step = R<std::optional<OasisInventoryDiagnostic>>;
  Step record(U id, U r);
  Step element(U id, U r);
  R<void> numbered(U id, U r, bool cell);
  R<void> property(U r);
  Step cblock(U r);

  Cursor c_;
  U end_;
  BodyInventory inv_;
  bool cblock_seen_ = false;
};

#define QJ_TRY(expr)                                                                \
  do {                                                                              \
    if (auto qj_r = (expr); !qj_r) return std::unexpected(std::move(qj_r.error())); \
  } while (0)

R<void> Walk::numbered(U id, U r, bool cell) {
  auto& mode = cell ? inv_.cell_numbering : inv_.text_numbering;
  auto& next = cell ? inv_.next_cell_name : inv_.next_text_string;
  auto& table = cell ? inv_.cell_names : inv_.text_strings;
  const std::string kind = cell ? "CELLNAME" : "TEXTSTRING";
  const bool implicit = id == 3 || id == 5;
  auto text = cell ? c_.read_name_string() : c_.read_ascii_string(1048576);
  if (!text) return std::unexpected(std::move(text.error()));
  U number = 0;
  if (implicit) {
    if (mode == Numbering::Explicit) return std::unexpected(fail("mixed implicit and explicit " + kind + " IDs", r));
    mode = Numbering::Implicit;
    if (next == UINT64_MAX) return std::unexpected(fail(kind + " ID overflow", r));
    number = next++;
  } else {
    if (mode == Numbering::Implicit) return std::unexpected(fail("mixed implicit and explicit " + kind + " IDs", r));
    mode = Numbering::Explicit;
    auto n = c_.read_uint();
    if (!n) return std::unexpected(std::move(n.error()));
    number = *n;
  }
  if (!table.emplace(number, std::move(*text)).second)
    return std::unexpected(fail("duplicate " + kind + " ID " + std::to_string(number), r));
  return inv_.increment(cell ? Count::CellName : Count::TextString, 200000, r);
}

R<void> Walk::property(U r) {
  const U info_at = c_.pos();
  auto info = c_.read_byte();
  if (!info) return std::unexpected(std::move(info.error()));
  const U u = *info >> 4;
  if (*info & 0x04) {
    if (*info & 0x02) {
      QJ_TRY(c_.skip_uints(1));
    } else {
      QJ_TRY(c_.read_name_string());
    }
  }
  U count = 0;
  if (*info & 0x08) {
    if (u != 0) return std::unexpected(fail("reused OASIS PROPERTY values require a zero count", info_at));
  } else if (u < 15) {
    count = u;
  } else {
    auto n = c_.read_uint();
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n > 65536) return std::unexpected(fail("OASIS PROPERTY value count exceeds 65536", info_at));
    count = *n;
  }
  for (U i = 0; i < count; ++i) {
    const U type_at = c_.pos();
    auto type = c_.read_uint();
    if (!type) return std::unexpected(std::move(type.error()));
    if (*type <= 7) {
      QJ_TRY(c_.skip_real_payload(*type));
    } else if (*type == 8 || *type == 9 || (*type >= 13 && *type <= 15)) {
      QJ_TRY(c_.skip_uints(1));
    } else if (*type == 10) {
      QJ_TRY(c_.read_ascii_string(1048576));
    } else if (*type == 11) {
      QJ_TRY(c_.read_byte_string(1048576));
    } else if (*type == 12) {
      QJ_TRY(c_.read_name_string());
    } else {
      return std::unexpected(fail("unsupported OASIS PROPERTY value type " + std::to_string(*type), type_at));
    }
  }
  QJ_TRY(inv_.increment(Count::Property, 200000, r));
  U& values = inv_.value(Count::PropertyValue);
  U next = 0;
  if (__builtin_add_overflow(values, count, &next)) return std::unexpected(fail("OASIS count overflow", r));
  if (next > 1000000) return std::unexpected(fail("OASIS property_value_count exceeds 1000000", r));
  values = next;
  return {};
}

Walk::Step Walk::element(U id, U r) {
  if (!inv_.first_element_offset) inv_.first_element_offset = r;
  if (id == 17 || id == 18) {
    QJ_TRY(inv_.increment(Count::Placement, 1000000, r));
    if (id == 18) QJ_TRY(inv_.increment(Count::PlacementTransform, 1000000, r));
  } else if (id == 19) {
    QJ_TRY(inv_.increment(Count::Text, 1000000, r));
  } else {
    QJ_TRY(inv_.increment(Count::Geometry, 1000000, r));
    static constexpr Count kKinds[] = {Count::Rectangle, Count::Polygon,   Count::Path,       Count::Trapezoid,
                                       Count::Trapezoid, Count::Trapezoid, Count::Ctrapezoid, Count::Circle};
    QJ_TRY(inv_.increment(kKinds[id - 20], 1000000, r));
  }
  auto info_r = c_.read_byte();
  if (!info_r) return std::unexpected(std::move(info_r.error()));
  const std::uint8_t info = *info_r;
  auto bit = [&](int b) { return (info >> b) & 1; };
  auto uint_if = [&](bool present) -> R<void> { return present ? c_.skip_uints(1) : R<void>{}; };
  std::uint8_t mask = 4;
  switch (id) {
    case 17:
    case 18:
      mask = 8;
      if (bit(7)) {
        if (bit(6)) {
          QJ_TRY(c_.skip_uints(1));
        } else {
          QJ_TRY(c_.read_name_string());
        }
      }
      if (id == 18) {
        if (bit(2)) QJ_TRY(c_.skip_real());
        if (bit(1)) QJ_TRY(c_.skip_real());
      }
      QJ_TRY(uint_if(bit(5)));
      QJ_TRY(uint_if(bit(4)));
      break;
    case 19:
      if (bit(6)) {
        if (bit(5)) {
          QJ_TRY(c_.skip_uints(1));
        } else {
          QJ_TRY(c_.read_ascii_string(1048576));
        }
      }
      QJ_TRY(uint_if(bit(0)));
      QJ_TRY(uint_if(bit(1)));
      QJ_TRY(uint_if(bit(4)));
      QJ_TRY(uint_if(bit(3)));
      break;
    default: {
      QJ_TRY(uint_if(bit(0)));
      QJ_TRY(uint_if(bit(1)));
      if (id == 20) {
        QJ_TRY(uint_if(bit(6)));
        QJ_TRY(uint_if(bit(5)));
      } else if (id == 21 || id == 22) {
        if (id == 22) {
          QJ_TRY(uint_if(bit(6)));
          if (bit(7)) {
            auto scheme = c_.read_byte();
            if (!scheme) return std::unexpected(std::move(scheme.error()));
            QJ_TRY(uint_if((*scheme & 0x0C) == 0x0C));
            QJ_TRY(uint_if((*scheme & 0x03) == 0x03));
          }
        }
        if (bit(5)) {
          auto s = skip_point_list(c_, id);
          if (!s) return std::unexpected(std::move(s.error()));
          if (*s) return s;
        }
      } else if (id >= 23 && id <= 25) {
        QJ_TRY(uint_if(bit(6)));
        QJ_TRY(uint_if(bit(5)));
        QJ_TRY(c_.skip_uints(id == 23 ? 2 : 1));
      } else if (id == 26) {
        if (bit(7)) QJ_TRY(c_.read_byte());
        QJ_TRY(uint_if(bit(6)));
        QJ_TRY(uint_if(bit(5)));
      } else {
        QJ_TRY(uint_if(bit(5)));
      }
      QJ_TRY(uint_if(bit(4)));
      QJ_TRY(uint_if(bit(3)));
      break;
    }
  }
  return skip_repetition_if(c_, info, mask, id);
}

Walk::Step Walk::cblock(U r) {
  auto type = c_.read_uint();
  if (!type) return std::unexpected(std::move(type.error()));
  auto uncompressed = c_.read_uint();
  if (!uncompressed) return std::unexpected(std::move(uncompressed.error()));
  auto compressed = c_.read_uint();
  if (!compressed) return std::unexpected(std::move(compressed.error()));
  if (*uncompressed > 67108864 || *compressed > 67108864)
    return std::unexpected(fail("OASIS CBLOCK size exceeds bounded inspector limit", r));
  QJ_TRY(c_.read_fixed(*compressed));
  QJ_TRY(inv_.increment(Count::Cblock, 200000, r));
  inv_.diagnostics.push_back({"oasis_cblock_not_decompressed",
                              "Inventory stopped after framing CBLOCK compression type " + std::to_string(*type) +
                                  "; compressed contents were not decompressed or inventoried.",
                              r});
  inv_.framing_complete = false;
  inv_.coverage_complete = false;
  cblock_seen_ = true;
  return std::optional<OasisInventoryDiagnostic>{};
}

Walk::Step Walk::record(U id, U r) {
  using D = std::optional<OasisInventoryDiagnostic>;
  switch (id) {
    case 0:
      QJ_TRY(inv_.increment(Count::Pad, 1000000, r));
      return D{};
    case 1:
    case 2:
      return std::unexpected(fail("unexpected OASIS record " + std::to_string(id) + " in body", r));
    case 3:
    case 4:
      QJ_TRY(numbered(id, r, true));
      return D{};
    case 5:
    case 6:
      QJ_TRY(numbered(id, r, false));
      return D{};
    case 7:
    case 8:
      QJ_TRY(c_.read_name_string());
      if (id == 8) QJ_TRY(c_.skip_uints(1));
      QJ_TRY(inv_.increment(Count::PropertyName, 200000, r));
      return D{};
    case 9:
    case 10:
      QJ_TRY(c_.read_byte_string(1048576));
      if (id == 10) QJ_TRY(c_.skip_uints(1));
      QJ_TRY(inv_.increment(Count::PropertyString, 200000, r));
      return D{};
    case 11:
    case 12:
      QJ_TRY(c_.read_name_string());
      QJ_TRY(read_interval(c_));
      QJ_TRY(read_interval(c_));
      QJ_TRY(inv_.increment(Count::LayerName, 200000, r));
      return D{};
    case 13:
      QJ_TRY(c_.skip_uints(1));
      QJ_TRY(inv_.increment(Count::CellDefinition, 200000, r));
      return D{};
    case 14:
      QJ_TRY(c_.read_name_string());
      QJ_TRY(inv_.increment(Count::CellDefinition, 200000, r));
      return D{};
    case 15:
    case 16: {
      U& seen = id == 15 ? inv_.xy_absolute : inv_.xy_relative;
      if (seen == UINT64_MAX)
        return std::unexpected(fail(id == 15 ? "XYABSOLUTE count overflow" : "XYRELATIVE count overflow", r));
      ++seen;
      QJ_TRY(inv_.increment(id == 15 ? Count::XyAbsolute : Count::XyRelative, 1000000, r));
      return D{};
    }
    case 28:
      QJ_TRY(property(r));
      return D{};
    case 29:
      QJ_TRY(inv_.increment(Count::Property, 200000, r));
      QJ_TRY(inv_.increment(Count::RepeatedProperty, 200000, r));
      return D{};
    case 30:
    case 31:
    case 32:
    case 33:
      QJ_TRY(inv_.increment(Count::Extension, 200000, r));
      return D(OasisInventoryDiagnostic{"oasis_inventory_stopped_at_extension_record",
                                        "Inventory stopped before unsupported OASIS extension record " +
                                            std::to_string(id) +
                                            "; no extension body or vendor semantics were interpreted.",
                                        r});
    case 34:
      return cblock(r);
    default:
      if (id >= 17 && id <= 27) return element(id, r);
      return D(OasisInventoryDiagnostic{"oasis_inventory_stopped_at_unknown_record",
                                        "Inventory stopped before unknown OASIS record " + std::to_string(id) +
                                            "; no vendor semantics were inferred.",
                                        r});
  }
}

R<BodyInventory> Walk::run() {
  while (c_.pos() < end_) {
    const U r = c_.pos();
    QJ_TRY(inv_.increment(Count::Body, 999998, r));
    auto id = c_.read_uint();
    if (!id) return std::unexpected(std::move(id.error()));
    auto step = record(*id, r);
    if (!step) return std::unexpected(std::move(step.error()));
    if (*step) {
      inv_.diagnostics.push_back(std::move(**step));
      inv_.framing_complete = false;
      inv_.coverage_complete = false;
      break;
    }
    QJ_TRY(inv_.increment(Count::FramedBody, 999998, r));
    if (cblock_seen_) break;
  }
  return std::move(inv_);
}

// The shortest decimal that reads back as the same value, positional.
template <class F>
std::string shortest_positional(F v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  const auto e = s.find('e');
  std::string digits;
  for (char ch : s.substr(0, e)) {
    if (ch != '.') digits += ch;
  }
  int exponent = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
  // Value = 0.d1d2... * 10^(exponent + 1).
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

R<std::string> read_unit(Cursor& c) {
  const U u = c.pos();
  auto type = c.read_uint();
  if (!type) return std::unexpected(std::move(type.error()));
  auto positive = [&] { return std::unexpected(fail("OASIS START unit must be finite and positive", u)); };
  auto uint = [&]() -> R<U> {
    auto v = c.read_uint();
    if (!v) return std::unexpected(fail(v.error().message, v.error().byte_offset));
    return *v;
  };
  switch (*type) {
    case 0:
    case 1:
    case 2:
    case 3: {
      auto n = uint();
      if (!n) return std::unexpected(std::move(n.error()));
      if (*type == 1 || *type == 3 || *n == 0) return positive();
      return (*type == 2 ? "1/" : "") + std::to_string(*n);
    }
    case 4:
    case 5: {
      auto n = uint();
      if (!n) return std::unexpected(std::move(n.error()));
      auto d = uint();
      if (!d) return std::unexpected(std::move(d.error()));
      if (*d == 0) return std::unexpected(fail("OASIS real denominator is zero", u));
      if (*type == 5 || *n == 0) return positive();
      return std::to_string(*n) + "/" + std::to_string(*d);
    }
    case 6: {
      auto raw = c.read_fixed(4);
      if (!raw) return std::unexpected(std::move(raw.error()));
      std::uint32_t bits = 0;
      for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>((*raw)[static_cast<std::size_t>(i)]);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (!(f > 0.0f) || std::isinf(f)) return positive();
      return shortest_positional(f);
    }
    case 7: {
      auto raw = c.read_fixed(8);
      if (!raw) return std::unexpected(std::move(raw.error()));
      std::uint64_t bits = 0;
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>((*raw)[static_cast<std::size_t>(i)]);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      if (!(d > 0.0) || std::isinf(d)) return positive();
      return shortest_positional(d);
    }
    default:
      return std::unexpected(fail("unsupported OASIS real type " + std::to_string(*type), u));
  }
}

R<void> charge_retained(U& counter, U amount, U offset) {
  U next = 0;
  if (__builtin_add_overflow(counter, amount, &next) || next > oasis_semantics::kMaxRetainedBytes)
    return std::unexpected(fail("OASIS retained semantic strings exceed 16777216 bytes", offset));
  counter = next;
  return {};
}

}  // namespace

std::expected<OasisInventory, OasisInventoryError> inspect_oasis_inventory(std::string_view bytes) {
  const U size = bytes.size();
  if (size < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
    return std::unexpected(fail("OASIS magic is missing", 0));
  if (size < kMagic.size() + kEndBytes + 4) return std::unexpected(fail("OASIS file is too short", size));

  // START.
  Cursor start(bytes, 13, size);
  auto id = start.read_uint();
  if (!id) return std::unexpected(std::move(id.error()));
  if (*id != 1) return std::unexpected(fail("OASIS START record is missing", 13));
  auto version = start.read_ascii_string(65536);
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version != "1.0") return std::unexpected(fail("unsupported OASIS version " + *version, 13));
  auto unit = read_unit(start);
  if (!unit) return std::unexpected(std::move(unit.error()));
  const U flag_at = start.pos();
  auto flag = start.read_uint();
  if (!flag) return std::unexpected(std::move(flag.error()));
  if (*flag > 1) return std::unexpected(fail("OASIS offset flag must be 0 or 1", flag_at));
  U table_offsets = 0;
  if (*flag == 0) {
    auto n = read_offset_table(start, size);
    if (!n) return std::unexpected(std::move(n.error()));
    table_offsets = *n;
  }
  const U body_start = start.pos();

  // END.
  const U e = size - kEndBytes;
  Cursor end(bytes, e, size);
  auto end_id = end.read_uint();
  if (!end_id) return std::unexpected(std::move(end_id.error()));
  if (*end_id != 2) return std::unexpected(fail("OASIS fixed-size END record is missing", e));
  if (*flag == 1) {
    auto n = read_offset_table(end, size);
    if (!n) return std::unexpected(std::move(n.error()));
    table_offsets = *n;
  }
  if (auto pad = end.read_byte_string(256, true); !pad) return std::unexpected(std::move(pad.error()));
  const U s = end.pos();
  auto scheme = end.read_uint();
  if (!scheme) return std::unexpected(std::move(scheme.error()));
  std::string scheme_text;
  if (*scheme == 0) {
    scheme_text = "none";
  } else if (*scheme == 1 || *scheme == 2) {
    if (auto v = end.skip(4); !v) return std::unexpected(std::move(v.error()));
    scheme_text = *scheme == 1 ? "crc32_unchecked" : "checksum32_unchecked";
  } else {
    return std::unexpected(fail("unsupported OASIS END validation scheme " + std::to_string(*scheme), s));
  }
  if (end.pos() != size) return std::unexpected(fail("OASIS END record is not exactly 256 bytes", end.pos()));
  if (body_start > e) return std::unexpected(fail("OASIS START overlaps END", body_start));

  // Body.
  BodyInventory body;
  if (body_start < e) {
    auto walked = Walk(bytes, body_start, e).run();
    if (!walked) return std::unexpected(std::move(walked.error()));
    body = std::move(*walked);
  }
  std::map<std::string, U> counts = body.counts();
  if (body.get(Count::CellDefinition).value_or(0) > 64)
    body.diagnostics.push_back({"oasis_cell_inventory_sample_truncated",
                                "Cell inventory sample is limited to 64 entries.", body_start});
  const U framed_body = body.get(Count::FramedBody).value_or(0);
  if (framed_body > UINT64_MAX - 2) return std::unexpected(fail("OASIS framed record count overflow", body_start));
  counts["framed_record_count"] = framed_body + 2;
  counts["name_table_offset_count"] = table_offsets;
  const std::string mode = body.xy_absolute == 0 && body.xy_relative == 0 ? "not_observed"
                           : body.xy_absolute == 0                      ? "relative_only"
                           : body.xy_relative == 0                      ? "absolute_only"
                                                                        : "mixed";
  OasisInventory out;
  out.diagnostics = std::move(body.diagnostics);
  if (body.first_element_offset)
    out.diagnostics.push_back({"oasis_bounded_semantics_available",
                               "Exact bounded CELL hierarchy, placement, TEXTSTRING/TEXT, point-list, repetition, and "
                               "supported geometry semantics are attached to the normalized summary; CBLOCK, "
                               "extensions, signoff, DRC, and export remain outside authority.",
                               *body.first_element_offset});
  if (scheme_text != "none")
    out.diagnostics.push_back({"oasis_integrity_value_not_validated",
                               "OASIS END declares " + scheme_text + "; the value was framed but not validated.", e});

  // Semantics and the retained strings of the summary.
  U retained = 0;
  auto model = oasis_semantics::decode_oasis_semantics(bytes, body_start, e, body.cell_names, body.text_strings,
                                                       retained);
  if (!model) return std::unexpected(fail(model.error().message, model.error().byte_offset));
  out.model = std::move(*model);
  if (auto v = charge_retained(retained, 23, body_start); !v) return std::unexpected(std::move(v.error()));
  for (const auto& [k, _] : counts) {
    if (auto v = charge_retained(retained, k.size(), body_start); !v) return std::unexpected(std::move(v.error()));
  }
  for (const auto& cell : out.model.cells) {
    if (cell.reference.name) {
      if (auto v = charge_retained(retained, cell.reference.name->size(), body_start); !v)
        return std::unexpected(std::move(v.error()));
      out.name = *cell.reference.name;
      break;
    }
  }
  out.counts = std::move(counts);
  const bool complete = body.framing_complete;
  const std::pair<std::string_view, std::string> properties[] = {
      {"subset", "bounded_record_inventory_and_semantics"},
      {"magic", "present"},
      {"version", *version},
      {"unit", *unit},
      {"table_offsets", *flag == 0 ? "start" : "end"},
      {"end_record", "present"},
      {"end_validation_scheme", scheme_text},
      {"coordinate_mode", mode},
      {"record_framing", complete ? "complete" : "partial"},
      {"inventory_coverage", body.coverage_complete ? "complete" : "partial"},
      {"semantic_record_bodies", "decoded_bounded_subset"},
      {"placement_semantics", "exact_bounded"},
      {"text_semantics", "exact_bounded"},
      {"geometry_semantics", "exact_bounded"},
      {"decompression", "not_performed"},
      {"format_validation", "not_performed"},
      {"drc", "not_performed"},
      {"signoff", "not_performed"},
      {"write_export", "not_supported"},
      {"vendor_extensions", "not_interpreted"},
  };
  for (const auto& [k, v] : properties) {
    if (auto c = charge_retained(retained, k.size(), body_start); !c) return std::unexpected(std::move(c.error()));
    if (auto c = charge_retained(retained, v.size(), body_start); !c) return std::unexpected(std::move(c.error()));
    out.properties.insert_or_assign(std::string(k), v);
  }
  if (!out.model.cells.empty()) {
    auto sample = oasis_semantics::semantic_cell_sample(out.model.cells);
    if (!sample) {
      // Either a cell without name or number, or a length past 64 bits.
      for (std::size_t i = 0; i < std::min<std::size_t>(out.model.cells.size(), 64); ++i) {
        const auto& r = out.model.cells[i].reference;
        if (!r.name && !r.reference_number) return std::unexpected(fail("OASIS semantic cell reference is empty", 0));
      }
      return std::unexpected(fail("OASIS cell sample length overflow", 0));
    }
    if (auto c = charge_retained(retained, (*sample)->size(), 0); !c) return std::unexpected(fail(c.error().message, 0));
    if (auto c = charge_retained(retained, 21, body_start); !c) return std::unexpected(std::move(c.error()));
    out.properties["cell_inventory_sample"] = std::move(**sample);
  }
  return out;
}

}  // namespace qj_io::oasis_inventory
