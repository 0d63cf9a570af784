#pragma once
// The synthesis-context gate that several node rules pass first: blind when
// the context is unknown, not applicable outside synthesizable code.
#include <optional>
#include <utility>

#include "rtl_compiler/rules/engine/site.hpp"

namespace quor_rtl_compiler::rules::lints::detail {

inline constexpr std::string_view kNotSynthesizable = "not-in-synthesizable-context";
inline constexpr std::string_view kSynthesisUnknown = "synthesis-context-unknown";

// Disposes of the site unless the node lies in synthesizable code; then the
// site is handed back untouched.
template <class S>
std::optional<engine::Site<S>> in_synthesizable(engine::Site<S> site, const ctx::Ctx& c, cst::NodeId node) {
  switch (c.in_synthesizable_context(node)) {
    case ctx::Synth::Unknown:
      std::move(site).blind(coverage::Suppression::plain(kSynthesisUnknown));
      return std::nullopt;
    case ctx::Synth::No:
      std::move(site).not_applicable(kNotSynthesizable);
      return std::nullopt;
    case ctx::Synth::Yes:
      break;
  }
  return std::optional<engine::Site<S>>(std::move(site));
}

}  // namespace quor_rtl_compiler::rules::lints::detail
