#include "rtl_compiler/semantic_snapshot/facts.hpp"

#include "rtl_compiler/sem/const_eval.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

namespace {

// The total packed width of an integral type without unpacked dimensions: the
// product of the base width and every dimension's count, each running
// product within 1..=kMaxKnownWidth.
std::optional<std::uint32_t> total_width(const sem::Type& ty) {
  if (ty.type_class != sem::TypeClass::Integral || ty.unpacked_count != 0) return std::nullopt;
  if (!ty.base.is_known()) return std::nullopt;
  std::uint64_t product = ty.base.bits();
  for (const sem::Width& w : ty.packed) {
    if (!w.is_known()) return std::nullopt;
    product *= w.bits();
    if (product < 1 || product > kMaxKnownWidth) return std::nullopt;
  }
  return static_cast<std::uint32_t>(product);
}

SemanticFact<SemanticRange> range_fact(const std::vector<std::optional<sem::Range>>& ranges, std::size_t i) {
  if (i < ranges.size() && ranges[i]) return SemanticFact<SemanticRange>::known({ranges[i]->msb, ranges[i]->lsb});
  return SemanticFact<SemanticRange>::unknown(gap::kRangeUnavailable);
}

}  // namespace

SemanticFact<std::uint32_t> width_fact(bool unknown, std::uint32_t value, bool non_integral, std::string_view code) {
  if (non_integral) return SemanticFact<std::uint32_t>::not_applicable(gap::kNonIntegralType);
  if (unknown) return SemanticFact<std::uint32_t>::unknown(code);
  return SemanticFact<std::uint32_t>::known(value);
}

SemanticFact<SemanticSign> sign_fact(sem::Signedness s) {
  switch (s) {
    case sem::Signedness::Signed: return SemanticFact<SemanticSign>::known(SemanticSign::Signed);
    case sem::Signedness::Unsigned: return SemanticFact<SemanticSign>::known(SemanticSign::Unsigned);
    case sem::Signedness::Unknown: break;
  }
  return SemanticFact<SemanticSign>::unknown(gap::kSignednessUnknown);
}

SemanticType semantic_type(std::span<const sem::StructInfo> structs, const sem::Type& ty,
                           std::set<sem::StructId>& converting) {
  SemanticType out;
  bool non_integral = false;
  switch (ty.type_class) {
    case sem::TypeClass::Integral: out.type_class = SemanticFact<SemanticTypeClass>::known(SemanticTypeClass::Integral); break;
    case sem::TypeClass::NonIntegral:
      out.type_class = SemanticFact<SemanticTypeClass>::known(SemanticTypeClass::NonIntegral);
      non_integral = true;
      break;
    case sem::TypeClass::Unknown: out.type_class = SemanticFact<SemanticTypeClass>::unknown(gap::kTypeClassUnknown); break;
  }
  out.sign = non_integral ? SemanticFact<SemanticSign>::not_applicable(gap::kNonIntegralType) : sign_fact(ty.signedness);
  out.base_width = width_fact(!ty.base.is_known(), ty.base.bits(), non_integral, gap::kBaseWidthUnknown);
  if (non_integral) {
    out.width = SemanticFact<std::uint32_t>::not_applicable(gap::kNonIntegralType);
  } else if (ty.unpacked_count != 0) {
    out.width = SemanticFact<std::uint32_t>::not_applicable(gap::kUnpackedAggregate);
  } else if (auto w = total_width(ty)) {
    out.width = SemanticFact<std::uint32_t>::known(*w);
  } else {
    out.width = SemanticFact<std::uint32_t>::unknown(gap::kWidthUnknown);
  }
  for (std::size_t i = 0; i < ty.packed.size(); ++i) {
    SemanticPackedDimension d;
    d.range = range_fact(ty.packed_ranges, i);
    d.width = ty.packed[i].is_known() ? SemanticFact<std::uint32_t>::known(ty.packed[i].bits())
                                      : SemanticFact<std::uint32_t>::unknown(gap::kPackedWidthUnknown);
    out.packed_dimensions.push_back(std::move(d));
  }
  for (std::uint32_t i = 0; i < ty.unpacked_count; ++i) out.unpacked_dimensions.push_back(range_fact(ty.unpacked_ranges, i));
  using Members = SemanticFact<std::vector<SemanticStructMember>>;
  if (!ty.struct_id) {
    out.members = Members::not_applicable(gap::kNotAPackedStruct);
  } else if (converting.contains(*ty.struct_id)) {
    out.members = Members::unknown(gap::kRecursiveStructLayout);
  } else if (*ty.struct_id >= structs.size()) {
    out.members = Members::unknown(gap::kStructLayoutUnavailable);
  } else {
    const sem::StructId id = *ty.struct_id;
    converting.insert(id);
    std::vector<SemanticStructMember> members;
    for (const auto& [name, member_ty] : structs[id].members) {
      members.push_back(SemanticStructMember{semantic_type(structs, member_ty, converting), name});
    }
    converting.erase(id);
    out.members = Members::known(std::move(members));
  }
  out.type_marker = ty.integer_atom ? 1 : 0;
  return out;
}

SemanticFact<SemanticConstant> constant_fact(const sem::SemView& view, const sem::Symbol& symbol) {
  using Fact = SemanticFact<SemanticConstant>;
  if (symbol.kind != sem::SymbolKind::Parameter && symbol.kind != sem::SymbolKind::EnumMember) {
    return Fact::not_applicable(gap::kNoConstantValue);
  }
  if (!symbol.member_values.empty()) {
    SemanticMemberValues mv;
    for (const auto& [name, value] : symbol.member_values) mv.members.push_back({name, value});
    return Fact::known(SemanticConstant{std::move(mv)});
  }
  if (symbol.init) {
    if (auto v = sem::const_eval::eval(view, *symbol.init, 0)) {
      SemanticIntegerValue iv;
      iv.value = v->value;
      iv.width = v->width.is_known() ? SemanticFact<std::uint32_t>::known(v->width.bits())
                                     : SemanticFact<std::uint32_t>::unknown(gap::kConstantWidthUnknown);
      iv.sign = sign_fact(v->signedness);
      return Fact::known(SemanticConstant{std::move(iv)});
    }
  }
  if (symbol.value) {
    SemanticIntegerValue iv;
    iv.value = *symbol.value;
    auto w = total_width(symbol.ty);
    iv.width = w ? SemanticFact<std::uint32_t>::known(*w) : SemanticFact<std::uint32_t>::unknown(gap::kConstantWidthUnknown);
    iv.sign = sign_fact(symbol.ty.signedness);
    return Fact::known(SemanticConstant{std::move(iv)});
  }
  return Fact::unknown(gap::kConstantNotProven);
}

}  // namespace quor_rtl_compiler::semantic_snapshot
