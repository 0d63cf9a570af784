#include "base/json/writer.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"
#include "rtl_compiler/catalog.hpp"
#include "rtl_compiler/diag_json.hpp"

namespace quor_riru {

namespace diag = quor_rtl_compiler::diag;

namespace {

void append_at(std::string& out, const quor_rtl_compiler::source::SourceMap& map,
               quor_rtl_compiler::source::FileSpan span) {
  diag::SpanJson j = diag::span_json(map, span);
  out += j.path;
  out += ':';
  out += std::to_string(j.line);
  out += ':';
  out += std::to_string(j.col);
}

}  // namespace

std::string findings_text(const quor_rtl_compiler::CheckResult& result) {
  const auto& map = result.source_map;
  std::string out;
  for (const diag::Diagnostic& d : result.diagnostics) {
    append_at(out, map, d.span);
    out += ": ";
    out += diag::severity_text(d.severity);
    out += '[';
    out += diag::rule_id_text(d.code);
    out += "] ";
    out += d.message;
    out += '\n';
    for (const diag::Label& l : d.labels) {
      out += "    ";
      append_at(out, map, l.span);
      out += ": ";
      out += l.message;
      out += '\n';
    }
    for (const std::string& n : d.notes) {
      out += "    note: ";
      out += n;
      out += '\n';
    }
    if (d.expansion) {
      for (const auto& f : *d.expansion) {
        // The grave accent is the macro sigil of the language, not a quote.
        out += "    note: in expansion of macro `";
        out += f.macro_name;
        out += " at ";
        append_at(out, map, f.call_site);
        out += '\n';
      }
    }
    const auto* row = quor_rtl_compiler::catalog::lookup(d.code);
    if (row != nullptr && row->lrm_clause) {
      out += "    see: IEEE 1800-2017 clause ";
      out += *row->lrm_clause;
      out += '\n';
    }
  }
  return out;
}

Outcome cmd_check(const Invocation& inv, Streams& s) {
  auto result = quor_rtl_compiler::check_files(inv.files, inv.options);
  if (!result) return std::unexpected(std::move(result.error().text));
  if (inv.format == Format::Json) {
    s.out += diag::envelope_json(result->envelope(), quor_json::Layout::Indented);
    s.out += '\n';
  } else {
    s.out += findings_text(*result);
  }
  // The document comes first, so that a reader of both streams sees the
  // withheld line and the timing report after it.
  if (auto w = s.flush(); !w) return std::unexpected(std::move(w.error()));
  if (result->withheld_unknown != 0 || result->withheld_poisoned != 0) {
    s.err("quor-rtlc: withheld " + std::to_string(result->withheld_unknown) +
          " finding(s) of unknown confidence and " + std::to_string(result->withheld_poisoned) +
          " in regions that were not understood\n");
  }
  if (inv.timing) report_timing(*result, inv.files.size(), s);
  return result->has_errors() ? 1 : 0;
}

}  // namespace quor_riru
