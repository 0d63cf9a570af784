#include "rtl_compiler/diag.hpp"

#include <limits>

#include "base/num/checked.hpp"
#include "base/text/text.hpp"

namespace quor_rtl_compiler::diag {

Diagnostic Diagnostic::from_rule(RuleId code, FileSpan span, std::span<const std::string> args) {
  Diagnostic d;
  d.code = code;
  d.span = span;
  if (const catalog::CatalogEntry* row = catalog::lookup(code)) {
    d.message = catalog::render(row->message_template, args);
    d.severity = row->severity;
    d.confidence = row->default_confidence;
  }
  return d;
}

Diagnostic Diagnostic::from_rule(RuleId code, FileSpan span,
                                 std::initializer_list<std::string_view> args) {
  std::vector<std::string> owned(args.begin(), args.end());
  return from_rule(code, span, std::span<const std::string>(owned));
}

Diagnostic Diagnostic::with_label(FileSpan at, std::string_view text) && {
  labels.push_back({at, std::string(text)});
  return std::move(*this);
}

Diagnostic Diagnostic::with_note(std::string_view text) && {
  notes.emplace_back(text);
  return std::move(*this);
}

Diagnostic Diagnostic::with_expansion(std::optional<ExpansionTrace> trace) && {
  expansion = std::move(trace);
  return std::move(*this);
}

void DiagSink::emit(Diagnostic d) {
  if (static_cast<std::uint8_t>(d.confidence) < static_cast<std::uint8_t>(min_confidence)) {
    withheld_unknown = quor_base::num::add_saturating<std::uint32_t>(withheld_unknown, 1);
    return;
  }
  diagnostics.push_back(std::move(d));
}

void DiagSink::count_poisoned() {
  withheld_poisoned = quor_base::num::add_saturating<std::uint32_t>(withheld_poisoned, 1);
}

std::string rule_id_text(RuleId id) {
  std::string digits = std::to_string(id);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "SV" + digits;
}

std::optional<RuleId> parse_rule_id(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.size() >= 3 && (text[0] == 'S' || text[0] == 's') && (text[1] == 'V' || text[1] == 'v')) {
    text.remove_prefix(2);
  }
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > std::numeric_limits<RuleId>::max()) return std::nullopt;
  }
  return static_cast<RuleId>(v);
}

SpanJson span_json(const source::SourceMap& map, FileSpan span) {
  const source::SourceFile& f = map.file(span.file);
  source::LineCol a = f.line_col(span.start);
  source::LineCol b = f.line_col(span.end);
  return {span.file, quor_base::text::lossy_utf8(f.path), span.start, span.end,
          a.line,    a.col,                               b.line,     b.col};
}

DiagnosticEnvelope envelope(const source::SourceMap& map, std::span<const Diagnostic> findings,
                            std::uint32_t withheld_unknown, std::uint32_t withheld_poisoned) {
  DiagnosticEnvelope env;
  for (const Diagnostic& d : findings) {
    switch (d.severity) {
      case Severity::Error: ++env.summary.errors; break;
      case Severity::Warning: ++env.summary.warnings; break;
      case Severity::Info: ++env.summary.infos; break;
    }
    const catalog::CatalogEntry* row = catalog::lookup(d.code);
    DiagnosticJson j;
    j.code = rule_id_text(d.code);
    j.rule = row ? std::string(row->name) : std::string();
    j.severity = std::string(severity_text(d.severity));
    j.confidence = std::string(confidence_text(d.confidence));
    j.message = d.message;
    j.primary = span_json(map, d.span);
    for (const Label& l : d.labels) j.labels.push_back({span_json(map, l.span), l.message});
    j.notes = d.notes;
    if (d.expansion) {
      for (const source::ExpansionFrame& f : *d.expansion) {
        ExpansionFrameJson fj{f.macro_name, span_json(map, f.call_site), std::nullopt};
        if (f.def_site) fj.def_site = span_json(map, *f.def_site);
        j.expansion.push_back(std::move(fj));
      }
    }
    for (const IncludeSite& s : d.include_chain) {
      j.include_chain.push_back(
          {span_json(map, s.directive), quor_base::text::lossy_utf8(map.file(s.included).path)});
    }
    if (row && row->lrm_clause) j.lrm_clause = std::string(*row->lrm_clause);
    if (row && row->kb_entry_id) j.kb_entry_id = std::string(*row->kb_entry_id);
    if (row && row->wiki_path) j.wiki_path = std::string(*row->wiki_path);
    env.diagnostics.push_back(std::move(j));
  }
  for (const source::SourceFile& f : map.files()) {
    env.files.push_back({f.id, quor_base::text::lossy_utf8(f.path), f.line_starts.size(), f.text.size()});
  }
  env.summary.withheld_unknown = withheld_unknown;
  env.summary.withheld_poisoned = withheld_poisoned;
  return env;
}

}  // namespace quor_rtl_compiler::diag
