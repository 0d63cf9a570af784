#include "rtl_compiler/sem/elab.hpp"

#include <algorithm>
#include <unordered_set>

#include "rtl_compiler/sem/const_eval.hpp"
#include "rtl_compiler/sem/loops.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeKind;
using coverage::Suppression;
using lex::TokenKind;

void Elaboration::fail(Suppression gap) {
  complete = false;
  if (std::find(gaps.begin(), gaps.end(), gap) == gaps.end()) gaps.push_back(std::move(gap));
}

std::vector<NodeId> Elaboration::excluded_roots_in(const cst::Cst& tree, NodeId module) const {
  if (!has_generate) return {};
  if (complete) return excluded_roots;
  std::vector<NodeId> out;
  std::vector<NodeId> stack{module};
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    if (n != module && elab::is_generate_kind(tree.node(n).kind)) {
      out.push_back(n);
      continue;
    }
    for (NodeId c : child_nodes(tree, n)) stack.push_back(c);
  }
  return out;
}

namespace elab {

bool is_generate_kind(NodeKind k) {
  return k == NodeKind::GenerateRegion || k == NodeKind::GenerateIf || k == NodeKind::GenerateFor ||
         k == NodeKind::GenerateCase || k == NodeKind::GenerateBlock;
}

namespace {

std::string decimal(i128 v) {
  if (v == 0) return "0";
  const bool neg = v < 0;
  u128 m = neg ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v);
  std::string out;
  while (m != 0) {
    out.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  if (neg) out.push_back('-');
  std::reverse(out.begin(), out.end());
  return out;
}

class Elaborator {
 public:
  Elaborator(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
             const SemModel& model)
      : src_(src), tokens_(tokens), cst_(tree), model_(model) {
    out_.has_generate = true;
  }

  Elaboration run(NodeId module) {
    GenBindings env;
    items(module, env, "");
    for (NodeId n : alternatives_) {
      if (!active_.contains(n)) out_.excluded_roots.push_back(n);
    }
    for (NodeId r : out_.excluded_roots) {
      for (NodeId d : cst_.descendants(r)) out_.excluded.insert(d);
    }
    never_reached(module);
    generate_names(module);
    if (!out_.complete) {
      out_.excluded.clear();
      out_.excluded_roots.clear();
      out_.instances.clear();
      out_.selections.clear();
      out_.trips.clear();
      out_.trips_by_env.clear();
    }
    return std::move(out_);
  }

 private:
  NodeKind kind(NodeId n) const { return cst_.node(n).kind; }

  void gap(const char* reason, std::string detail) { out_.fail(Suppression::with_detail(reason, std::move(detail))); }
  void fail_fold(const char* detail) { gap(kNotUnrolled, detail); }

  std::optional<i128> ev(const GenBindings& env, NodeId expr) const {
    SemView v = model_.view(src_, tokens_, cst_);
    v.overrides = env;
    v.narrow_constants = false;
    auto c = const_eval::eval(v, expr, 0);
    return c ? std::optional<i128>(c->value) : std::nullopt;
  }

  std::optional<std::string> ident_of(NodeId n) const { return direct_ident(src_, tokens_, cst_, n); }

  void items(NodeId n, GenBindings& env, const std::string& prefix) {
    for (NodeId c : child_nodes(cst_, n)) item(c, env, prefix);
  }

  void item(NodeId n, GenBindings& env, const std::string& prefix) {
    switch (kind(n)) {
      case NodeKind::LabeledItem:
      case NodeKind::GenerateRegion:
        items(n, env, prefix);
        return;
      case NodeKind::GenerateIf:
        gen_if(n, env, prefix);
        return;
      case NodeKind::GenerateFor:
        gen_for(n, env, prefix);
        return;
      case NodeKind::GenerateCase:
        gen_case(n, env, prefix);
        return;
      case NodeKind::GenerateBlock: {
        const auto label = ident_of(n);
        std::string path = prefix;
        if (label) path = prefix.empty() ? *label : prefix + "." + *label;
        record_instance(n, env, path);
        items(n, env, path);
        return;
      }
      default:
        return;
    }
  }

  void gen_if(NodeId n, GenBindings& env, const std::string& prefix) {
    reached_.insert(n);
    std::optional<NodeId> cond, then_branch, else_branch;
    bool in_else = false;
    for (const cst::Child& c : cst_.child_tokens(n)) {
      if (c.is_token()) {
        const lex::Token& t = tokens_.tokens.at(c.id);
        if (t.kind == TokenKind::Keyword && tokens_.text(src_, c.id) == "else") in_else = true;
        continue;
      }
      if (in_else) {
        if (!else_branch) else_branch = c.id;
      } else if (is_sem_expr_kind(kind(c.id))) {
        if (!cond) cond = c.id;
      } else if (!then_branch) {
        then_branch = c.id;
      }
    }
    if (then_branch) alternatives_.insert(*then_branch);
    if (else_branch) alternatives_.insert(*else_branch);
    if (!cond) {
      gap(kShapeNotModelled, "generate if has no condition");
      return;
    }
    auto v = ev(env, *cond);
    if (!v) {
      fail_fold("generate if condition");
      return;
    }
    std::optional<NodeId> taken = *v != 0 ? then_branch : else_branch;
    GenArm arm = !taken ? GenArm::unselected() : *v != 0 ? GenArm::then_arm() : GenArm::else_arm();
    out_.selections.push_back(GenSelection{env, taken, arm, n});
    if (taken) {
      active_.insert(*taken);
      item(*taken, env, prefix);
    }
  }

  void gen_case(NodeId n, GenBindings& env, const std::string& prefix) {
    reached_.insert(n);
    const auto kids = child_nodes(cst_, n);
    if (kids.empty() || !is_sem_expr_kind(kind(kids[0]))) {
      gap(kShapeNotModelled, "generate case has no selector");
      return;
    }
    for (NodeId c : kids) {
      if (kind(c) != NodeKind::CaseItem && kind(c) != NodeKind::CaseDefault) continue;
      if (auto b = case_item_body(c)) alternatives_.insert(*b);
    }
    auto sel = ev(env, kids[0]);
    if (!sel) {
      fail_fold("generate case selector");
      return;
    }
    std::optional<NodeId> default_body;
    std::optional<std::pair<std::uint32_t, NodeId>> match;
    std::uint32_t index = 0;
    for (NodeId c : kids) {
      if (kind(c) == NodeKind::CaseDefault) {
        default_body = case_item_body(c);
        continue;
      }
      if (kind(c) != NodeKind::CaseItem) continue;
      const std::uint32_t i = index++;
      if (match) continue;
      const auto body = case_item_body(c);
      for (NodeId label : child_exprs(cst_, c)) {
        auto v = ev(env, label);
        if (!v) {
          fail_fold("generate case label");
          return;
        }
        if (*v == *sel) {
          if (body) match = std::make_pair(i, *body);
          break;
        }
      }
    }
    std::optional<NodeId> taken;
    GenArm arm = GenArm::unselected();
    if (match) {
      arm = GenArm::item(match->first);
      taken = match->second;
    } else if (default_body) {
      arm = GenArm::default_arm();
      taken = default_body;
    }
    out_.selections.push_back(GenSelection{env, taken, arm, n});
    if (taken) {
      active_.insert(*taken);
      item(*taken, env, prefix);
    }
  }

  std::optional<NodeId> case_item_body(NodeId item) const {
    for (NodeId c : child_nodes(cst_, item)) {
      if (!is_sem_expr_kind(kind(c))) return c;
    }
    return std::nullopt;
  }

  std::optional<std::pair<std::string, i128>> for_init(NodeId init, const GenBindings& env) const {
    SemView v = model_.view(src_, tokens_, cst_);
    v.overrides = env;
    return loops::for_init(v, init);
  }

  void gen_for(NodeId n, GenBindings& env, const std::string& prefix) {
    reached_.insert(n);
    const auto kids = child_nodes(cst_, n);
    if (kids.size() != 4) {
      gap(kShapeNotModelled, "for header is not (init; cond; step)");
      return;
    }
    auto init = for_init(kids[0], env);
    if (!init) {
      fail_fold("for-loop initial value");
      return;
    }
    const std::string var = init->first;
    i128 v = init->second;
    const NodeId body = kids[3];
    const std::optional<std::string> label =
        kind(body) == NodeKind::GenerateBlock ? ident_of(body) : std::nullopt;
    alternatives_.insert(body);
    env.emplace_back(var, v);
    const std::size_t depth = env.size();
    std::uint64_t i = 0;
    bool done = false;
    for (;;) {
      auto cond = ev(env, kids[1]);
      if (!cond) {
        fail_fold("for-loop condition");
        break;
      }
      if (*cond == 0) {
        done = true;
        break;
      }
      if (i >= kMaxLoopTrips || budget_ == 0) {
        gap(kUnrollLimit, var + ": over " + std::to_string(kMaxLoopTrips) + " trips or " +
                              std::to_string(kMaxModuleTrips) + " instances");
        break;
      }
      --budget_;
      active_.insert(body);
      std::string path = prefix;
      if (label) path = (prefix.empty() ? "" : prefix + ".") + *label + "[" + decimal(v) + "]";
      if (kind(body) == NodeKind::GenerateBlock) {
        record_instance(body, env, path);
        items(body, env, path);
      } else {
        item(body, env, path);
      }
      // Nested items leave the bindings as they found them.
      env.resize(depth);
      SemView view = model_.view(src_, tokens_, cst_);
      view.overrides = env;
      auto next = loops::step_value(view, kids[2], var, v, true);
      if (!next) {
        fail_fold("for-loop step");
        break;
      }
      if (*next == v) {
        gap(kUnrollLimit, var + ": step does not advance");
        break;
      }
      v = *next;
      env.back().second = v;
      ++i;
    }
    env.resize(depth - 1);
    if (done) {
      out_.trips_by_env[n][env] = i;
      out_.trips[n] = i;
    }
  }

  void record_instance(NodeId block, const GenBindings& env, const std::string& path) {
    if (path.empty()) return;
    out_.instances.push_back(GenInstance{path, env, block});
  }

  void never_reached(NodeId module) {
    std::uint64_t count = 0;
    for (NodeId d : cst_.descendants(module)) {
      const NodeKind k = kind(d);
      if (k != NodeKind::GenerateIf && k != NodeKind::GenerateFor && k != NodeKind::GenerateCase) continue;
      if (reached_.contains(d) || out_.excluded.contains(d) || cst_.is_poisoned(d)) continue;
      ++count;
    }
    if (count != 0) gap(kShapeNotModelled, std::to_string(count) + " generate construct(s) the elaborator never reached");
  }

  void generate_names(NodeId module) {
    for (NodeId d : cst_.descendants(module)) {
      const NodeKind k = kind(d);
      if (k != NodeKind::PortDecl && k != NodeKind::NetDecl && k != NodeKind::VarDecl) continue;
      bool inside = false;
      for (auto p = cst_.node(d).parent_id(); p && *p != module; p = cst_.node(*p).parent_id()) {
        if (is_generate_kind(kind(*p))) {
          inside = true;
          break;
        }
      }
      if (!inside) continue;
      bool named = false;
      for (NodeId v : cst_.descendants(d)) {
        if (kind(v) != NodeKind::VarDeclarator) continue;
        if (auto t = first_ident_token(direct_tokens(cst_, tokens_, v), tokens_)) {
          out_.generate_names.insert(std::string(tokens_.text(src_, *t)));
          named = true;
        }
      }
      if (named) continue;
      for (TokenId t : direct_tokens(cst_, tokens_, d)) {
        if (tokens_.tokens.at(t).kind == TokenKind::Ident) out_.generate_names.insert(std::string(tokens_.text(src_, t)));
      }
    }
  }

  const source::SourceMap& src_;
  const lex::TokenStream& tokens_;
  const cst::Cst& cst_;
  const SemModel& model_;
  Elaboration out_;
  std::set<NodeId> alternatives_;   // ordered: the excluded roots come out ascending
  std::unordered_set<NodeId> active_;
  std::unordered_set<NodeId> reached_;
  std::uint32_t budget_ = kMaxModuleTrips;
};

}  // namespace

Elaboration elaborate(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                      const SemModel& model, NodeId module) {
  const auto below = tree.descendants(module);
  if (std::none_of(below.begin(), below.end(), [&](NodeId d) { return is_generate_kind(tree.node(d).kind); })) {
    return Elaboration{};
  }
  Elaborator e(src, tokens, tree, model);
  return e.run(module);
}

}  // namespace elab

}  // namespace quor_rtl_compiler::sem
