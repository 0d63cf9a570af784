#include "rtl_compiler/rules/model/module.hpp"

#include <algorithm>
#include <array>

#include "rtl_compiler/rules/model/opaque.hpp"
#include "rtl_compiler/rules/model/stmt.hpp"
#include "rtl_compiler/rules/model/tokens.hpp"
#include "rtl_compiler/rules/pred.hpp"

namespace quor_rtl_compiler::rules::model {

namespace {

using K = cst::NodeKind;

constexpr std::array<std::string_view, 12> kNetWords{"wire",   "tri",    "wor",    "wand",    "tri0",    "tri1",
                                                     "trior",  "uwire",  "triand", "trireg",  "supply0", "supply1"};

bool has_ancestor(const cst::Cst& tree, cst::NodeId n, std::initializer_list<K> kinds) {
  for (auto p = tree.node(n).parent_id(); p; p = tree.node(*p).parent_id()) {
    if (std::ranges::find(kinds, tree.node(*p).kind) != kinds.end()) return true;
  }
  return false;
}

void module_name(const sem::SemView& v, cst::NodeId m, ModuleModel& out) {
  const cst::Cst& tree = *v.cst;
  std::optional<tokens::Ident> id;
  if (const auto header = tree.first_child_of(m, K::ModuleHeader)) {
    if (const auto name = tree.first_child_of(*header, K::ModuleName)) id = tokens::first_ident(*v.src, *v.tokens, tree, *name);
    if (!id) id = tokens::first_ident(*v.src, *v.tokens, tree, *header);
  }
  if (!id) id = tokens::first_ident(*v.src, *v.tokens, tree, m);
  if (id) {
    out.name = std::move(id->text);
    out.span = id->span;
  } else {
    out.span = tree.node(m).span;
  }
}

void read_declaration(const sem::SemView& v, cst::NodeId n, ModuleModel& model) {
  const cst::Cst& tree = *v.cst;
  const auto kws = tokens::keyword_texts(*v.src, *v.tokens, tree, n);
  if (std::ranges::find(kws, "genvar") != kws.end()) return;
  std::vector<tokens::Ident> names;
  bool has_declarator = false;
  for (cst::NodeId c : sem::child_nodes(tree, n)) {
    if (tree.node(c).kind != K::VarDeclarator) continue;
    has_declarator = true;
    if (auto id = tokens::first_ident(*v.src, *v.tokens, tree, c)) names.push_back(std::move(*id));
  }
  if (!has_declarator) {
    for (const cst::Child& c : tree.child_tokens(n)) {
      if (c.is_token() && v.tokens->tokens[c.id].kind == lex::TokenKind::Ident)
        names.push_back(tokens::Ident{std::string(v.token_text(c.id)), v.tokens->tokens[c.id].span});
    }
  }
  if (has_ancestor(tree, n, {K::ProceduralBlock})) {
    for (auto& id : names) model.proc_locals.insert(std::move(id.text));
    return;
  }
  const bool is_net = std::ranges::any_of(kws, [](std::string_view w) { return std::ranges::find(kNetWords, w) != kNetWords.end(); });
  const bool is_output = std::ranges::find(kws, "output") != kws.end() || std::ranges::find(kws, "inout") != kws.end();
  const K k = tree.node(n).kind;
  const SignalKind kind = k == K::PortDecl ? SignalKind::Port
                          : (k == K::NetDecl || is_net) ? SignalKind::Net
                                                        : SignalKind::Variable;
  for (auto& id : names) model.signals.push_back(SignalDecl{std::move(id.text), id.span, is_net, is_output, kind});
}

}  // namespace

const SignalDecl* ModuleModel::signal(std::string_view wanted) const {
  for (const SignalDecl& s : signals) {
    if (s.name == wanted) return &s;
  }
  return nullptr;
}

Instance build_instance(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                        cst::NodeId decl) {
  Instance inst;
  inst.node = decl;
  inst.span = tree.node(decl).span;
  std::vector<lex::TokenId> ids;
  tokens::tokens_of(tree, decl, ids);
  for (lex::TokenId t : ids) {
    if (toks.tokens[t].kind == lex::TokenKind::Ident) inst.idents.emplace_back(toks.text(src, t));
  }
  if (!inst.idents.empty()) inst.module_name = inst.idents[0];
  std::optional<tokens::Ident> item_name;
  if (const auto item = tree.first_child_of(decl, K::InstanceItem)) item_name = tokens::first_ident(src, toks, tree, *item);
  if (item_name) {
    inst.instance_name = std::move(item_name->text);
  } else if (inst.idents.size() >= 2) {
    inst.instance_name = inst.idents[1];
  }
  return inst;
}

std::vector<ModuleModel> build(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                               const sem::SemModel& sem_model, const LoopEval& loops) {
  const sem::SemView v = sem_model.view(src, toks, tree);
  std::vector<ModuleModel> out;
  for (cst::NodeId m : tree.descendants(tree.root)) {
    if (tree.node(m).kind != K::ModuleDecl) continue;
    ModuleModel model;
    model.node = m;
    sem::Elaboration elab = sem::elab::elaborate(src, toks, tree, sem_model, m);
    model.has_generate = elab.has_generate;
    std::set<cst::NodeId> excluded;
    for (cst::NodeId r : elab.excluded_roots_in(tree, m)) {
      model.excluded_spans.push_back(tree.node(r).span);
      for (cst::NodeId d : tree.descendants(r)) excluded.insert(d);
    }
    module_name(v, m, model);

    const std::vector<cst::NodeId> nodes = tree.descendants(m);
    std::vector<cst::NodeId> decls;
    for (cst::NodeId n : nodes) {
      if (tree.node(n).kind == K::SubroutineDecl && !excluded.contains(n) &&
          !has_ancestor(tree, n, {K::ClassDecl, K::ClassMethodDefinition}))
        decls.push_back(n);
    }
    model.subroutines = subroutine::summarise(v, decls);
    const subroutine::SubroutineIndex subs = subroutine::index_of(model.subroutines);

    std::set<cst::NodeId> assertion_body;
    for (cst::NodeId n : nodes) {
      const K k = tree.node(n).kind;
      if (k != K::PropertyDecl && k != K::SequenceDecl && k != K::ActionBlock) continue;
      for (cst::NodeId d : tree.descendants(n)) assertion_body.insert(d);
    }
    NameSet action_names;
    NameSet call_written;
    bool effects_unknown = false;
    for (cst::NodeId n : nodes) {
      if (excluded.contains(n)) continue;
      const K k = tree.node(n).kind;
      if (k == K::ActionBlock) {
        std::vector<lex::TokenId> ids;
        tokens::tokens_of(tree, n, ids);
        for (lex::TokenId t : ids) {
          if (v.tokens->tokens[t].kind == lex::TokenKind::Ident) action_names.emplace(v.token_text(t));
        }
      }
      if (assertion_body.contains(n)) continue;
      switch (k) {
        case K::PortDecl:
        case K::NetDecl:
        case K::VarDecl:
          if (!has_ancestor(tree, n, {K::SubroutineDecl})) read_declaration(v, n, model);
          break;
        case K::ContAssign: {
          ContAssign ca;
          ca.node = n;
          ca.span = tree.node(n).span;
          ca.target = lvalue::assign_target(*v.src, *v.tokens, tree, n);
          stmt::CallEffects effects = stmt::call_effects_in(*v.src, *v.tokens, tree, subs, n);
          if (effects.known()) {
            call_written.insert(effects.names.begin(), effects.names.end());
          } else {
            effects_unknown = true;
          }
          ca.understood = effects.known() && !ca.target.is_unresolved() && !pred::subtree_has_poison(tree, n);
          model.cont_assigns.push_back(std::move(ca));
          break;
        }
        case K::ProceduralBlock:
          model.procs.push_back(build_proc(*v.src, *v.tokens, tree, loops, subs, n));
          break;
        case K::InstanceDecl:
          model.instances.push_back(build_instance(*v.src, *v.tokens, tree, n));
          break;
        default:
          break;
      }
    }
    opaque::PoisonCost cost = opaque::poison_cost(*v.src, *v.tokens, tree, m);
    model.understanding = std::move(elab.gaps);
    for (auto& s : cost.reasons) model.understanding.push_back(std::move(s));
    model.opaque_names = std::move(cost.opaque_names);
    model.opaque_names.insert(action_names.begin(), action_names.end());
    model.opaque_names.insert(call_written.begin(), call_written.end());
    for (const ProcBlock& p : model.procs) {
      model.opaque_names.insert(p.call_writes.begin(), p.call_writes.end());
      effects_unknown = effects_unknown || p.unmodelled_effects;
    }
    if (effects_unknown) {
      for (const SignalDecl& s : model.signals) model.opaque_names.insert(s.name);
    }
    model.gen_declared_names = std::move(elab.generate_names);
    for (const sem::GenInstance& gi : elab.instances) ++model.gen_envs[gi.block][gi.env];
    model.gen_instances = std::move(elab.instances);
    model.gen_selections = std::move(elab.selections);
    model.gen_trip_counts = std::move(elab.trips);
    out.push_back(std::move(model));
  }
  return out;
}

std::set<cst::NodeId> instances_under(std::span<const sem::GenInstance> instances, const cst::Cst& tree,
                                      cst::NodeId construct) {
  std::set<cst::NodeId> out;
  for (const sem::GenInstance& gi : instances) {
    for (auto p = tree.node(gi.block).parent_id(); p; p = tree.node(*p).parent_id()) {
      const K k = tree.node(*p).kind;
      if (k != K::GenerateIf && k != K::GenerateFor && k != K::GenerateCase) continue;
      if (*p == construct) out.insert(gi.block);
      break;
    }
  }
  return out;
}

std::optional<std::string> block_label(std::span<const cst::NodeId> blocks, const source::SourceMap& src,
                                       const lex::TokenStream& toks, const cst::Cst& tree,
                                       const std::map<cst::NodeId, std::uint32_t>& table, std::uint32_t value) {
  for (cst::NodeId b : blocks) {
    if (tree.node(b).kind != K::GenerateBlock) continue;
    const auto parent = tree.node(b).parent_id();
    const cst::NodeId key = parent && tree.node(*parent).kind == K::GenerateFor ? *parent : b;
    const auto it = table.find(key);
    if (it == table.end() || it->second != value) continue;
    for (const cst::Child& c : tree.child_tokens(b)) {
      if (c.is_token() && toks.tokens[c.id].kind == lex::TokenKind::Ident) return std::string(toks.text(src, c.id));
    }
  }
  return std::nullopt;
}

void add_context_live_instances(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                                std::vector<ModuleModel>& models, std::span<const source::PSpan> live_spans) {
  for (ModuleModel& m : models) {
    if (!live_spans.empty()) {
      for (cst::NodeId n : tree.descendants(m.node)) {
        if (tree.node(n).kind != K::InstanceDecl) continue;
        const source::PSpan s = tree.node(n).span;
        if (std::ranges::find(live_spans, s) == live_spans.end()) continue;
        if (std::ranges::any_of(m.instances, [&](const Instance& i) { return i.span == s; })) continue;
        m.instances.push_back(build_instance(src, toks, tree, n));
      }
    }
    std::ranges::stable_sort(m.instances, [](const Instance& a, const Instance& b) {
      return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    });
  }
}

}  // namespace quor_rtl_compiler::rules::model
