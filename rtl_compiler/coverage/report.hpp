#pragma once
// The analysis coverage report: for every file, module, process block,
// instance, class and ordinary subroutine of a run, whether the checker
// analysed it and, where it did not, why. One report per unit is collected,
// and the unit reports fold into the run's report in unit order.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/writer.hpp"
#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/diag.hpp"
#include "rtl_compiler/rules/engine/ledger.hpp"

namespace quor_rtl_compiler::coverage {

using diag::RuleId;
using rules::engine::BlindReasons;
using RuleSites = rules::engine::RuleSiteCounts;

// The one reason that means "no source was given", not a limit of the tool.
inline constexpr std::string_view kExternalReason = "instantiated-module-not-given";

// The description of a reason code; "unknown reason" for codes that reach no
// row (the rules' blind reasons) and for any other text.
std::string_view describe_reason(std::string_view reason);
std::string_view describe_block_reason(std::string_view reason);

// The last path component ("" when the path ends with "/").
std::string_view file_name_of(std::string_view path);

// Sorted (reason, then absent detail first, then detail bytes), repeats dropped.
void normalise(std::vector<Suppression>& list);

struct FileCoverage {
  std::string file;
  bool lost_sync = false;
  std::uint32_t preproc_suppressed_regions = 0;
  friend bool operator==(const FileCoverage&, const FileCoverage&) = default;
};

struct ModuleCoverage {
  std::string file;
  std::string module;
  std::uint32_t line = 0;
  bool analyzed = false;
  std::vector<Suppression> suppressed_by;
  std::uint32_t opaque_names = 0;
  std::string label() const;
  friend bool operator==(const ModuleCoverage&, const ModuleCoverage&) = default;
};

struct ProcCoverage {
  std::string file;
  std::string module;
  std::string kind;
  std::uint32_t line = 0;
  bool analyzed = false;
  std::vector<Suppression> suppressed_by;
  std::string label() const;
  friend bool operator==(const ProcCoverage&, const ProcCoverage&) = default;
};

struct InstanceCoverage {
  std::string file;
  std::string module;
  std::string instance;
  std::string target;
  std::uint32_t line = 0;
  bool analyzed = false;
  std::vector<Suppression> suppressed_by;
  std::string label() const;
  friend bool operator==(const InstanceCoverage&, const InstanceCoverage&) = default;
};

struct ClassCoverage {
  std::string file;
  std::string class_name;
  std::uint32_t line = 0;
  bool declaration_parsed = false;
  bool structure_complete = false;
  bool hierarchy_resolved = false;
  std::uint32_t unmodelled_regions = 0;
  std::uint32_t member_items_structured = 0;
  std::uint32_t member_items_unparsed = 0;
  std::uint32_t opaque_body_regions = 0;
  bool subroutine_bodies_measured = false;
  std::uint32_t subroutine_bodies_total = 0;
  std::uint32_t subroutine_bodies_complete = 0;
  std::uint32_t subroutine_body_items_structured = 0;
  std::uint32_t subroutine_body_items_unparsed = 0;
  bool subroutine_formals_measured = false;
  std::uint32_t subroutine_headers_total = 0;
  std::uint32_t subroutine_formal_lists_total = 0;
  std::uint32_t subroutine_formal_lists_complete = 0;
  std::uint32_t subroutine_formal_items_structured = 0;
  std::uint32_t subroutine_formal_items_unparsed = 0;
  bool constraint_bodies_measured = false;
  std::uint32_t constraint_bodies_total = 0;
  std::uint32_t constraint_bodies_complete = 0;
  std::uint32_t constraint_body_items_structured = 0;
  std::uint32_t constraint_body_items_unparsed = 0;
  std::optional<std::string> unresolved_reason;
  friend bool operator==(const ClassCoverage&, const ClassCoverage&) = default;
};

// One region the parser recognised but does not model (an Unsupported node
// outside classes and outside regions that failed to parse): nothing in it
// was analysed. `construct` names it by its first word ("program",
// "covergroup", "$error"), or "statement" or "expression".
struct RegionCoverage {
  std::string file;
  std::uint32_t line = 0;
  std::string construct;
  std::vector<Suppression> suppressed_by;
  std::string label() const;
  friend bool operator==(const RegionCoverage&, const RegionCoverage&) = default;
};

struct OrdinarySubroutineCensus {
  bool measured = false;
  std::uint32_t declarations_total = 0;
  std::uint32_t declarations_parsed = 0;
  std::uint32_t declarations_unparsed = 0;
  std::uint32_t headers_total = 0;
  std::uint32_t headers_complete = 0;
  std::uint32_t bodies_total = 0;
  std::uint32_t bodies_complete = 0;
  std::uint32_t body_items_structured = 0;
  std::uint32_t body_items_unparsed = 0;
  std::uint32_t formal_lists_total = 0;
  std::uint32_t formal_lists_complete = 0;
  std::uint32_t formal_items_structured = 0;
  std::uint32_t formal_items_unparsed = 0;
  std::uint32_t call_summaries_total = 0;
  std::uint32_t call_summaries_complete = 0;
  std::uint32_t call_summaries_unknown = 0;
  std::uint32_t constant_functions_total = 0;
  std::uint32_t constant_functions_evaluable = 0;
  friend bool operator==(const OrdinarySubroutineCensus&, const OrdinarySubroutineCensus&) = default;
};

using CauseCounts = std::map<std::string, std::uint32_t, std::less<>>;

struct ExprCoverage {
  std::uint32_t total = 0;
  std::uint32_t known = 0;
  std::uint32_t unknown = 0;
  std::uint32_t sizeless = 0;
  std::uint32_t in_poisoned_region = 0;
  CauseCounts unknown_roots;
  CauseCounts sizeless_kinds;
  friend bool operator==(const ExprCoverage&, const ExprCoverage&) = default;
};

// The class syntax census of a unit or a run.
struct ClassSyntaxCoverage {
  std::set<std::string, std::less<>> method_owner_classes;
  std::set<std::string, std::less<>> method_definition_keys;   // owner "::" method
  std::uint32_t class_parameterized_definitions = 0;
  std::uint32_t class_extends_total = 0;
  std::uint32_t class_extends_parameterized = 0;
  std::uint32_t class_extends_nominal = 0;
  std::uint32_t class_extends_type_formal = 0;
  std::uint32_t class_extern_prototypes = 0;
  std::uint32_t class_method_definitions_total = 0;
  std::uint32_t class_method_definitions_complete = 0;
  std::uint32_t class_method_definition_duplicate_keys = 0;
  std::uint32_t class_method_definition_body_items_structured = 0;
  std::uint32_t class_method_definition_body_items_unparsed = 0;
  bool class_type_references_measured = false;
  bool class_method_definitions_measured = false;
  friend bool operator==(const ClassSyntaxCoverage&, const ClassSyntaxCoverage&) = default;
};

struct ReasonTally {
  std::string reason;
  std::string description;
  bool external = false;   // written "external-source", else "tool-limitation"
  std::uint32_t count = 0;
  std::vector<std::string> examples;
  friend bool operator==(const ReasonTally&, const ReasonTally&) = default;
};

struct Tally {
  std::uint32_t analyzed = 0;
  std::uint32_t suppressed = 0;
  std::uint32_t total = 0;
  std::uint32_t suppressed_external = 0;
  std::uint32_t suppressed_by_tool = 0;
  std::vector<ReasonTally> reasons;
  friend bool operator==(const Tally&, const Tally&) = default;
};

struct RuleCoverage {
  std::string code;
  std::string name;
  std::string band;
  std::uint32_t seen = 0;
  std::uint32_t judged = 0;
  std::uint32_t not_applicable = 0;
  std::uint32_t fired = 0;
  std::string status;
  // Seen minus judged minus not applicable, each step stopping at zero.
  std::uint32_t blind() const;
  friend bool operator==(const RuleCoverage&, const RuleCoverage&) = default;
};

struct ClassCensus {
  bool measured = false;
  std::uint32_t definitions = 0;
  std::uint32_t definitions_parsed = 0;
  std::uint32_t definitions_unparsed = 0;
  std::uint32_t forward_declarations = 0;
  std::uint32_t structures_complete = 0;
  std::uint32_t hierarchies_resolved = 0;
  std::uint32_t hierarchies_unresolved = 0;
  std::uint32_t unmodelled_regions = 0;
  std::uint32_t member_items_structured = 0;
  std::uint32_t member_items_unparsed = 0;
  std::uint32_t opaque_body_regions = 0;
  bool subroutine_bodies_measured = false;
  std::uint32_t subroutine_bodies_total = 0;
  std::uint32_t subroutine_bodies_complete = 0;
  std::uint32_t subroutine_body_items_structured = 0;
  std::uint32_t subroutine_body_items_unparsed = 0;
  bool subroutine_formals_measured = false;
  std::uint32_t subroutine_headers_total = 0;
  std::uint32_t subroutine_formal_lists_total = 0;
  std::uint32_t subroutine_formal_lists_complete = 0;
  std::uint32_t subroutine_formal_items_structured = 0;
  std::uint32_t subroutine_formal_items_unparsed = 0;
  bool constraint_bodies_measured = false;
  std::uint32_t constraint_bodies_total = 0;
  std::uint32_t constraint_bodies_complete = 0;
  std::uint32_t constraint_body_items_structured = 0;
  std::uint32_t constraint_body_items_unparsed = 0;
  bool type_references_measured = false;
  std::uint32_t parameterized_definitions = 0;
  std::uint32_t extends_total = 0;
  std::uint32_t extends_parameterized = 0;
  std::uint32_t extends_nominal = 0;
  std::uint32_t extends_type_formal = 0;
  bool method_definitions_measured = false;
  std::uint32_t extern_prototypes = 0;
  std::uint32_t method_definitions_total = 0;
  std::uint32_t method_definitions_complete = 0;
  std::uint32_t method_definition_owner_classes = 0;
  std::uint32_t method_definition_duplicate_keys = 0;
  std::uint32_t method_definition_body_items_structured = 0;
  std::uint32_t method_definition_body_items_unparsed = 0;
  friend bool operator==(const ClassCensus&, const ClassCensus&) = default;
};

struct CoverageSummary {
  std::uint32_t files = 0;
  std::uint32_t files_lost_sync = 0;
  std::uint32_t modules_analyzed = 0;
  std::uint32_t modules_total = 0;
  std::uint32_t proc_blocks_analyzed = 0;
  std::uint32_t proc_blocks_total = 0;
  std::uint32_t instances_analyzed = 0;
  std::uint32_t instances_total = 0;
  std::uint32_t instances_external = 0;
  std::uint32_t instances_tool_gap = 0;
  std::uint32_t rules_total = 0;
  std::uint32_t rules_active = 0;
  std::uint32_t rules_blind = 0;
  std::uint32_t rules_absent = 0;
  std::uint32_t rules_inapplicable = 0;
  std::uint32_t diagnostics = 0;
  std::uint32_t opaque_names = 0;
  OrdinarySubroutineCensus ordinary;   // written flat, without its flag
  ClassCensus classes;                 // written flat, without its flag
  friend bool operator==(const CoverageSummary&, const CoverageSummary&) = default;
};

inline constexpr std::string_view kCoverageSchema = "quor-sv-coverage.v2";

struct CoverageEnvelope {
  std::string schema{kCoverageSchema};
  std::string tool_name{"quor-rtlc"};
  std::string tool_version{"0.1.0"};
  std::vector<FileCoverage> files;
  Tally modules;
  Tally proc_blocks;
  Tally instances;
  ClassCensus classes;
  OrdinarySubroutineCensus ordinary_subroutines;
  ExprCoverage expressions;
  std::vector<RuleCoverage> rules;
  CoverageSummary summary;
  std::vector<ModuleCoverage> module_detail;
  std::vector<ProcCoverage> proc_detail;
  std::vector<InstanceCoverage> instance_detail;
  std::vector<ClassCoverage> class_detail;
  std::vector<RegionCoverage> region_detail;
};

struct CoverageReport {
  // Absent once the per-rule reason counts stopped adding up.
  std::optional<std::map<RuleId, BlindReasons>> rule_reasons{std::in_place};
  std::vector<FileCoverage> files;
  std::vector<ModuleCoverage> modules;
  std::vector<ProcCoverage> procs;
  std::vector<InstanceCoverage> instances;
  std::vector<ClassCoverage> classes;
  std::vector<RegionCoverage> regions;
  ClassSyntaxCoverage class_syntax;
  ExprCoverage expressions;
  std::map<RuleId, RuleSites> rule_sites;
  OrdinarySubroutineCensus ordinary_subroutines;
  std::uint32_t class_forward_declarations = 0;
  std::uint32_t class_unmodelled_regions = 0;

  void merge(CoverageReport other);
  Tally module_tally() const;
  Tally proc_tally() const;
  Tally instance_tally() const;
  ClassCensus class_census() const;
  std::vector<RuleCoverage> rules(std::span<const diag::Diagnostic> diagnostics) const;
  CoverageEnvelope envelope(std::span<const diag::Diagnostic> diagnostics) const;
};

bool rule_reason_totals_match(const std::map<RuleId, RuleSites>& sites,
                              const std::map<RuleId, BlindReasons>& reasons);

// The envelope as JSON indented by two spaces, without a final line feed.
std::string envelope_json(const CoverageEnvelope& env);
// The envelope as JSON in the given layout, without a final line feed.
std::string envelope_json(const CoverageEnvelope& env, quor_json::Layout layout);

}  // namespace quor_rtl_compiler::coverage
