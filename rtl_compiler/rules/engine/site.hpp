#pragma once
// The handles that tie a rule's decision about one site to the ledger, and
// the one funnel through which every finding passes: withheld in code that
// was not understood, otherwise a catalogue diagnostic with its location,
// expansion trace and include chain, kept or withheld by confidence.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/ctx.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"

namespace quor_rtl_compiler::rules::engine {

using diag::Confidence;
using source::PSpan;

// Adds labels, then notes, to a diagnostic before the sink decides on it.
using Decoration = std::function<void(diag::Diagnostic&)>;

class Reporter {
 public:
  Reporter(diag::DiagSink& sink, const ctx::Ctx& ctx) : sink_(&sink), ctx_(&ctx) {}

  void emit(RuleId rule, bool class_site, Confidence confidence, PSpan span, std::vector<std::string> args,
            const Decoration& decorate);
  const ctx::Ctx& ctx() const { return *ctx_; }

 private:
  diag::DiagSink* sink_;
  const ctx::Ctx* ctx_;
};

// A site the rule has judged: findings are reported through it.
class Judged {
 public:
  Judged(Ledger& ledger, RuleId rule, bool class_site) : ledger_(&ledger), rule_(rule), class_site_(class_site) {}
  void report(Reporter& r, Confidence confidence, PSpan span, std::vector<std::string> args) const {
    r.emit(rule_, class_site_, confidence, span, std::move(args), {});
  }
  RuleId rule() const { return rule_; }
  Ledger& ledger() const { return *ledger_; }

 private:
  Ledger* ledger_;
  RuleId rule_;
  bool class_site_;
};

// The reporting handle of the instance rules.
class Findings {
 public:
  Findings(Reporter& reporter, RuleId rule, bool class_site) : reporter_(&reporter), rule_(rule), class_site_(class_site) {}
  void report(Confidence confidence, PSpan span, std::vector<std::string> args) const {
    reporter_->emit(rule_, class_site_, confidence, span, std::move(args), {});
  }

 private:
  Reporter* reporter_;
  RuleId rule_;
  bool class_site_;
};

// One site offered to one rule; consumed by exactly one disposition.
template <class S>
class Site {
 public:
  Site(S subject, Ledger& ledger, RuleId rule, bool class_site)
      : subject_(std::move(subject)), ledger_(&ledger), rule_(rule), class_site_(class_site) {}

  const S& subject() const { return subject_; }
  S& subject() { return subject_; }
  RuleId rule() const { return rule_; }
  bool class_site() const { return class_site_; }
  Ledger& ledger() const { return *ledger_; }

  Judged judged() && {
    ledger_->judge(rule_);
    return Judged(*ledger_, rule_, class_site_);
  }
  // Only the reason word is kept; the detail is for the caller.
  void blind(const coverage::Suppression& why) && { ledger_->blind(rule_, why.reason); }
  void not_applicable(std::string_view reason) && { ledger_->not_applicable(rule_, reason); }

 private:
  S subject_;
  Ledger* ledger_;
  RuleId rule_;
  bool class_site_;
};

}  // namespace quor_rtl_compiler::rules::engine
