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
                 "A block comment starts with /* and ends at the first */ after it. End of input arrived first, so everything from the opening /* to the end of the unit is comment text and nothing in it is analysed.\n\nClose the comment. Block comments do not nest: a /* inside a comment does not need its own */.",
                 detail::kRelated1003},
    CatalogEntry{1004, "unterminated-string-literal", Severity::Error, Confidence::Certain, std::string_view{"5.9"}, std::string_view{"ieee-sv/concept/string-literal"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/string-literal"},
                 "string literal is not closed before end of line",
                 "A string literal must be closed by a quotation mark on the same line; a line break inside it is only allowed when escaped with a backslash. The literal is cut at the end of the line and the rest of the line is read as ordinary tokens.\n\nAdd the closing quotation mark, or escape the line break if the text is meant to go on.",
                 detail::kRelated1004},
    CatalogEntry{1005, "unbalanced-delimiter", Severity::Error, Confidence::Certain, std::nullopt, std::nullopt, std::nullopt,
                 "'{0}' opened here has no matching '{1}'",
                 "A bracket, brace or parenthesis was opened and the construct ended without its partner. The parser closes the construct where it stopped and reports the opening delimiter once; the text it could not fit becomes an Error node and later rules stay silent inside it.",
                 detail::kRelated1005},
    CatalogEntry{1010, "unbalanced-conditional-directive", Severity::Error, Confidence::Certain, std::string_view{"22.6"}, std::string_view{"ieee-sv/directive/ifdef"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/ifdef"},
                 "`{0} without a matching `{1}`",
                 "Every `ifdef, `ifndef, `elsif and `else needs the directive that completes it, and every `endif, `else or `elsif needs an open conditional. A conditional left open swallows or exposes the rest of the file depending on its condition, so the lines it governs are not analysed.\n\nMatch the directives up; the unbalanced directive is reported where it stands.",
                 detail::kRelated1010},
    CatalogEntry{1011, "unknown-compiler-directive", Severity::Warning, Confidence::Likely, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "unrecognised compiler directive `{0}; the rest of the line is ignored",
                 "The directive is not one of the compiler directives of the standard, and no macro of that name is defined. The preprocessor ignores the rest of the line, so tool-specific directives do not stop the check; the ignored text is not analysed.",
                 detail::kRelated1011},
    CatalogEntry{1012, "macro-argument-count-mismatch", Severity::Error, Confidence::Certain, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} takes {1} argument(s) but {2} were supplied",
                 "A macro defined with formal arguments must be used with an argument list that supplies each argument that has no default, and no more arguments than it declares. The use is not expanded, its text is left out of the unit and nothing inside it is analysed.",
                 detail::kRelated1012},
    CatalogEntry{1013, "include-file-not-found", Severity::Error, Confidence::Certain, std::string_view{"22.4"}, std::string_view{"ieee-sv/directive/include"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/include"},
                 "cannot open include file \"{0}\" (searched {1} include director(y|ies))",
                 "The file named by an `include directive was not found relative to the including file, the current directory or any include directory given with -I. Without the included text the unit cannot be understood, so the whole unit is treated as a region that was not analysed and findings inside it are withheld.\n\nAdd the directory that holds the file with -I, or correct the name.",
                 detail::kRelated1013},
    CatalogEntry{1014, "recursive-macro-expansion", Severity::Error, Confidence::Certain, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} expands into itself (depth limit {1} reached)",
                 "The macro expands, directly or through other macros, into a use of itself. Expansion stops at the depth limit; the text of the use is left out of the unit and is not analysed.",
                 detail::kRelated1014},
    CatalogEntry{1015, "undefined-macro", Severity::Warning, Confidence::Likely, std::string_view{"22.5"}, std::string_view{"ieee-sv/directive/define"}, std::string_view{"reference/systemverilog/lexical-conventions/ieee-sv/directive/define"},
                 "macro `{0} is used but never defined",
                 "The macro is used but no `define for it was seen before the use, in this file, its includes or on the command line (-D). The use expands to nothing, so the surrounding code may look different from what a tool that knows the macro would see; findings in that region are weighed accordingly.\n\nDefine the macro with -D NAME[=VALUE], or include the file that defines it.",
                 detail::kRelated1015},
    CatalogEntry{6001, "multiple-drivers", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/statement/continuous-assignment"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/continuous-assignment"},
                 "'{0}' is driven by more than one process ({1} and {2})",
                 "A variable has exactly one driver, by rule. Two always blocks, or an always block and a continuous assign, writing the same variable is an elaboration error.\n\nReported ONLY when both drivers write the WHOLE signal. If either driver writes a bit-select, part-select, array element or struct member, the footprints cannot be proven to overlap and this rule stays silent - splitting disjoint slices of one vector across processes is legal and common. Resolved nets (wire/tri/wand/wor/trireg) and any signal connected to a module instance port are excluded for the same reason.",
                 detail::kRelated6001},
    CatalogEntry{6002, "combinational-self-loop-in-continuous-assign", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/keyword/assign"}, std::string_view{"reference/systemverilog/keywords/ieee-sv/keyword/assign"},
                 "'{0}' appears in its own right-hand side; this continuous assign is a zero-delay combinational loop",
                 "A continuous assignment whose right-hand side reads its own target forms a zero-delay loop: every change of the target re-evaluates the assignment, which changes the target again. Simulators oscillate or settle arbitrarily; synthesis produces a combinational loop.\n\nReported only when the target itself, not just another slice of it, appears on the right-hand side.",
                 detail::kRelated6002},
    CatalogEntry{6003, "bit-overlapping-multiple-drivers", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/statement/continuous-assignment"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/continuous-assignment"},
                 "{0} of '{1}' is driven by more than one process ({2} and {3})",
                 "Two processes write overlapping bits of the same variable. A variable has exactly one driver per bit; the overlap is an elaboration error and hides which process wins.\n\nReported only when both bit ranges are known constants and they share at least one bit. Disjoint slices written by different processes are legal and stay silent.",
                 detail::kRelated6003},
    CatalogEntry{6004, "undriven-signal", Severity::Warning, Confidence::Certain, std::string_view{"6.6"}, std::string_view{"ieee-sv/data-type/net-type"}, std::string_view{"reference/systemverilog/data-types/ieee-sv/data-type/net-type"},
                 "'{0}' is declared and read but never driven",
                 "The signal is declared and read, but nothing assigns it: no continuous assignment, no procedural assignment and no connection to an output port. It reads as x (or z for a net) in simulation, and synthesis ties it to an arbitrary value.\n\nSignals connected to instance ports, hierarchical references and interface members are not judged, because their drivers may lie outside what the checker sees.",
                 detail::kRelated6004},
    CatalogEntry{6005, "combinational-loop", Severity::Error, Confidence::Certain, std::string_view{"10.3"}, std::string_view{"ieee-sv/keyword/assign"}, std::string_view{"reference/systemverilog/keywords/ieee-sv/keyword/assign"},
                 "combinational loop: {0}",
                 "A chain of continuous assignments or combinational blocks feeds back into itself without a clocked element on the way. Such a loop has no stable value in general and synthesis either rejects it or builds an oscillator.\n\nThe message lists the signals around the loop. Only loops through whole signals are reported; a path through a select is not assumed to close the loop.",
                 detail::kRelated6005},
    CatalogEntry{6010, "inferred-latch-in-always-comb", Severity::Warning, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'{0}' is not assigned on every path through this always_comb; synthesis will infer a latch",
                 "An always_comb block must assign each variable it writes on every path through the block; a path that leaves the variable unassigned keeps its old value, which needs storage. Synthesis infers a latch, and tools warn that the block is not combinational.\n\nAssign a default value at the top of the block, or complete every if with an else and every case with a default. Paths the checker cannot follow (loops it cannot unroll, calls) keep the rule silent.",
                 detail::kRelated6010},
    CatalogEntry{6011, "nonblocking-assignment-in-always-comb", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "non-blocking assignment '<=' to '{0}' inside always_comb; use blocking '='",
                 "always_comb describes combinational logic, which is modelled with blocking assignments. A non-blocking assignment delays the update to the end of the time step, so later statements of the same block read the old value and simulation no longer matches the synthesised logic.\n\nUse '=' inside always_comb.",
                 detail::kRelated6011},
    CatalogEntry{6012, "blocking-assignment-in-always-ff", Severity::Warning, Confidence::Certain, std::string_view{"9.2.2.4"}, std::string_view{"sv-9.2.2.4-always-ff"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.4-always-ff"},
                 "blocking assignment '=' to '{0}' inside always_ff; use non-blocking '<='",
                 "always_ff describes registers, which are modelled with non-blocking assignments so that every register samples its inputs before any of them changes. A blocking assignment makes the result depend on the order of the blocks and can hide a race between them.\n\nUse '<=' for every variable that always_ff stores. A blocking assignment to a temporary that is declared inside the block is not reported.",
                 detail::kRelated6012},
    CatalogEntry{6013, "always-star-instead-of-always-comb", Severity::Info, Confidence::Likely, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'always @(*)' models combinational logic; prefer 'always_comb'",
                 "always @(*) infers its sensitivity list from the block, but misses changes of signals read only in called functions and runs nothing at time zero. always_comb has neither problem and lets tools check that the block really is combinational.",
                 detail::kRelated6013},
    CatalogEntry{6014, "timing-control-in-always-comb", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.2"}, std::string_view{"sv-9.2.2.2-always-comb"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.2-always-comb"},
                 "'{0}' is not allowed inside always_comb",
                 "always_comb must not block: delays, event controls and wait statements are not allowed inside it. The block is meant to run to completion whenever one of its inputs changes.\n\nMove the timing to a testbench process, or use a clocked always_ff if the block is meant to store values.",
                 detail::kRelated6014},
    CatalogEntry{6015, "extra-timing-control-in-always-ff", Severity::Error, Confidence::Certain, std::string_view{"9.2.2.4"}, std::string_view{"sv-9.2.2.4-always-ff"}, std::string_view{"reference/systemverilog/keywords/sv-9.2.2.4-always-ff"},
                 "'{0}' inside always_ff; exactly one event control is allowed, and it belongs in the header",
                 "always_ff must contain exactly one event control, the one in its header, so that the block describes a register clocked by that event. A second event control or a delay inside the block has no hardware meaning and synthesis rejects it.",
                 detail::kRelated6015},
    CatalogEntry{6101, "casex-in-synthesizable-rtl", Severity::Warning, Confidence::Certain, std::string_view{"12.5.1"}, std::string_view{"ieee-sv/statement/casex"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/casex"},
                 "'casex' masks x and z in the case EXPRESSION as well as the items; prefer 'casez'",
                 "casex treats x and z as wildcards in both the case expression and the items. An x on the selector in simulation then matches the first item and hides the unknown instead of propagating it, so simulation and synthesis disagree.\n\ncasez masks only z (written ?) and only where the designer wrote it; prefer it, or case ... inside.",
                 detail::kRelated6101},
    CatalogEntry{6102, "case-equality-in-synthesizable-context", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/case-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/case-equality"},
                 "'{0}' has no hardware equivalent; in synthesizable logic use '{1}'",
                 "The case equality operators compare x and z as values. Hardware has no x or z, so synthesis either rejects the comparison or treats it as plain equality, and simulation of the RTL no longer matches the gates.\n\nUse the logical equality operators in synthesizable code; keep === and !== for testbenches and assertions.",
                 detail::kRelated6102},
    CatalogEntry{6103, "duplicate-case-default", Severity::Error, Confidence::Certain, std::string_view{"12.5"}, std::string_view{"ieee-sv/statement/case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/case"},
                 "this case statement already has a 'default' item",
                 "A case statement may have only one default item. The second default can never be reached; it is usually a copy-and-paste leftover and hides which statement the designer meant.",
                 detail::kRelated6103},
    CatalogEntry{6104, "unique-priority-case-without-default", Severity::Warning, Confidence::Likely, std::string_view{"12.5.3"}, std::string_view{"ieee-sv/statement/unique-priority-case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/unique-priority-case"},
                 "'{0} case' covers {1} of the {2} values a {3}-bit selector can take, and has no default",
                 "unique and priority tell synthesis that the listed items cover every value the selector takes, so the logic for other values may be anything. When the items do not cover every value and there is no default, that promise is false and simulation reports a violation that the gates do not show.\n\nAdd a default item or cover the remaining values. Reported only when the selector width is known and the items are constants.",
                 detail::kRelated6104},
    CatalogEntry{6105, "equality-with-x-or-z-literal", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/logical-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/logical-equality"},
                 "'{0}' against '{1}', which carries an x or z bit: the equality can never be confirmed",
                 "Equality with a literal that carries x or z bits is never true in simulation: the result is x whenever an operand bit is x or z. The comparison silently never matches.\n\nUse a wildcard equality (==?) or casez to treat those bits as don't-care, or === in a testbench.",
                 detail::kRelated6105},
    CatalogEntry{6202, "port-width-truncation", Severity::Warning, Confidence::Certain, std::string_view{"23.3"}, std::string_view{"ieee-sv/concept/module-instantiation"}, std::string_view{"reference/systemverilog/interfaces-modules/ieee-sv/concept/module-instantiation"},
                 "the connection to port '{0}' of '{1}' loses bits: the destination holds {2}, the source needs {3}",
                 "The source connected to the port is wider than the port, so its upper bits are dropped silently at the boundary.\n\nReported only when both widths are known after parameters are resolved. Connect a matching slice, or widen the port.",
                 detail::kRelated6202},
    CatalogEntry{6210, "implicit-truncation", Severity::Warning, Confidence::Certain, std::string_view{"11.4.1"}, std::string_view{"ieee-sv/operator/assignment"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/assignment"},
                 "'{0}' is {1} bits wide but the right-hand side needs {2}; the high bits are dropped",
                 "The right-hand side needs more bits than the target holds, so the assignment drops its upper bits without a warning in simulation.\n\nThe width needed is the number of significant bits the expression can actually produce, not its declared width, so sign extension and constant zeros do not count. Reported only when both widths are known.",
                 detail::kRelated6210},
    CatalogEntry{6211, "comparison-out-of-range", Severity::Warning, Confidence::Certain, std::string_view{"11.4.5"}, std::string_view{"ieee-sv/operator/logical-equality"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/logical-equality"},
                 "this comparison is always {0}: '{1}' is {2} bits wide and can never equal {3}",
                 "The comparison can never change its result: the constant lies outside every value the narrower operand can hold. The condition is either dead code or a width mistake.\n\nReported only when the operand's width and signedness are known and the other side is a constant.",
                 detail::kRelated6211},
    CatalogEntry{6212, "case-item-out-of-selector-range", Severity::Warning, Confidence::Certain, std::string_view{"12.5"}, std::string_view{"ieee-sv/statement/case"}, std::string_view{"reference/systemverilog/procedural-statements/ieee-sv/statement/case"},
                 "this case item can never match: the selector '{0}' is {1} bits wide and can never equal {2}",
                 "The case item is a constant that the selector cannot take, given its width. The item can never be selected.\n\nReported only when the selector width is known and the item folds to a constant.",
                 detail::kRelated6212},
    CatalogEntry{6220, "constant-index-out-of-declared-range", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "index {0} is outside the declared range of '{1}' ([{2}:{3}])",
                 "A constant index addresses an element or bit outside the range the variable was declared with. Reading it gives x; writing it is ignored.\n\nReported only when both the declared range and the index are known constants.",
                 detail::kRelated6220},
    CatalogEntry{6221, "part-select-direction-reversed", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "part-select '[{0}:{1}]' runs against the declared direction of '{2}' ([{3}:{4}]); the left bound must address the more significant bit",
                 "A part-select must name its bounds in the same direction as the declaration: [msb:lsb] for a vector declared [msb:lsb]. A reversed select is illegal, and tools that accept it read the bits in an unexpected order.",
                 detail::kRelated6221},
    CatalogEntry{6222, "part-select-out-of-declared-range", Severity::Warning, Confidence::Certain, std::string_view{"11.5.1"}, std::string_view{"ieee-sv/operator/indexing-select"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/indexing-select"},
                 "part-select [{0}:{1}] reaches outside the declared range of '{2}' ([{3}:{4}])",
                 "A constant part-select reaches bits outside the declared range. The missing bits read as x and writes to them are lost.\n\nReported only when the declared range and both bounds are known constants.",
                 detail::kRelated6222},
    CatalogEntry{6230, "arithmetic-right-shift-on-unsigned-operand", Severity::Warning, Confidence::Certain, std::string_view{"11.4.10"}, std::string_view{"ieee-sv/operator/shift"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/shift"},
                 "'>>>' on the unsigned operand '{0}' fills with zeros, exactly like '>>'; wrap it in $signed() or declare it signed",
                 "The arithmetic right shift '>>>' fills with the sign bit only when the operand is signed. On an unsigned operand it fills with zeros, exactly like '>>', which is rarely what was meant.\n\nCast the operand with $signed() or declare it signed.",
                 detail::kRelated6230},
    CatalogEntry{6231, "signed-unsigned-mixed-comparison", Severity::Warning, Confidence::Certain, std::string_view{"11.4.4"}, std::string_view{"ieee-sv/operator/relational"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/relational"},
                 "'{0}' compares a signed value against an unsigned one; §11.8.1 makes the WHOLE comparison unsigned, so negatives compare as large positives",
                 "When one operand of a relational or equality operator is unsigned, the whole comparison is unsigned: a negative signed operand is reinterpreted as a large positive number. Comparisons against negative values then give the wrong answer.\n\nCast both sides to the same signedness. Reported only when the signedness of both operands is known.",
                 detail::kRelated6231},
    CatalogEntry{6232, "division-or-modulo-by-zero", Severity::Warning, Confidence::Certain, std::string_view{"11.4.3"}, std::string_view{"ieee-sv/operator/arithmetic"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/arithmetic"},
                 "'{0}' by a divisor that folds to zero; the result is all-x",
                 "A division or modulo whose divisor is a constant zero gives an all-x result in simulation and is undefined in synthesis.\n\nReported only when the divisor folds to zero at elaboration time, for example through a parameter.",
                 detail::kRelated6232},
    CatalogEntry{6301, "unsized-literal-in-concatenation", Severity::Error, Confidence::Certain, std::string_view{"11.4.12"}, std::string_view{"ieee-sv/operator/concatenation"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/concatenation"},
                 "unsized constant '{0}' in a concatenation; give it a size (e.g. 3'd5)",
                 "An unsized constant in a concatenation has no defined width, so the width of the concatenation is undefined. The standard makes this an error.\n\nGive the constant a size, for example 3'd5.",
                 detail::kRelated6301},
    CatalogEntry{6302, "non-constant-replication-count", Severity::Error, Confidence::Certain, std::string_view{"11.4.12.1"}, std::string_view{"ieee-sv/operator/replication"}, std::string_view{"reference/systemverilog/operators-expressions/ieee-sv/operator/replication"},
                 "replication count '{0}' is a variable; it must be an elaboration-time constant",
                 "The replication count must be a constant known at elaboration time, because it decides the width of the result. A variable count is an error.\n\nUse a parameter, or build the value with a loop.",
                 detail::kRelated6302},
    CatalogEntry{6401, "port-left-unconnected", Severity::Warning, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/named-port-connection"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/named-port-connection"},
                 "input port '{0}' of '{1}' is not connected; it will read as x",
                 "An input port of the instantiated module has no connection, so it reads as z (x through logic) in simulation and is left to the synthesis tool's choice.\n\nConnect the port, or connect it explicitly to a constant. Ports with a default value and instances whose module is not visible are not judged.",
                 detail::kRelated6401},
    CatalogEntry{6402, "no-such-port", Severity::Error, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/named-port-connection"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/concept/named-port-connection"},
                 "'{0}' is not a port of '{1}'",
                 "A named port connection names a port that the instantiated module does not declare. The connection is an elaboration error.\n\nReported only when the module's declaration is visible to the checker and its port list is fully understood.",
                 detail::kRelated6402},
    CatalogEntry{6403, "too-many-positional-connections", Severity::Error, Confidence::Certain, std::string_view{"23.3.2"}, std::string_view{"ieee-sv/concept/module-instantiation"}, std::string_view{"reference/systemverilog/interfaces-modules/ieee-sv/concept/module-instantiation"},
                 "'{0}' has {1} ports but this instance connects {2} by position",
                 "A positional connection list connects more expressions than the module has ports. The extra connections have nowhere to go and are an elaboration error.\n\nReported only when the module's declaration is visible and its port list is fully understood.",
                 detail::kRelated6403},
    CatalogEntry{6501, "concurrent-assertion-without-clock", Severity::Warning, Confidence::Certain, std::string_view{"16.16"}, std::string_view{"ieee-sv/sva/clock-resolution"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/sva/clock-resolution"},
                 "this concurrent {0} has no clock: no clocking event, no enclosing clocked block, and no 'default clocking' in '{1}'",
                 "A concurrent assertion is evaluated at a clock. When it names no clocking event, is not inside a clocked always block and the module has no default clocking, there is no clock to sample it with and the assertion is an error.\n\nAdd @(posedge clk) to the property, or declare a default clocking block.",
                 detail::kRelated6501},
    CatalogEntry{6502, "concurrent-assertion-without-disable-iff", Severity::Warning, Confidence::Certain, std::string_view{"16.12.2"}, std::string_view{"ieee-sv/sva/disable-iff"}, std::string_view{"reference/systemverilog/language-concepts/ieee-sv/sva/disable-iff"},
                 "this concurrent {0} is not disabled during reset: no 'disable iff' and no 'default disable iff' in '{1}'",
                 "A concurrent assertion without disable iff also checks during reset, where most properties do not hold, and reports failures that are not design errors.\n\nAdd disable iff (reset) to the property, or declare a default disable iff for the module.",
                 detail::kRelated6502},
    CatalogEntry{6503, "immediate-assertion-in-combinational-block", Severity::Warning, Confidence::Certain, std::string_view{"16.3"}, std::string_view{"ieee-sv/sva/immediate-assertion"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/immediate-assertion"},
                 "immediate '{0}' inside {1} fires on combinational glitches; use the deferred form ('{0} #0')",
                 "An immediate assertion in a combinational block is evaluated every time the block runs, including on the intermediate values of a glitch within one time step. It fails on values that the design never settles on.\n\nUse the deferred form (assert #0 or assert final), which reports only the settled value.",
                 detail::kRelated6503},
    CatalogEntry{6504, "sampled-value-function-in-immediate-assertion", Severity::Warning, Confidence::Certain, std::string_view{"16.3"}, std::string_view{"ieee-sv/sva/immediate-assertion"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/immediate-assertion"},
                 "'{0}' compares values ACROSS clock ticks, but this immediate assertion is nontemporal and has no clock",
                 "Sampled-value functions such as $past, $rose and $stable compare values at successive clock ticks. An immediate assertion has no clock, so the comparison has no defined meaning.\n\nMove the check into a concurrent assertion with a clocking event.",
                 detail::kRelated6504},
    CatalogEntry{6505, "property-declared-but-never-asserted", Severity::Warning, Confidence::Certain, std::string_view{"16.12"}, std::string_view{"ieee-sv/sva/property"}, std::string_view{"reference/systemverilog/assertions-coverage/ieee-sv/sva/property"},
                 "property '{0}' is declared but never asserted, assumed or covered; it checks nothing",
                 "A property declaration by itself checks nothing; only assert, assume or cover statements use it. An unused property is usually an assertion that was meant to be written and never was.\n\nReported only when no directive in the same unit names the property; properties used through bind are not seen.",
                 detail::kRelated6505},
    CatalogEntry{7001, "uvm-factory-utils-kind-mismatch", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "class '{0}' uses '{1}', which registers a {2}; use '{3}' for this inheritance chain",
                 "The factory registration macro must match the class kind: components register with the component utils macro, objects and sequence items with the object utils macro. A mismatch gives the wrong create() signature and fails at run time when the factory builds the class.",
                 detail::kRelated7001},
    CatalogEntry{7002, "uvm-component-constructor-missing-super-new", Severity::Warning, Confidence::Certain, std::string_view{"13.1.2.1"}, std::string_view{"ieee-uvm/uvm_component/new"}, std::string_view{"reference/uvm/methods/ieee-uvm/uvm_component/new"},
                 "uvm_component descendant '{0}' has an explicit constructor that does not call super.new(name, parent)",
                 "A uvm_component constructor must pass name and parent to super.new, because the component tree and the full hierarchical name are built there. A component constructed without it has no parent and is invisible to phasing and configuration.",
                 detail::kRelated7002},
    CatalogEntry{7003, "uvm-tlm-connect-outside-connect-phase", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "TLM endpoint '{0}' is connected in '{1}', not connect_phase",
                 "TLM ports and exports are connected in connect_phase, after every component of the tree has been built. Connecting earlier may reach an endpoint that does not exist yet; connecting later misses the end-of-elaboration checks.",
                 detail::kRelated7003},
    CatalogEntry{7004, "uvm-component-config-get-outside-build-phase", Severity::Warning, Confidence::Certain, std::string_view{"13.1"}, std::string_view{"uvm-13.1-uvm-component"}, std::string_view{"reference/uvm/components/uvm-13.1-uvm-component"},
                 "uvm_component descendant '{0}' calls uvm_config_db::get in '{1}', not build_phase",
                 "Configuration values are read in build_phase, before the children that depend on them are built. A get in a later phase sees the configuration too late to shape the component tree.",
                 detail::kRelated7004},
    CatalogEntry{7005, "uvm-driver-item-protocol-imbalance", Severity::Warning, Confidence::Certain, std::string_view{"13.7"}, std::string_view{"uvm-13.7-uvm-driver"}, std::string_view{"reference/uvm/components/uvm-13.7-uvm-driver"},
                 "uvm_driver descendant '{0}' has an unbalanced item protocol: {1}",
                 "get_next_item borrows one request from the sequencer and item_done releases exactly that request. Omitting item_done blocks the sequence's finish_item forever; asking for another request before releasing the first violates the same one-in/one-out protocol.\n\nThe rule handles a linear sequence of direct seq_item_port calls, including the canonical forever loop. Calls under branches, nested loops or forked control are not flattened into a guess; those sites stay blind and silent.",
                 detail::kRelated7005},
    CatalogEntry{7006, "uvm-analysis-port-used-before-construction", Severity::Warning, Confidence::Certain, std::string_view{"12.2.10.1"}, std::string_view{"uvm-12.2.10.1-uvm-analysis-port"}, std::string_view{"reference/uvm/tlm/uvm-12.2.10.1-uvm-analysis-port"},
                 "uvm_analysis_port '{0}' in '{1}' is written but is never assigned new in its declaration or any complete method body",
                 "An analysis port must be constructed with new before anything writes to it. A write through a port that was never constructed dereferences a null handle at run time.\n\nThe rule stays silent when the port is assigned in any method whose body the checker fully understands.",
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
