#pragma once
// Findings of the front end and the collector of one run. Producers name a
// catalogue rule and pass the placeholder values; the text comes from the row.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/catalog.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::diag {

using source::ExpansionTrace;
using source::FileSpan;
using source::IncludeSite;

struct Label {
  FileSpan span;
  std::string message;
};

struct Diagnostic {
  std::string message;
  std::vector<Label> labels;
  std::vector<std::string> notes;
  std::vector<IncludeSite> include_chain;   // innermost first
  std::optional<ExpansionTrace> expansion;
  FileSpan span;
  RuleId code = 0;
  Severity severity = Severity::Warning;
  Confidence confidence = Confidence::Unknown;

  static Diagnostic from_rule(RuleId code, FileSpan span, std::span<const std::string> args = {});
  static Diagnostic from_rule(RuleId code, FileSpan span,
                              std::initializer_list<std::string_view> args);
  Diagnostic with_label(FileSpan at, std::string_view text) &&;
  Diagnostic with_note(std::string_view text) &&;
  Diagnostic with_expansion(std::optional<ExpansionTrace> trace) &&;
};

struct DiagSink {
  std::vector<Diagnostic> diagnostics;
  std::uint32_t withheld_unknown = 0;
  std::uint32_t withheld_poisoned = 0;
  Confidence min_confidence = Confidence::Likely;

  // Keeps the finding, or counts it as withheld when its confidence is below
  // the minimum. Severity plays no part.
  void emit(Diagnostic d);
  void count_poisoned();
};

// "SV" and the number zero-padded to four digits.
std::string rule_id_text(RuleId id);
// Accepts blanks around, an optional "SV" (any case), an optional "+".
std::optional<RuleId> parse_rule_id(std::string_view text);

// JSON shapes of the diagnostics envelope; written once the JSON library is in.
struct SpanJson {
  source::FileId file = 0;
  std::string path;
  std::uint32_t byte_start = 0;
  std::uint32_t byte_end = 0;
  std::uint32_t line = 1;
  std::uint32_t col = 1;
  std::uint32_t end_line = 1;
  std::uint32_t end_col = 1;
};

struct LabelJson {
  SpanJson span;
  std::string message;
};

struct ExpansionFrameJson {
  std::string macro_name;
  SpanJson call_site;
  std::optional<SpanJson> def_site;
};

struct IncludeSiteJson {
  SpanJson directive;
  std::string included_path;
};

struct DiagnosticJson {
  std::string code;
  std::string rule;
  std::string severity;
  std::string confidence;
  std::string message;
  SpanJson primary;
  std::vector<LabelJson> labels;
  std::vector<std::string> notes;
  std::vector<ExpansionFrameJson> expansion;
  std::vector<IncludeSiteJson> include_chain;
  std::optional<std::string> lrm_clause;
  std::optional<std::string> kb_entry_id;
  std::optional<std::string> wiki_path;
};

struct FileJson {
  source::FileId id = 0;
  std::string path;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

struct SummaryJson {
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::uint64_t infos = 0;
  std::uint32_t withheld_unknown = 0;
  std::uint32_t withheld_poisoned = 0;
};

inline constexpr std::string_view kEnvelopeSchema = "quor-sv-diagnostics.v1";
inline constexpr std::string_view kToolName = "quor-rtlc";
inline constexpr std::string_view kToolVersion = "0.1.0";

struct DiagnosticEnvelope {
  std::string schema{kEnvelopeSchema};
  std::string tool_name{kToolName};
  std::string tool_version{kToolVersion};
  std::vector<FileJson> files;
  std::vector<DiagnosticJson> diagnostics;
  SummaryJson summary;
};

SpanJson span_json(const source::SourceMap& map, FileSpan span);
// The findings in the order given; callers sort them first.
DiagnosticEnvelope envelope(const source::SourceMap& map, std::span<const Diagnostic> findings,
                            std::uint32_t withheld_unknown, std::uint32_t withheld_poisoned);

}  // namespace quor_rtl_compiler::diag
