#pragma once
// The syntactic questions the assertion rules ask about one node: which scope
// holds it, which directive it is, whether it is deferred, what a declaration
// is called, whether a clock or a reset guard reaches it, which procedural
// block hosts it and whether it calls a sampled-value function. When the
// syntax does not decide, the answer says so instead of guessing.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/model/module.hpp"

namespace quor_rtl_compiler::rules::sva {

using cst::NodeId;

inline constexpr std::string_view kNoScope = "this file";
inline constexpr std::string_view kNoProperty = "an assertion with no property";

struct SpecSearch {
  enum class Kind : std::uint8_t { Found, NotFound, Undecided };
  Kind kind = Kind::NotFound;
  std::string reason;   // Undecided only

  static SpecSearch found() { return {Kind::Found, {}}; }
  static SpecSearch not_found() { return {Kind::NotFound, {}}; }
  static SpecSearch undecided(std::string why) { return {Kind::Undecided, std::move(why)}; }
  friend bool operator==(const SpecSearch&, const SpecSearch&) = default;
};

// The nearest enclosing module, interface or package.
std::optional<NodeId> scope_of(const cst::Cst& tree, NodeId node);
// The name of the node's scope, or "this file".
std::string scope_name(const ctx::Ctx& c, NodeId node);
// "assert", "assume", "cover" or "restrict" when the node's first significant
// own token is one of them.
std::optional<std::string_view> directive(const ctx::Ctx& c, NodeId node);
// The "#0" and "final" forms of an immediate assertion.
bool is_deferred(const ctx::Ctx& c, NodeId node);
// The text of the node's first own identifier token.
std::optional<std::string> decl_name(const ctx::Ctx& c, NodeId node);

using SpecTest = std::function<bool(const cst::Cst&, NodeId)>;

// Applies the test to the assertion's property specification and to that of
// every property or sequence declaration it reaches by name.
SpecSearch walk_specs(const ctx::Ctx& c, NodeId assertion, const SpecTest& test);
SpecSearch clocking(const ctx::Ctx& c, NodeId assertion);
SpecSearch reset_guard(const ctx::Ctx& c, NodeId assertion);

// The lint model of the nearest enclosing procedural block.
const model::ProcBlock* host_block(const cst::Cst& tree, std::span<const model::ModuleModel> models, NodeId node);

// Where a finding on an assertion points: its first significant own token,
// or the whole node when it has none.
source::PSpan head_span(const ctx::Ctx& c, NodeId node);

// The first sampled-value system function named under the node, with the
// span of its name.
std::optional<std::pair<std::string, source::PSpan>> sampled_value_call(const ctx::Ctx& c, NodeId node);

}  // namespace quor_rtl_compiler::rules::sva
