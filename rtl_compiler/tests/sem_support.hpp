#pragma once
// Shared helpers of the semantic tests: parse a text with the real front end,
// build its model and find nodes and symbols by their text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "rtl_compiler/sem/build.hpp"
#include "rtl_compiler/tests/parse_support.hpp"

namespace sem_support {

namespace sem = quor_rtl_compiler::sem;
namespace cst = quor_rtl_compiler::cst;

struct Unit {
  std::unique_ptr<parse_support::Parsed> p;
  sem::SemModel model;

  sem::SemView view() const { return model.view(p->map, p->tokens, p->tree); }

  // The first expression node, in pre-order, whose trimmed text is `text`.
  cst::NodeId expr(std::string_view text) const {
    const sem::SemView v = view();
    for (cst::NodeId n : p->tree.descendants(p->tree.root)) {
      if (sem::is_sem_expr_kind(p->tree.node(n).kind) && v.node_text(n) == text) return n;
    }
    ADD_FAILURE() << "no expression " << text;
    return 0;
  }
  // The first node of that kind, in pre-order, whose trimmed text is `text`.
  cst::NodeId node(cst::NodeKind kind, std::string_view text) const {
    const sem::SemView v = view();
    for (cst::NodeId n : p->tree.descendants(p->tree.root)) {
      if (p->tree.node(n).kind == kind && v.node_text(n) == text) return n;
    }
    ADD_FAILURE() << "no node " << text;
    return 0;
  }
  // Every symbol of that name, in declaration order.
  std::vector<sem::SymbolId> all(std::string_view name) const {
    std::vector<sem::SymbolId> out;
    for (sem::SymbolId i = 0; i < model.scopes.symbols.size(); ++i) {
      if (model.scopes.symbols[i].name == name) out.push_back(i);
    }
    return out;
  }
  // The last symbol of that name.
  const sem::Symbol& sym(std::string_view name) const {
    auto ids = all(name);
    if (ids.empty()) {
      ADD_FAILURE() << "no symbol " << name;
      static const sem::Symbol none;
      return none;
    }
    return model.scopes.symbols[ids.back()];
  }
};

inline Unit build(std::string text, const sem::BuildContext& ctx = {}, const sem::PackageWorld& world = {}) {
  Unit u;
  u.p = parse_support::parse(std::move(text));
  u.model = sem::build_inner(u.p->map, u.p->tokens, u.p->tree, ctx, world);
  return u;
}

inline std::string read_sem_fixture(std::string_view name) {
  std::ifstream in(std::string(QUOR_TEST_DATA_DIR) + "/sem/" + std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace sem_support
