#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "rtl_compiler/bin/quor_riru/cli.hpp"
#include "rtl_compiler/catalog.hpp"

namespace quor_riru {

namespace catalog = quor_rtl_compiler::catalog;
namespace diag = quor_rtl_compiler::diag;

namespace {

void pad_right(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

quor_json::Value optional_text(const std::optional<std::string_view>& v) {
  return v ? quor_json::Value(*v) : quor_json::Value(nullptr);
}

// Every object of the listing has its keys in ascending byte order, which
// the value tree keeps by construction.
quor_json::Value rule_value(const catalog::CatalogEntry& r) {
  quor_json::Value o = quor_json::Value::object();
  o.insert("code", quor_json::Value(diag::rule_id_text(r.code)));
  o.insert("default_confidence", quor_json::Value(diag::confidence_text(r.default_confidence)));
  o.insert("explain", quor_json::Value(r.explain));
  o.insert("kb_entry_id", optional_text(r.kb_entry_id));
  o.insert("lrm_clause", optional_text(r.lrm_clause));
  o.insert("message_template", quor_json::Value(r.message_template));
  o.insert("name", quor_json::Value(r.name));
  o.insert("number", quor_json::Value::u64(r.code));
  quor_json::Value related = quor_json::Value::array();
  for (std::string_view k : r.related_kb) related.push_back(quor_json::Value(k));
  o.insert("related_kb", std::move(related));
  o.insert("severity", quor_json::Value(diag::severity_text(r.severity)));
  o.insert("wiki_path", optional_text(r.wiki_path));
  return o;
}

}  // namespace

std::string rules_text() {
  std::string out;
  for (const catalog::CatalogEntry& r : catalog::RULES) {
    out += diag::rule_id_text(r.code);
    out += "  ";
    pad_right(out, diag::severity_text(r.severity), 8);
    out += "  ";
    pad_right(out, diag::confidence_text(r.default_confidence), 10);
    out += "  ";
    out += r.name;
    out += '\n';
    if (r.lrm_clause) {
      out += "          IEEE 1800-2017 clause ";
      out += *r.lrm_clause;
      out += '\n';
    }
    if (r.wiki_path) {
      out += "          ";
      out += *r.wiki_path;
      out += '\n';
    }
  }
  return out;
}

std::string rules_json() {
  quor_json::Value doc = quor_json::Value::object();
  quor_json::Value rules = quor_json::Value::array();
  for (const catalog::CatalogEntry& r : catalog::RULES) rules.push_back(rule_value(r));
  doc.insert("rules", std::move(rules));
  doc.insert("schema", quor_json::Value(diag::kEnvelopeSchema));
  quor_json::Value tool = quor_json::Value::object();
  tool.insert("name", quor_json::Value(diag::kToolName));
  tool.insert("version", quor_json::Value(diag::kToolVersion));
  doc.insert("tool", std::move(tool));
  return quor_json::to_indented(doc);
}

Outcome cmd_rules(std::span<const std::string> args, Streams& s) {
  Format format = Format::Text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::expected<Format, std::string> f;
    if (a == "--format") {
      f = parse_format(i + 1 < args.size() ? std::optional<std::string_view>(args[i + 1]) : std::nullopt);
      ++i;
    } else if (a.starts_with("--format=")) {
      f = parse_format(std::string_view(a).substr(9));
    } else {
      return std::unexpected("unexpected argument '" + a + "'");
    }
    if (!f) return std::unexpected(std::move(f.error()));
    format = *f;
  }
  if (format == Format::Json) {
    s.out += rules_json();
    s.out += '\n';
  } else {
    s.out += rules_text();
  }
  return 0;
}

Outcome cmd_explain(std::span<const std::string> args, Streams& s) {
  if (args.empty()) return std::unexpected(std::string("explain needs a rule code, e.g. SV6010"));
  auto code = diag::parse_rule_id(args[0]);
  if (!code) return std::unexpected("'" + args[0] + "' is not a rule code");
  const catalog::CatalogEntry* r = catalog::lookup(*code);
  if (r == nullptr) return std::unexpected("no such rule: " + diag::rule_id_text(*code));
  std::string& out = s.out;
  out += diag::rule_id_text(r->code);
  out += "  ";
  out += r->name;
  out += "\nseverity: ";
  out += diag::severity_text(r->severity);
  out += "   default confidence: ";
  out += diag::confidence_text(r->default_confidence);
  out += '\n';
  if (r->lrm_clause) {
    out += "IEEE 1800-2017 clause: ";
    out += *r->lrm_clause;
    out += '\n';
  }
  if (r->kb_entry_id) {
    out += "knowledge base entry: ";
    out += *r->kb_entry_id;
    out += '\n';
  }
  if (r->wiki_path) {
    out += "wiki: ";
    out += *r->wiki_path;
    out += '\n';
  }
  out += "\nmessage: ";
  out += r->message_template;
  out += "\n\n";
  out += r->explain;
  out += '\n';
  if (!r->related_kb.empty()) {
    out += "\nrelated knowledge base entries:\n";
    for (std::string_view k : r->related_kb) {
      out += "  ";
      out += k;
      out += '\n';
    }
  }
  return 0;
}

}  // namespace quor_riru
