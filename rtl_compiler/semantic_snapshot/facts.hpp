#pragma once
// Resolved types and constant values of the semantic model turned into
// snapshot facts. Pure functions: a fact is copied when known, and otherwise
// names with a fixed code why it is unknown or why it does not apply.
#include <cstdint>
#include <set>
#include <span>
#include <string_view>

#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

// The largest total packed width the snapshot states as known.
inline constexpr std::uint32_t kMaxKnownWidth = 0x100000;

// `converting` holds the struct ids whose layout is being converted, so that
// a struct that contains itself stops with a gap instead of recursing.
SemanticType semantic_type(std::span<const sem::StructInfo> structs, const sem::Type& ty,
                           std::set<sem::StructId>& converting);
SemanticFact<std::uint32_t> width_fact(bool unknown, std::uint32_t value, bool non_integral, std::string_view code);
SemanticFact<SemanticSign> sign_fact(sem::Signedness s);
// The constant value of one scope-tree symbol, read under the unit's view.
SemanticFact<SemanticConstant> constant_fact(const sem::SemView& view, const sem::Symbol& symbol);

}  // namespace quor_rtl_compiler::semantic_snapshot
