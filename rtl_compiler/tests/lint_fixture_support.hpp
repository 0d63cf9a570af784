#pragma once
// What one rule said about a fixture run through the lint stage, with the
// labels and notes of each finding, and its census as "judged/seen" followed
// by its blind and not-applicable reasons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/tests/lint_rules_support.hpp"

namespace lint_fixture_support {

namespace dg = quor_rtl_compiler::diag;
namespace en = quor_rtl_compiler::rules::engine;

struct Lint {
  std::unique_ptr<lint_rules_support::Run> run;

  const dg::DiagSink& sink() const { return run->sink; }

  // The first line of the fixture text a span starts at, trimmed.
  std::string at(std::uint32_t start, std::uint32_t end) const {
    std::string_view t = run->unit.p->text().substr(start, end - start);
    t = t.substr(0, t.find('\n'));
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
  }

  // "message | at: text | label @ text" per finding, notes on request.
  std::vector<std::string> said(en::RuleId code, bool with_notes = false) const {
    std::vector<std::string> out;
    for (const dg::Diagnostic& d : run->sink.diagnostics) {
      if (d.code != code) continue;
      std::string s = d.message + " | at: " + at(d.span.start, d.span.end);
      for (const dg::Label& l : d.labels) s += " | " + l.message + " @ " + at(l.span.start, l.span.end);
      if (with_notes) {
        for (const std::string& n : d.notes) s += " | note: " + n;
      }
      out.push_back(s);
    }
    return out;
  }

  std::string census(en::RuleId code) const {
    const auto& counts = run->lint.census.counts;
    const auto it = counts.find(code);
    if (it == counts.end()) return "unseen";
    std::string s = std::to_string(it->second.judged) + "/" + std::to_string(it->second.seen);
    if (const auto r = run->lint.reasons.find(code); r != run->lint.reasons.end()) {
      for (const auto& [why, n] : r->second.blind) s += " blind " + why + " x" + std::to_string(n);
      for (const auto& [why, n] : r->second.not_applicable) s += " n/a " + why + " x" + std::to_string(n);
    }
    return s;
  }
};

inline std::unique_ptr<Lint> lint(std::string text) {
  auto r = std::make_unique<Lint>();
  r->run = lint_rules_support::run(std::move(text));
  return r;
}

}  // namespace lint_fixture_support
