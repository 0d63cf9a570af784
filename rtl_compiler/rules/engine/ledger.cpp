#include "rtl_compiler/rules/engine/ledger.hpp"

#include <cstdio>
#include <cstdlib>

namespace quor_rtl_compiler::rules::engine {

class Ledger::Guard {
 public:
  explicit Guard(const Ledger& l) : busy_(l.busy_) {
    if (busy_) {
      std::fputs("rule-site ledger entered while already in use\n", stderr);
      std::abort();
    }
    busy_ = true;
  }
  ~Guard() { busy_ = false; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  bool& busy_;
};

namespace {

void bump(ReasonCounts& m, std::string_view reason) {
  auto it = m.find(reason);
  if (it == m.end()) {
    m.emplace(std::string(reason), 1u);
  } else {
    ++it->second;
  }
}

}  // namespace

void Ledger::seen(RuleId rule) {
  Guard g(*this);
  ++counts_[rule].seen;
}

void Ledger::judge(RuleId rule) {
  Guard g(*this);
  ++counts_[rule].judged;
}

void Ledger::blind(RuleId rule, std::string_view reason) {
  Guard g(*this);
  bump(reasons_[rule].blind, reason);
}

void Ledger::not_applicable(RuleId rule, std::string_view reason) {
  Guard g(*this);
  ++counts_[rule].not_applicable;
  bump(reasons_[rule].not_applicable, reason);
}

void Ledger::add_instance_outcome(coverage::InstanceOutcome outcome) {
  Guard g(*this);
  instances_.push_back(std::move(outcome));
}

LedgerCensus Ledger::census() const {
  Guard g(*this);
  return LedgerCensus{instances_, counts_};
}

std::map<RuleId, BlindReasons> Ledger::reasons() const {
  Guard g(*this);
  return reasons_;
}

}  // namespace quor_rtl_compiler::rules::engine
