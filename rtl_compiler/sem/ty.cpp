#include "rtl_compiler/sem/ty.hpp"

#include <array>

namespace quor_rtl_compiler::sem {

namespace ty {

Width mul(Width a, Width b) {
  if (!a.is_known() || !b.is_known()) return Width::unknown();
  return Width::bounded(static_cast<u128>(a.bits()) * b.bits());
}

Width add(Width a, Width b) {
  if (!a.is_known() || !b.is_known()) return Width::unknown();
  return Width::bounded(static_cast<u128>(a.bits()) + b.bits());
}

namespace {

struct AtomRow {
  std::string_view keyword;
  std::uint32_t bits;
  Signedness sign;
};

constexpr std::array<AtomRow, 21> kAtoms{{
    {"byte", 8, Signedness::Signed},      {"shortint", 16, Signedness::Signed},
    {"int", 32, Signedness::Signed},      {"integer", 32, Signedness::Signed},
    {"longint", 64, Signedness::Signed},  {"time", 64, Signedness::Unsigned},
    {"bit", 1, Signedness::Unsigned},     {"logic", 1, Signedness::Unsigned},
    {"reg", 1, Signedness::Unsigned},     {"wire", 1, Signedness::Unsigned},
    {"tri", 1, Signedness::Unsigned},     {"wand", 1, Signedness::Unsigned},
    {"wor", 1, Signedness::Unsigned},     {"triand", 1, Signedness::Unsigned},
    {"trior", 1, Signedness::Unsigned},   {"trireg", 1, Signedness::Unsigned},
    {"tri0", 1, Signedness::Unsigned},    {"tri1", 1, Signedness::Unsigned},
    {"uwire", 1, Signedness::Unsigned},   {"supply0", 1, Signedness::Unsigned},
    {"supply1", 1, Signedness::Unsigned},
}};

constexpr std::array<std::string_view, 6> kIntegerAtoms{"byte", "shortint", "int", "longint", "integer", "time"};
constexpr std::array<std::string_view, 7> kNonIntegral{"real", "realtime", "shortreal", "string",
                                                       "void", "event", "chandle"};

}  // namespace

bool is_integer_atom(std::string_view keyword) {
  for (std::string_view k : kIntegerAtoms) {
    if (k == keyword) return true;
  }
  return false;
}

std::optional<std::pair<Width, Signedness>> atom_type(std::string_view keyword) {
  for (const AtomRow& r : kAtoms) {
    if (r.keyword == keyword) return std::pair{Width::known(r.bits), r.sign};
  }
  return std::nullopt;
}

bool is_non_integral_type(std::string_view keyword) {
  for (std::string_view k : kNonIntegral) {
    if (k == keyword) return true;
  }
  return false;
}

}  // namespace ty

Width Type::width() const {
  if (type_class != TypeClass::Integral || unpacked_count != 0) return Width::unknown();
  Width w = base;
  for (const Width& d : packed) w = ty::mul(w, d);
  return w;
}

Type Type::index() const {
  if (type_class == TypeClass::Unknown) return unknown();
  if (unpacked_count > 0) {
    Type t = *this;
    if (!t.unpacked_ranges.empty()) t.unpacked_ranges.erase(t.unpacked_ranges.begin());
    t.unpacked_count -= 1;
    return t;
  }
  if (type_class != TypeClass::Integral) return unknown();
  if (packed.empty()) {
    return base.is_known() && base.bits() != 0 ? one_bit() : unknown();
  }
  Type t;
  t.packed.assign(packed.begin() + 1, packed.end());
  if (packed_ranges.size() > 1) t.packed_ranges.assign(packed_ranges.begin() + 1, packed_ranges.end());
  t.base = base;
  t.signedness = Signedness::Unsigned;
  t.type_class = TypeClass::Integral;
  if (!t.packed.empty()) t.struct_id = struct_id;
  return t;
}

Type Type::part_select(Width w) const {
  if (type_class != TypeClass::Integral || unpacked_count > 0) return unknown();
  Width result = Width::unknown();
  if (packed.empty()) {
    result = w.is_known() ? Width::bounded(w.bits()) : Width::unknown();
  } else {
    Width elem = base;
    for (std::size_t i = 1; i < packed.size(); ++i) elem = ty::mul(elem, packed[i]);
    result = ty::mul(w, elem);
  }
  return integral(result, Signedness::Unsigned);
}

std::optional<Type> StructInfo::member(std::string_view name) const {
  const std::pair<std::string, Type>* found = nullptr;
  for (const auto& m : members) {
    if (m.first != name) continue;
    if (found != nullptr) return std::nullopt;
    found = &m;
  }
  return found ? std::optional<Type>(found->second) : std::nullopt;
}

std::optional<source::PSpan> StructInfo::member_declaration(std::string_view name) const {
  const std::pair<std::string, source::PSpan>* found = nullptr;
  for (const auto& m : member_declarations) {
    if (m.first != name) continue;
    if (found != nullptr) return std::nullopt;
    found = &m;
  }
  return found ? std::optional<source::PSpan>(found->second) : std::nullopt;
}

}  // namespace quor_rtl_compiler::sem
