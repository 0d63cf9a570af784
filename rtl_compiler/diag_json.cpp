#include "rtl_compiler/diag_json.hpp"

namespace quor_rtl_compiler::diag {
namespace {

void write_span(quor_json::Writer& w, const SpanJson& s) {
  w.begin_object();
  w.key("file");
  w.u64(s.file);
  w.key("path");
  w.string(s.path);
  w.key("byte_start");
  w.u64(s.byte_start);
  w.key("byte_end");
  w.u64(s.byte_end);
  w.key("line");
  w.u64(s.line);
  w.key("col");
  w.u64(s.col);
  w.key("end_line");
  w.u64(s.end_line);
  w.key("end_col");
  w.u64(s.end_col);
  w.end_object();
}

void write_diagnostic(quor_json::Writer& w, const DiagnosticJson& d) {
  w.begin_object();
  w.key("code");
  w.string(d.code);
  w.key("rule");
  w.string(d.rule);
  w.key("severity");
  w.string(d.severity);
  w.key("confidence");
  w.string(d.confidence);
  w.key("message");
  w.string(d.message);
  w.key("primary");
  write_span(w, d.primary);
  if (!d.labels.empty()) {
    w.key("labels");
    w.begin_array();
    for (const LabelJson& l : d.labels) {
      w.begin_object();
      w.key("span");
      write_span(w, l.span);
      w.key("message");
      w.string(l.message);
      w.end_object();
    }
    w.end_array();
  }
  if (!d.notes.empty()) {
    w.key("notes");
    w.begin_array();
    for (const std::string& n : d.notes) w.string(n);
    w.end_array();
  }
  if (!d.expansion.empty()) {
    w.key("expansion");
    w.begin_array();
    for (const ExpansionFrameJson& f : d.expansion) {
      w.begin_object();
      w.key("macro_name");
      w.string(f.macro_name);
      w.key("call_site");
      write_span(w, f.call_site);
      if (f.def_site) {
        w.key("def_site");
        write_span(w, *f.def_site);
      }
      w.end_object();
    }
    w.end_array();
  }
  if (!d.include_chain.empty()) {
    w.key("include_chain");
    w.begin_array();
    for (const IncludeSiteJson& s : d.include_chain) {
      w.begin_object();
      w.key("directive");
      write_span(w, s.directive);
      w.key("included_path");
      w.string(s.included_path);
      w.end_object();
    }
    w.end_array();
  }
  if (d.lrm_clause) {
    w.key("lrm_clause");
    w.string(*d.lrm_clause);
  }
  if (d.kb_entry_id) {
    w.key("kb_entry_id");
    w.string(*d.kb_entry_id);
  }
  if (d.wiki_path) {
    w.key("wiki_path");
    w.string(*d.wiki_path);
  }
  w.end_object();
}

}  // namespace

void write_envelope(quor_json::Writer& w, const DiagnosticEnvelope& env) {
  w.begin_object();
  w.key("schema");
  w.string(env.schema);
  w.key("tool");
  w.begin_object();
  w.key("name");
  w.string(env.tool_name);
  w.key("version");
  w.string(env.tool_version);
  w.end_object();
  w.key("files");
  w.begin_array();
  for (const FileJson& f : env.files) {
    w.begin_object();
    w.key("id");
    w.u64(f.id);
    w.key("path");
    w.string(f.path);
    w.key("lines");
    w.u64(f.lines);
    w.key("bytes");
    w.u64(f.bytes);
    w.end_object();
  }
  w.end_array();
  w.key("diagnostics");
  w.begin_array();
  for (const DiagnosticJson& d : env.diagnostics) write_diagnostic(w, d);
  w.end_array();
  w.key("summary");
  w.begin_object();
  w.key("errors");
  w.u64(env.summary.errors);
  w.key("warnings");
  w.u64(env.summary.warnings);
  w.key("infos");
  w.u64(env.summary.infos);
  w.key("withheld_unknown");
  w.u64(env.summary.withheld_unknown);
  w.key("withheld_poisoned");
  w.u64(env.summary.withheld_poisoned);
  w.end_object();
  w.end_object();
}

std::string envelope_json(const DiagnosticEnvelope& env, quor_json::Layout layout) {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, layout);
    write_envelope(w, env);
  }
  return std::move(sink.out);
}

}  // namespace quor_rtl_compiler::diag
