#pragma once
// How many low-order bits of an expression's value can carry information.
// Unknown means do not judge; the count is not a proof that higher bits are 0.
#include <cstdint>
#include <optional>

#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::sem::signif {

inline constexpr std::uint32_t kMaxDepth = 64;

std::optional<std::uint32_t> signif(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::uint32_t> self_width(const SemView& view, NodeId node);
std::optional<std::uint32_t> binary(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::uint32_t> unary(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::uint32_t> concat(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::uint32_t> repl(const SemView& view, NodeId node, std::uint32_t depth);
std::optional<std::uint32_t> call(const SemView& view, NodeId node, std::uint32_t depth);

}  // namespace quor_rtl_compiler::sem::signif
