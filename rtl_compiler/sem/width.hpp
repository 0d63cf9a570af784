#pragma once
// Self-determined types of expressions: width, signedness and, for names and
// selects, the packed and unpacked shape. Only what is certain is answered.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem::width {

// Depths 0..=kMaxDepth are analysed; deeper nesting is unknown.
inline constexpr std::uint32_t kMaxDepth = 64;

Type self_type(const SemView& view, NodeId node, std::uint32_t depth);
Type operand_type(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<SymbolId> resolve_name(const SemView& view, NodeId node);
Type literal_type(const SemView& view, NodeId node);
Type select_type(const SemView& view, NodeId node, std::uint32_t depth);
Type member_type(const SemView& view, NodeId node, std::uint32_t depth);
Type concat_type(const SemView& view, NodeId node, std::uint32_t depth);
Type repl_type(const SemView& view, NodeId node, std::uint32_t depth);
Type unary_type(const SemView& view, NodeId node, std::uint32_t depth);
Type binary_type(const SemView& view, NodeId node, std::uint32_t depth);
Type ternary_type(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::pair<std::string, CallArgs>> call_parts(const SemView& view, NodeId node);
Type call_type(const SemView& view, NodeId node, std::uint32_t depth);
Type user_call_type(const ScopeTree& scopes, NodeId node, std::string_view name);
Type cast_type(const SemView& view, NodeId node, std::uint32_t depth);

// Bits that v needs in two's complement; absent for the most negative value.
std::optional<std::uint32_t> value_bits(i128 v);

}  // namespace quor_rtl_compiler::sem::width
