#include "rtl_compiler/preproc/cond.hpp"

namespace quor_rtl_compiler::preproc {

std::optional<CondDirective> cond_directive(std::string_view name) {
  if (name == "ifdef") return CondDirective::Ifdef;
  if (name == "ifndef") return CondDirective::Ifndef;
  if (name == "elsif") return CondDirective::Elsif;
  if (name == "else") return CondDirective::Else;
  if (name == "endif") return CondDirective::Endif;
  return std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>> apply_cond(
    std::vector<CondFrame>& stack, CondDirective d, bool defined, source::FileSpan span) {
  switch (d) {
    case CondDirective::Ifdef:
    case CondDirective::Ifndef: {
      bool cond = d == CondDirective::Ifdef ? defined : !defined;
      CondFrame f;
      f.span = span;
      f.parent_active = stack.empty() || (stack.back().parent_active && stack.back().active);
      f.active = cond && f.parent_active;
      f.taken = f.active;
      stack.push_back(f);
      return std::nullopt;
    }
    case CondDirective::Elsif: {
      if (stack.empty()) return std::pair{std::string_view("elsif"), std::string_view("ifdef")};
      CondFrame& f = stack.back();
      if (f.seen_else) return std::pair{std::string_view("elsif"), std::string_view("endif")};
      f.active = f.parent_active ? (defined && !f.taken) : false;
      f.taken = f.taken || f.active;
      return std::nullopt;
    }
    case CondDirective::Else: {
      if (stack.empty()) return std::pair{std::string_view("else"), std::string_view("ifdef")};
      CondFrame& f = stack.back();
      if (f.seen_else) return std::pair{std::string_view("else"), std::string_view("endif")};
      f.seen_else = true;
      f.active = f.parent_active ? !f.taken : false;
      f.taken = true;
      return std::nullopt;
    }
    case CondDirective::Endif:
      if (stack.empty()) return std::pair{std::string_view("endif"), std::string_view("ifdef")};
      stack.pop_back();
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quor_rtl_compiler::preproc
