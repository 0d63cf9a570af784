#pragma once
// Shared helpers of the parser tests: parse a text through the whole front
// end and render trees compactly.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/testing/testing.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/lexer.hpp"
#include "rtl_compiler/parse/grammar.hpp"
#include "rtl_compiler/preproc/driver.hpp"

namespace parse_support {

namespace cst = quor_rtl_compiler::cst;
namespace src = quor_rtl_compiler::source;
namespace dg = quor_rtl_compiler::diag;
namespace lx = quor_rtl_compiler::lex;
namespace ps = quor_rtl_compiler::parse;

struct Parsed {
  src::SourceMap map;
  dg::DiagSink sink;
  src::UnitId unit = 0;
  lx::TokenStream tokens;
  cst::Cst tree;

  std::string_view text() const { return map.unit(unit).text; }
  std::string token_text(std::uint32_t id) const { return std::string(tokens.text(map, id)); }

  // Kind(child child ...) with significant tokens as their text.
  std::string shape(cst::NodeId id) const {
    std::string out(cst::node_kind_name(tree.node(id).kind));
    auto kids = tree.child_tokens(id);
    std::string inner;
    for (const cst::Child& c : kids) {
      std::string part;
      if (c.is_node()) {
        part = shape(c.id);
      } else if (!lx::is_trivia(tokens.tokens[c.id].kind)) {
        part = token_text(c.id);
      }
      if (part.empty()) continue;
      if (!inner.empty()) inner += ' ';
      inner += part;
    }
    if (!inner.empty()) out += "(" + inner + ")";
    return out;
  }
  std::string shape() const { return shape(tree.root); }

  // The first node of that kind in pre-order.
  std::optional<cst::NodeId> find(cst::NodeKind kind) const {
    for (cst::NodeId n : tree.descendants(tree.root)) {
      if (tree.node(n).kind == kind) return n;
    }
    return std::nullopt;
  }
  std::string shape_of(cst::NodeKind kind) const {
    auto n = find(kind);
    return n ? shape(*n) : std::string("<none>");
  }
  std::size_t count(cst::NodeKind kind) const {
    std::size_t k = 0;
    for (const cst::Node& n : tree.nodes) k += n.kind == kind ? 1 : 0;
    return k;
  }

  // "SV1001 unexpected ..." per finding, joined by " | ".
  std::string diags() const {
    std::string out;
    for (const dg::Diagnostic& d : sink.diagnostics) {
      if (!out.empty()) out += " | ";
      out += dg::rule_id_text(d.code) + " " + d.message;
    }
    return out;
  }

  // Every token exactly once, in source order, under the root.
  void expect_lossless() const {
    std::vector<std::uint32_t> order;
    std::vector<cst::NodeId> stack{tree.root};
    std::vector<std::pair<cst::NodeId, std::size_t>> walk{{tree.root, 0}};
    while (!walk.empty()) {
      auto& [n, i] = walk.back();
      auto kids = tree.child_tokens(n);
      if (i == kids.size()) {
        walk.pop_back();
        continue;
      }
      const cst::Child c = kids[i++];
      if (c.is_node()) {
        walk.push_back({c.id, 0});
      } else {
        order.push_back(c.id);
      }
    }
    ASSERT_EQ(order.size(), tokens.tokens.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i) << "token order at " << i;
  }
};

inline std::unique_ptr<Parsed> parse_with(std::string text, const std::function<void(ps::Parser&)>& setup) {
  auto r = std::make_unique<Parsed>();
  const src::FileId f = r->map.add_file("t.sv", std::move(text));
  quor_rtl_compiler::preproc::PreprocOptions opts;
  r->unit = quor_rtl_compiler::preproc::preprocess(r->map, f, opts, r->sink);
  r->tokens = lx::lex(r->map, r->unit, r->sink);
  ps::Parser p(r->map, r->tokens, r->sink);
  if (setup) setup(p);
  ps::module::parse_source_text(p);
  r->tree = std::move(p.builder).finish();
  return r;
}

// Runs `body` on a parser over `text` with a root node open, then keeps the
// rest of the tokens under the root.
inline std::unique_ptr<Parsed> drive(std::string text, const std::function<void(ps::Parser&)>& body) {
  auto r = std::make_unique<Parsed>();
  const src::FileId f = r->map.add_file("t.sv", std::move(text));
  quor_rtl_compiler::preproc::PreprocOptions opts;
  r->unit = quor_rtl_compiler::preproc::preprocess(r->map, f, opts, r->sink);
  r->tokens = lx::lex(r->map, r->unit, r->sink);
  ps::Parser p(r->map, r->tokens, r->sink);
  p.builder.start_node(cst::NodeKind::SourceText);
  body(p);
  p.push_rest();
  p.finish();
  r->tree = std::move(p.builder).finish();
  return r;
}

inline std::unique_ptr<Parsed> parse(std::string text) { return parse_with(std::move(text), nullptr); }

// One row of a shape table: parse `source`, compare the first node of `kind`
// with `shape` and the findings with `diags`, and check the tree is lossless.
struct ShapeCase {
  const char* name;
  std::string source;
  cst::NodeKind kind;
  const char* shape;
  const char* diags;
};

inline void run_shapes(const std::vector<ShapeCase>& cases) {
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse(c.source);
    EXPECT_EQ(r->shape_of(c.kind), c.shape);
    EXPECT_EQ(r->diags(), c.diags);
    r->expect_lossless();
  }
}

inline std::string read_fixture(std::string_view name) {
  std::ifstream in(std::string(QUOR_TEST_DATA_DIR) + "/parse/" + std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace parse_support
