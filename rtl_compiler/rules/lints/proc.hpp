#pragma once
// The promises of always_ff and always_comb: clocked state takes '<=' (a
// variable local to the block excepted), and neither kind of block holds a
// timing control of its own beyond the always_ff header.
#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::proc {

using engine::Reporter;
using engine::RuleId;
using engine::Site;

class BlockingInFf final : public engine::ProcAssignRule {
 public:
  RuleId id() const override { return 6012; }
  void judge(Site<engine::ProcAssignSubject> site, Reporter& reporter) const override;
};

// Timing controls inside the body of an always_comb (the site's rule is the
// always_comb one) or an always_ff (the always_ff one).
void judge_timing(Site<const view::ProcView*> site, Reporter& reporter);

// The engine calls judge_timing through the process-rule slot it keeps for it.
class Timing final : public engine::ProcRule {
 public:
  RuleId id() const override { return 6014; }
  void judge(Site<const view::ProcView*> site, Reporter& reporter) const override {
    judge_timing(std::move(site), reporter);
  }
};

}  // namespace quor_rtl_compiler::rules::lints::proc
