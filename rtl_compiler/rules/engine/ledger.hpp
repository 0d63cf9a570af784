#pragma once
// The record of every place a rule could have looked in one unit: offered
// (seen), judged, blind with a reason, or outside the rule's scope. Its census
// lets the coverage report tell a quiet rule from one that never got to look.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/catalog_rows.hpp"
#include "rtl_compiler/coverage/instance_outcome.hpp"

namespace quor_rtl_compiler::rules::engine {

using diag::RuleId;

struct RuleSiteCounts {
  std::uint32_t seen = 0;
  std::uint32_t judged = 0;
  std::uint32_t not_applicable = 0;
  friend bool operator==(const RuleSiteCounts&, const RuleSiteCounts&) = default;
};

using ReasonCounts = std::map<std::string, std::uint32_t, std::less<>>;

struct BlindReasons {
  ReasonCounts blind;            // a rule's blind sites are the sum of these
  ReasonCounts not_applicable;
  friend bool operator==(const BlindReasons&, const BlindReasons&) = default;
};

struct LedgerCensus {
  std::vector<coverage::InstanceOutcome> instances;
  std::map<RuleId, RuleSiteCounts> counts;
  friend bool operator==(const LedgerCensus&, const LedgerCensus&) = default;
};

// One per rule run. Shared by reference by every site handle; each operation
// holds an exclusive guard for its own duration only, so a rule calling back
// into the ledger from inside a ledger operation is caught at once.
class Ledger {
 public:
  Ledger() = default;
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // Counted by the rule run before a site is handed to its rule.
  void seen(RuleId rule);
  void judge(RuleId rule);
  void blind(RuleId rule, std::string_view reason);
  void not_applicable(RuleId rule, std::string_view reason);
  void add_instance_outcome(coverage::InstanceOutcome outcome);

  LedgerCensus census() const;
  std::map<RuleId, BlindReasons> reasons() const;

 private:
  class Guard;
  std::vector<coverage::InstanceOutcome> instances_;
  std::map<RuleId, RuleSiteCounts> counts_;
  std::map<RuleId, BlindReasons> reasons_;
  mutable bool busy_ = false;
};

}  // namespace quor_rtl_compiler::rules::engine
