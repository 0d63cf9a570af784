#pragma once
// The rule catalogue rows: fixed data, header-only so that programs that only
// print or explain rules can carry it without linking the compiler library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quor_rtl_compiler::diag {

// Ordered by code: a finding is kept when its confidence is not below the
// sink's minimum.
enum class Severity : std::uint8_t { Info, Warning, Error };
enum class Confidence : std::uint8_t { Unknown, Likely, Certain };

using RuleId = std::uint16_t;

inline constexpr std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
  }
  return "";
}
inline constexpr std::string_view confidence_text(Confidence c) {
  switch (c) {
    case Confidence::Unknown: return "unknown";
    case Confidence::Likely: return "likely";
    case Confidence::Certain: return "certain";
  }
  return "";
}

}  // namespace quor_rtl_compiler::diag

namespace quor_rtl_compiler::catalog {

using diag::Confidence;
using diag::RuleId;
using diag::Severity;

struct CatalogEntry {
  RuleId code;
  std::string_view name;
  Severity severity;
  Confidence default_confidence;
  std::optional<std::string_view> lrm_clause;
  std::optional<std::string_view> kb_entry_id;
  std::optional<std::string_view> wiki_path;
  std::string_view message_template;
  // Paragraphs separated by one empty line.
  std::string_view explain;
  std::span<const std::string_view> related_kb;
};

namespace detail {
inline constexpr std::string_view kRelated1001Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1001{kRelated1001Rows, 0};
inline constexpr std::string_view kRelated1002Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1002{kRelated1002Rows, 0};
inline constexpr std::string_view kRelated1003Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1003{kRelated1003Rows, 0};
inline constexpr std::string_view kRelated1004Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1004{kRelated1004Rows, 0};
inline constexpr std::string_view kRelated1005Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1005{kRelated1005Rows, 0};
inline constexpr std::string_view kRelated1010Rows[] = {"ieee-sv/directive/ifndef", "ieee-sv/directive/elsif", "ieee-sv/directive/endif"};
inline constexpr std::span<const std::string_view> kRelated1010{kRelated1010Rows, 3};
inline constexpr std::string_view kRelated1011Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1011{kRelated1011Rows, 0};
inline constexpr std::string_view kRelated1012Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1012{kRelated1012Rows, 0};
inline constexpr std::string_view kRelated1013Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1013{kRelated1013Rows, 0};
inline constexpr std::string_view kRelated1014Rows[] = {""};
inline constexpr std::span<const std::string_view> kRelated1014{kRelated1014Rows, 0};
inline constexpr std::string_view kRelated1015Rows[] = {"ieee-sv/directive/ifdef"};
inline constexpr std::span<const std::string_view> kRelated1015{kRelated1015Rows, 1};
inline constexpr std::string_view kRelated6001Rows[] = {"sv-9.2.2.2-always-comb", "sv-9.2.2.4-always-ff", "ieee-sv/data-type/net-type"};
inline constexpr std::span<const std::string_view> kRelated6001{kRelated6001Rows, 3};
inline constexpr std::string_view kRelated6002Rows[] = {"ieee-sv/statement/continuous-assignment", "sv-9.2.2.2-always-comb"};
inline constexpr std::span<const std::string_view> kRelated6002{kRelated6002Rows, 2};
inline constexpr std::string_view kRelated6003Rows[] = {"ieee-sv/data-type/net-type", "sv-9.2.2.4-always-ff"};
inline constexpr std::span<const std::string_view> kRelated6003{kRelated6003Rows, 2};
inline constexpr std::string_view kRelated6004Rows[] = {"ieee-sv/statement/continuous-assignment", "ieee-sv/keyword/assign"};
inline constexpr std::span<const std::string_view> kRelated6004{kRelated6004Rows, 2};
inline constexpr std::string_view kRelated6005Rows[] = {"ieee-sv/statement/continuous-assignment", "sv-9.2.2.2-always-comb"};
inline constexpr std::span<const std::string_view> kRelated6005{kRelated6005Rows, 2};
inline constexpr std::string_view kRelated6010Rows[] = {"sv-9.2.2.3-always-latch", "ieee-sv/statement/case"};
inline constexpr std::span<const std::string_view> kRelated6010{kRelated6010Rows, 2};
inline constexpr std::string_view kRelated6011Rows[] = {"ieee-sv/statement/nonblocking-assignment", "ieee-sv/statement/blocking-assignment"};
inline constexpr std::span<const std::string_view> kRelated6011{kRelated6011Rows, 2};
inline constexpr std::string_view kRelated6012Rows[] = {"ieee-sv/statement/blocking-assignment", "ieee-sv/statement/nonblocking-assignment", "sv-9.2.2.2-always-comb"};
inline constexpr std::span<const std::string_view> kRelated6012{kRelated6012Rows, 3};
inline constexpr std::string_view kRelated6013Rows[] = {"ieee-sv/keyword/always"};
inline constexpr std::span<const std::string_view> kRelated6013{kRelated6013Rows, 1};
inline constexpr std::string_view kRelated6014Rows[] = {"ieee-sv/keyword/always", "sv-9.2.2.4-always-ff"};
inline constexpr std::span<const std::string_view> kRelated6014{kRelated6014Rows, 2};
inline constexpr std::string_view kRelated6015Rows[] = {"sv-9.2.2.2-always-comb", "ieee-sv/keyword/always"};
inline constexpr std::span<const std::string_view> kRelated6015{kRelated6015Rows, 2};
inline constexpr std::string_view kRelated6101Rows[] = {"ieee-sv/statement/case", "ieee-sv/statement/casez"};
inline constexpr std::span<const std::string_view> kRelated6101{kRelated6101Rows, 2};
inline constexpr std::string_view kRelated6102Rows[] = {"ieee-sv/operator/logical-equality", "ieee-sv/operator/wildcard-equality"};
inline constexpr std::span<const std::string_view> kRelated6102{kRelated6102Rows, 2};
inline constexpr std::string_view kRelated6103Rows[] = {"ieee-sv/statement/unique-priority-case"};
inline constexpr std::span<const std::string_view> kRelated6103{kRelated6103Rows, 1};
inline constexpr std::string_view kRelated6104Rows[] = {"ieee-sv/statement/case", "ieee-sv/statement/casez"};
inline constexpr std::span<const std::string_view> kRelated6104{kRelated6104Rows, 2};
inline constexpr std::string_view kRelated6105Rows[] = {"ieee-sv/operator/case-equality", "ieee-sv/operator/wildcard-equality"};
inline constexpr std::span<const std::string_view> kRelated6105{kRelated6105Rows, 2};
inline constexpr std::string_view kRelated6202Rows[] = {"ieee-sv/operator/assignment"};
inline constexpr std::span<const std::string_view> kRelated6202{kRelated6202Rows, 1};
inline constexpr std::string_view kRelated6210Rows[] = {"ieee-sv/operator/concatenation", "ieee-sv/keyword/signed", "ieee-sv/operator/indexing-select"};
inline constexpr std::span<const std::string_view> kRelated6210{kRelated6210Rows, 3};
inline constexpr std::string_view kRelated6211Rows[] = {"ieee-sv/operator/relational", "ieee-sv/keyword/signed"};
inline constexpr std::span<const std::string_view> kRelated6211{kRelated6211Rows, 2};
inline constexpr std::string_view kRelated6212Rows[] = {"ieee-sv/operator/logical-equality", "ieee-sv/statement/unique-priority-case"};
inline constexpr std::span<const std::string_view> kRelated6212{kRelated6212Rows, 2};
inline constexpr std::string_view kRelated6220Rows[] = {"ieee-sv/operator/assignment", "ieee-sv/data-type/packed-array"};
inline constexpr std::span<const std::string_view> kRelated6220{kRelated6220Rows, 2};
inline constexpr std::string_view kRelated6221Rows[] = {"ieee-sv/operator/assignment", "ieee-sv/data-type/packed-array"};
inline constexpr std::span<const std::string_view> kRelated6221{kRelated6221Rows, 2};
inline constexpr std::string_view kRelated6222Rows[] = {"ieee-sv/operator/indexed-part-select", "ieee-sv/data-type/packed-array"};
inline constexpr std::span<const std::string_view> kRelated6222{kRelated6222Rows, 2};
inline constexpr std::string_view kRelated6230Rows[] = {"ieee-sv/keyword/signed", "ieee-sv/operator/arithmetic"};
inline constexpr std::span<const std::string_view> kRelated6230{kRelated6230Rows, 2};
inline constexpr std::string_view kRelated6231Rows[] = {"ieee-sv/keyword/signed", "ieee-sv/operator/logical-equality"};
inline constexpr std::span<const std::string_view> kRelated6231{kRelated6231Rows, 2};
inline constexpr std::string_view kRelated6232Rows[] = {"ieee-sv/operator/power", "ieee-sv/data-type/integer-atom"};
inline constexpr std::span<const std::string_view> kRelated6232{kRelated6232Rows, 2};
inline constexpr std::string_view kRelated6301Rows[] = {"ieee-sv/operator/replication", "ieee-sv/concept/literal"};
inline constexpr std::span<const std::string_view> kRelated6301{kRelated6301Rows, 2};
inline constexpr std::string_view kRelated6302Rows[] = {"ieee-sv/operator/concatenation", "ieee-sv/keyword/parameter"};
inline constexpr std::span<const std::string_view> kRelated6302{kRelated6302Rows, 2};
inline constexpr std::string_view kRelated6401Rows[] = {"ieee-sv/concept/port", "ieee-sv/concept/module-instantiation"};
inline constexpr std::span<const std::string_view> kRelated6401{kRelated6401Rows, 2};
inline constexpr std::string_view kRelated6402Rows[] = {"ieee-sv/concept/port", "ieee-sv/concept/module-instantiation"};
inline constexpr std::span<const std::string_view> kRelated6402{kRelated6402Rows, 2};
inline constexpr std::string_view kRelated6403Rows[] = {"ieee-sv/concept/named-port-connection", "ieee-sv/concept/port"};
inline constexpr std::span<const std::string_view> kRelated6403{kRelated6403Rows, 2};
inline constexpr std::string_view kRelated6501Rows[] = {"ieee-sv/sva/concurrent-assertion", "ieee-sv/sva/inferred_clock"};
inline constexpr std::span<const std::string_view> kRelated6501{kRelated6501Rows, 2};
inline constexpr std::string_view kRelated6502Rows[] = {"ieee-sv/sva/concurrent-assertion", "ieee-sv/sva/inferred_disable"};
inline constexpr std::span<const std::string_view> kRelated6502{kRelated6502Rows, 2};
inline constexpr std::string_view kRelated6503Rows[] = {"ieee-sv/sva/deferred-assertion", "ieee-sv/sva/concurrent-assertion"};
inline constexpr std::span<const std::string_view> kRelated6503{kRelated6503Rows, 2};
inline constexpr std::string_view kRelated6504Rows[] = {"ieee-sv/sva/concurrent-assertion", "ieee-sv/sva/inferred_clock"};
inline constexpr std::span<const std::string_view> kRelated6504{kRelated6504Rows, 2};
inline constexpr std::string_view kRelated6505Rows[] = {"ieee-sv/sva/assert-property", "ieee-sv/sva/bind-for-assertions"};
inline constexpr std::span<const std::string_view> kRelated6505{kRelated6505Rows, 2};
inline constexpr std::string_view kRelated7001Rows[] = {"uvm-5.3-uvm-object"};
inline constexpr std::span<const std::string_view> kRelated7001{kRelated7001Rows, 1};
inline constexpr std::string_view kRelated7002Rows[] = {"uvm-13.1-uvm-component"};
inline constexpr std::span<const std::string_view> kRelated7002{kRelated7002Rows, 1};
inline constexpr std::string_view kRelated7003Rows[] = {"ieee-uvm/uvm_analysis_port/_class"};
inline constexpr std::span<const std::string_view> kRelated7003{kRelated7003Rows, 1};
inline constexpr std::string_view kRelated7004Rows[] = {"ieee-uvm/uvm_component/new"};
inline constexpr std::span<const std::string_view> kRelated7004{kRelated7004Rows, 1};
inline constexpr std::string_view kRelated7005Rows[] = {"ieee-uvm/methods/get_next_item-try_next_item", "ieee-uvm/methods/item_done"};
inline constexpr std::span<const std::string_view> kRelated7005{kRelated7005Rows, 2};
inline constexpr std::string_view kRelated7006Rows[] = {"uvm-13.1-uvm-component"};
inline constexpr std::span<const std::string_view> kRelated7006{kRelated7006Rows, 1};
}  // namespace detail

// In ascending code order (lookup is a binary search).
inline constexpr std::array<CatalogEntry, 53> RULES{{
    CatalogEntry{1001, "unexpected-token", Severity::Error, Confidence::Certain, std::nullopt, std::nullopt, std::nullopt,
                 "unexpected {0}, expected {1}",
                 "The parser could not fit this token into any construct it knows at this position. The token run is kept in the tree inside an Error node, and no semantic rule reports inside it, so this will not cascade.",
                 detail::kRelated1001},
    CatalogEntry{1002, "missing-endmodule", Severity::Error, Confidence::Certain, std::nullopt, std::nullopt, std::nullopt,
                 "module '{0}' is never closed; expected 'endmodule'",
                 "A module header was parsed but end of file arrived before the matching endmodule.",
                 detail::kRelated1002},
    CatalogEntry{1003, "unterminated-block-comment", Severity::Error, Confidence::Certain, std::nullopt, std::nullopt, std::nullopt,
                 "block comment opened here is never closed with '*/'",
                 "",
                 detail::kRelated1003},
    CatalogEntry{1004, "unterminated-string-literal", Severity::Error, Confidence::Certain, std::string_view{"5.9"}, std::string_view{"ieee-sv/concept/string-literal"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/string-literal"},
                 "string literal is not closed before end of line",
                 "",
                 detail::kRelated1004},
    CatalogEntry{1005, "unbalanced-delimiter", Severity::Error, Confidence::Certain, std::nullopt, std::nullopt, std::nullopt,
                 "'{0}' opened here has no matching '{1}'",
                 "",
                 detail::kRelated1005},
    CatalogEntry{1010, "unbalanced-conditional-directive", Severity::Error, Confidence::Certain, std::string_view{"22.6"}, std::string_view{"ieee-sv/directive/ifdef"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/ifdef"},
                 "`{0} without a matching `{1}`",
                 "",
                 detail::kRelated1010},
    CatalogEntry{1011, "unknown-compiler-directive", Severity::Warning, Confidence::Likely, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "unrecognised compiler directive `{0}; the rest of the line is ignored",
                 "",
                 detail::kRelated1011},
    CatalogEntry{1012, "macro-argument-count-mismatch", Severity::Error, Confidence::Certain, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} takes {1} argument(s) but {2} were supplied",
                 "",
                 detail::kRelated1012},
    CatalogEntry{1013, "include-file-not-found", Severity::Error, Confidence::Certain, std::string_view{"22.4"}, std::string_view{"ieee-sv/directive/include"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/include"},
                 "cannot open include file \"{0}\" (searched {1} include director(y|ies))",
                 "",
                 detail::kRelated1013},
    CatalogEntry{1014, "recursive-macro-expansion", Severity::Error, Confidence::Certain, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} expands into itself (depth limit {1} reached)",
                 "",
                 detail::kRelated1014},
    CatalogEntry{1015, "undefined-macro", Severity::Warning, Confidence::Likely, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} is used but never defined",
                 "",
                 detail::kRelated1015},
    CatalogEntry{6001, "multiple-drivers", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/statement/continuous-assignment"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/continuous-assignment"},
                 "'{0}' is driven by more than one process ({1} and {2})",
                 "A variable has exactly one driver, by rule. Two always blocks, or an always block and a continuous assign, writing the same variable is an elaboration error.\n\nReported ONLY when both drivers write the WHOLE signal. If either driver writes a bit-select, part-select, array element or struct member, the footprints cannot be proven to overlap and this rule stays silent - splitting disjoint slices of one vector across processes is legal and common. Resolved nets (wire/tri/wand/wor/trireg) and any signal connected to a module instance port are excluded for the same reason.",
                 detail::kRelated6001},
    CatalogEntry{6002, "combinational-self-loop-in-continuous-assign", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/keyword/assign"}, std::string_view{"reference/systemverilog/keywords/ieee-sv/keyword/assign"},
                 "'{0}' appears in its own right-hand side; this continuous assign is a zero-delay combinational loop",
                 "",
                 detail::kRelated6002},
    CatalogEntry{6003, "bit-overlapping-multiple-drivers", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/statement/continuous-assignment"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/continuous-assignment"},
                 "{0} of '{1}' is driven by more than one process ({2} and {3})",
                 "",
                 detail::kRelated6003},
    CatalogEntry{6004, "undriven-signal", Severity::Warning, Confidence::Certain, std::string_view{"6.6"}, std::string_view{"ieee-sv/data-type/net-type"}, std::string_view{"reference/systemverilog/data-types/ieee-sv/data-type/net-type"},
                 "'{0}' is declared and read but never driven",
                 "",
                 detail::kRelated6004},
    CatalogEntry{6005, "combinational-loop", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/keyword/assign"}, std::string_view{"reference/systemverilog/keywords/ieee-sv/keyword/assign"},
                 "combinational loop: {0}",
                 "",
                 detail::kRelated6005},
    CatalogEntry{6010, "inferred-latch-in-always-comb", Severity::Warning, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'{0}' is not assigned on every path through this always_comb; synthesis will infer a latch",
                 "",
                 detail::kRelated6010},
    CatalogEntry{6011, "nonblocking-assignment-in-always-comb", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "non-blocking assignment '<=' to '{0}' inside always_comb; use blocking '='",
                 "",
                 detail::kRelated6011},
    CatalogEntry{6012, "blocking-assignment-in-always-ff", Severity::Warning, Confidence::Certain, std::string_view{"9.2.2.4"}, std::string_view{"sv-9.2.2.4-always-ff"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.4-always-ff"},
                 "blocking assignment '=' to '{0}' inside always_ff; use non-blocking '<='",
                 "",
                 detail::kRelated6012},
    CatalogEntry{6013, "always-star-instead-of-always-comb", Severity::Info, Confidence::Likely, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'always @(*)' models combinational logic; prefer 'always_comb'",
                 "",
                 detail::kRelated6013},
    CatalogEntry{6014, "timing-control-in-always-comb", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'{0}' is not allowed inside always_comb",
                 "",
                 detail::kRelated6014},
    CatalogEntry{6015, "extra-timing-control-in-always-ff", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.4"}, std::string_view{"sv-9.2.2.4-always-ff"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.4-always-ff"},
                 "'{0}' inside always_ff; exactly one event control is allowed, and it belongs in the header",
                 "",
                 detail::kRelated6015},
    CatalogEntry{6101, "casex-in-synthesizable-rtl", Severity::Warning, Confidence::Certain, std::string_view{"12.5.1"}, std::string_view{"ieee-sv/statement/casex"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/casex"},
                 "'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'",
                 "",
                 detail::kRelated6101},
    CatalogEntry{6102, "case-equality-in-synthesizable-context", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/case-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/case-equality"},
                 "'{0}' has no hardware equivalent; in synthesizable logic use '{1}'",
                 "",
                 detail::kRelated6102},
    CatalogEntry{6103, "duplicate-case-default", Severity::Error, Confidence::Certain, std::string_view{"12.5"}, std::string_view{"ieee-sv/statement/case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/case"},
                 "this case statement already has a 'default' item",
                 "",
                 detail::kRelated6103},
    CatalogEntry{6104, "unique-priority-case-without-default", Severity::Warning, Confidence::Likely, std::string_view{"12.5.3"}, std::string_view{"ieee-sv/statement/unique-priority-case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/unique-priority-case"},
                 "'{0} case' covers {1} of the {2} values a {3}-bit selector can take, and has no default",
                 "",
                 detail::kRelated6104},
    CatalogEntry{6105, "equality-with-x-or-z-literal", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/logical-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/logical-equality"},
                 "'{0}' against '{1}', which carries an x or z bit: the equality can never be confirmed",
                 "",
                 detail::kRelated6105},
    CatalogEntry{6202, "port-width-truncation", Severity::Warning, Confidence::Certain, std::string_view{"23.3"}, std::string_view{"ieee-sv/concept/module-instantiation"}, std::string_view{"reference/systemverilog/interfaces-modules/ieee-sv/concept/module-instantiation"},
                 "the connection to port '{0}' of '{1}' loses bits: the destination holds {2}, the source needs {3}",
                 "",
                 detail::kRelated6202},
    CatalogEntry{6210, "implicit-truncation", Severity::Warning, Confidence::Certain, std::string_view{"11.4.1"}, std::string_view{"ieee-sv/operator/assignment"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/assignment"},
                 "'{0}' is {1} bits wide but the right-hand side needs {2}; the high bits are dropped",
                 "",
                 detail::kRelated6210},
    CatalogEntry{6211, "comparison-out-of-range", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/logical-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/logical-equality"},
                 "this comparison is always {0}: '{1}' is {2} bits wide and can never equal {3}",
                 "",
                 detail::kRelated6211},
    CatalogEntry{6212, "case-item-out-of-selector-range", Severity::Warning, Confidence::Certain, std::string_view{"12.5"}, std::string_view{"ieee-sv/statement/case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/case"},
                 "this case item can never match: the selector '{0}' is {1} bits wide and can never equal {2}",
                 "",
                 detail::kRelated6212},
    CatalogEntry{6220, "constant-index-out-of-declared-range", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "index {0} is outside the declared range of '{1}' ([{2}:{3}])",
                 "",
                 detail::kRelated6220},
    CatalogEntry{6221, "part-select-direction-reversed", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "part-select '[{0}:{1}]' runs against the declared direction of '{2}' ([{3}:{4}]); the left bound must address the more significant bit",
                 "",
                 detail::kRelated6221},
    CatalogEntry{6222, "part-select-out-of-declared-range", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "part-select [{0}:{1}] reaches outside the declared range of '{2}' ([{3}:{4}])",
                 "",
                 detail::kRelated6222},
    CatalogEntry{6230, "arithmetic-right-shift-on-unsigned-operand", Severity::Warning, Confidence::Certain, std::string_view{"11.4.10"}, std::string_view{"ieee-sv/operator/shift"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/shift"},
                 "'>>>' on the unsigned operand '{0}' fills with zeros, exactly like '>>'; wrap it in $signed() or declare it signed",
                 "",
                 detail::kRelated6230},
    CatalogEntry{6231, "signed-unsigned-mixed-comparison", Severity::Warning, Confidence::Certain, std::string_view{"11.4.4"}, std::string_view{"ieee-sv/operator/relational"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/relational"},
                 "'{0}' compares a signed value against an unsigned one; §11.8.1 makes the WHOLE comparison unsigned, so negatives compare as large positives",
                 "",
                 detail::kRelated6231},
    CatalogEntry{6232, "division-or-modulo-by-zero", Severity::Warning, Confidence::Certain, std::string_view{"11.4.3"}, std::string_view{"ieee-sv/operator/arithmetic"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/arithmetic"},
                 "'{0}' by a divisor that folds to zero; the result is all-x",
                 "",
                 detail::kRelated6232},
    CatalogEntry{6301, "unsized-literal-in-concatenation", Severity::Error, Confidence::Certain, std::string_view{"11.4.12"}, std::string_view{"ieee-sv/operator/concatenation"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/concatenation"},
                 "unsized constant '{0}' in a concatenation; give it a size (e.g. 3'd5)",
                 "",
                 detail::kRelated6301},
    CatalogEntry{6302, "non-constant-replication-count", Severity::Error, Confidence::Certain, std::string_view{"11.4.12.1"}, std::string_view{"ieee-sv/operator/replication"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/replication"},
                 "replication count '{0}' is a variable; it must be an elaboration-time constant",
                 "",
                 detail::kRelated6302},
    CatalogEntry{6401, "port-left-unconnected", Severity::Warning, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/named-port-connection"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/named-port-connection"},
                 "input port '{0}' of '{1}' is not connected; it will read as x",
                 "",
                 detail::kRelated6401},
    CatalogEntry{6402, "no-such-port", Severity::Error, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/named-port-connection"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/named-port-connection"},
                 "'{0}' is not a port of '{1}'",
                 "",
                 detail::kRelated6402},
    CatalogEntry{6403, "too-many-positional-connections", Severity::Error, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/module-instantiation"}, std::string_view{"reference/systemverilog/interfaces-modules/ieee-sv/concept/module-instantiation"},
                 "'{0}' has {1} ports but this instance connects {2} by position",
                 "",
                 detail::kRelated6403},
    CatalogEntry{6501, "concurrent-assertion-without-clock", Severity::Warning, Confidence::Certain, std::string_view{"16.16"}, std::string_view{"ieee-sv/sva/clock-resolution"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/sva/clock-resolution"},
                 "this concurrent {0} has no clock: no clocking event, no enclosing clocked block, and no 'default clocking' in '{1}'",
                 "",
                 detail::kRelated6501},
    CatalogEntry{6502, "concurrent-assertion-without-disable-iff", Severity::Warning, Confidence::Certain, std::string_view{"16.12.2"}, std::string_view{"ieee-sv/sva/disable-iff"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/sva/disable-iff"},
                 "this concurrent {0} is not disabled during reset: no 'disable iff' and no 'default disable iff' in '{1}'",
                 "",
                 detail::kRelated6502},
    CatalogEntry{6503, "immediate-assertion-in-combinational-block", Severity::Warning, Confidence::Certain, std::string_view{"16.3"}, std::string_view{"ieee-sv/sva/immediate-assertion"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/immediate-assertion"},
                 "immediate '{0}' inside {1} fires on combinational glitches; use the deferred form ('{0} #0')",
                 "",
                 detail::kRelated6503},
    CatalogEntry{6504, "sampled-value-function-in-immediate-assertion", Severity::Warning, Confidence::Certain, std::string_view{"16.3"}, std::string_view{"ieee-sv/sva/immediate-assertion"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/immediate-assertion"},
                 "'{0}' compares values ACROSS clock ticks, but this immediate assertion is nontemporal and has no clock",
                 "",
                 detail::kRelated6504},
    CatalogEntry{6505, "property-declared-but-never-asserted", Severity::Warning, Confidence::Certain, std::string_view{"16.12"}, std::string_view{"ieee-sv/sva/property"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/property"},
                 "property '{0}' is declared but never asserted, assumed or covered; it checks nothing",
                 "",
                 detail::kRelated6505},
    CatalogEntry{7001, "uvm-factory-utils-kind-mismatch", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "class '{0}' uses '{1}', which registers a {2}; use '{3}' for this inheritance chain",
                 "",
                 detail::kRelated7001},
    CatalogEntry{7002, "uvm-component-constructor-missing-super-new", Severity::Warning, Confidence::Certain, std::string_view{"13.1.2.1"}, std::string_view{"ieee-uvm/uvm_component/new"}, std::string_view{"reference/uvm/methods/ieee-uvm/uvm_component/new"},
                 "uvm_component descendant '{0}' has an explicit constructor that does not call super.new(name, parent)",
                 "",
                 detail::kRelated7002},
    CatalogEntry{7003, "uvm-tlm-connect-outside-connect-phase", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "TLM endpoint '{0}' is connected in '{1}', not connect_phase",
                 "",
                 detail::kRelated7003},
    CatalogEntry{7004, "uvm-component-config-get-outside-build-phase", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "uvm_component descendant '{0}' calls uvm_config_db::get in '{1}', not build_phase",
                 "",
                 detail::kRelated7004},
    CatalogEntry{7005, "uvm-driver-item-protocol-imbalance", Severity::Warning, Confidence::Certain, std::string_view{"13.7"}, std::string_view{"uvm-13.7-uvm-driver"}, std::string_view{"reference/uvm/components/uvm-13.7-uvm-driver"},
                 "uvm_driver descendant '{0}' has an unbalanced item protocol: {1}",
                 "get_next_item borrows one request from the sequencer and item_done releases exactly that request. Omitting item_done blocks the sequence's finish_item forever; asking for another request before releasing the first violates the same one-in/one-out protocol.\n\nThe rule handles a linear sequence of direct seq_item_port calls, including the canonical forever loop. Calls under branches, nested loops or forked control are not flattened into a guess; those sites stay blind and silent.",
                 detail::kRelated7005},
    CatalogEntry{7006, "uvm-analysis-port-used-before-construction", Severity::Warning, Confidence::Certain, std::string_view{"12.2.10.1"}, std::string_view{"uvm-12.2.10.1-uvm-analysis-port"}, std::string_view{"reference/uvm/tlm/uvm-12.2.10.1-uvm-analysis-port"},
                 "uvm_analysis_port '{0}' in '{1}' is written but is never assigned new in its declaration or any complete method body",
                 "",
                 detail::kRelated7006},
}};

// Rule codes of the front end, named where they are produced.
inline constexpr RuleId kUnexpectedToken = 1001;
inline constexpr RuleId kMissingEndmodule = 1002;
inline constexpr RuleId kUnterminatedBlockComment = 1003;
inline constexpr RuleId kUnterminatedString = 1004;
inline constexpr RuleId kUnbalancedDelimiter = 1005;
inline constexpr RuleId kUnbalancedConditional = 1010;
inline constexpr RuleId kUnknownDirective = 1011;
inline constexpr RuleId kMacroArgCount = 1012;
inline constexpr RuleId kIncludeNotFound = 1013;
inline constexpr RuleId kRecursiveMacro = 1014;
inline constexpr RuleId kUndefinedMacro = 1015;

// The row of a code, or null when no rule has it.
inline constexpr const CatalogEntry* lookup(RuleId code) {
  std::size_t lo = 0;
  std::size_t hi = RULES.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (RULES[mid].code < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return (lo < RULES.size() && RULES[lo].code == code) ? &RULES[lo] : nullptr;
}

}  // namespace quor_rtl_compiler::catalog
