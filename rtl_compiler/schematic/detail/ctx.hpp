#pragma once
// Working state of one schematic build, shared by its phases.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/rules/model/module.hpp"
#include "rtl_compiler/schematic/document.hpp"
#include "rtl_compiler/sem/elab.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::schematic::detail {

using cst::NodeId;
using K = cst::NodeKind;
using sem::i128;
using Env = sem::GenBindings;

inline constexpr std::size_t kMaxInstances = 4096;
inline constexpr std::size_t kMaxNets = 65536;
inline constexpr std::size_t kMaxConnections = 65536;

// One signal declaration of the top module, with the node that declares it.
struct Sig {
  std::string name;
  source::PSpan span;
  bool is_net = false;
  rules::model::SignalKind kind = rules::model::SignalKind::Variable;
  std::optional<NodeId> decl;
};

struct Assign {
  rules::model::LValue target;
  NodeId node = 0;
  source::PSpan span;
  bool understood = false;
};

// One elaborated copy of a generated scope.
struct Expansion {
  std::optional<std::string> name;
  Env env;
};

// The reference an actual expression proves.
struct ActualNetRef {
  enum class Kind : std::uint8_t { Whole, Bit, Part };
  Kind kind = Kind::Whole;
  std::string name;
  source::PSpan span;
  i128 index = 0;
  i128 msb = 0;
  i128 lsb = 0;
  std::uint32_t width = 0;
};
// Absent (no connection), refused with a sentence, or a reference.
struct NoActual {};
using ActualOutcome = std::variant<NoActual, std::string, ActualNetRef>;

struct Ctx {
  const source::SourceMap* map = nullptr;
  const design::UnitFront* unit = nullptr;
  const design::DesignIndex* index = nullptr;
  bool has_errors = false;
  sem::SemView view;   // the module context: no loop bindings
  SchematicDocument* doc = nullptr;
  std::string top;
  SchematicSourceRef top_ref;
  NodeId module = 0;

  // The top module's model, with its generate content read under elaboration.
  std::vector<Sig> signals;
  // The first signal of each name, and the signals of each declaration node.
  std::map<std::string, const Sig*, std::less<>> first_signal;
  std::map<NodeId, std::vector<const Sig*>> signals_by_decl;
  std::vector<Assign> cont_assigns;
  std::vector<Assign> proc_assigns;
  std::size_t proc_count = 0;
  std::vector<rules::model::Instance> instances;
  std::vector<coverage::Suppression> understanding;
  std::set<std::string, std::less<>> call_effect_names;
  sem::Elaboration elab;
  std::set<NodeId> excluded;

  // Generate decisions.
  std::set<NodeId> accepted_fors, accepted_ifs, accepted_cases;

  // Ports, nets and aliases.
  std::optional<design::Target> target;
  bool contract_proved = false;
  bool module_has_no_port_list = false;
  std::map<std::string, design::Port, std::less<>> ports_by_name;
  std::map<std::string, SchematicNet, std::less<>> nets_by_name;
  std::map<std::string, std::string, std::less<>> alias_edges, alias_parents, alias_roots, alias_sources;
  std::map<std::string, std::uint32_t, std::less<>> alias_widths;
  std::map<std::string, std::string, std::less<>> net_ids_by_name;
  std::map<std::string, std::uint64_t, std::less<>> alias_component_sizes, alias_instance_member_counts;

  // Facts.
  std::map<std::string, std::uint32_t, std::less<>> signal_name_counts;
  std::map<std::string, const Sig*, std::less<>> unique_signals;
  std::map<std::string, std::pair<i128, i128>, std::less<>> exact_signal_ranges;
  std::set<std::string, std::less<>> non_net_semantics_names, unproven_identity_names, net_keyword_port_names,
      initialized_signal_names, procedural_target_names, complex_target_mentions, instance_connected_names,
      instance_driven_names;
  std::map<std::string, std::uint32_t, std::less<>> continuous_target_counts;
  std::map<std::string, std::vector<std::pair<NodeId, NodeId>>, std::less<>> scalar_output_connections;

  // Instances.
  std::set<std::string, std::less<>> instance_names;

  // The implicit names of generate constructs, found once each: the naming
  // scans the whole module, and nested constructs ask for the names of
  // their ancestors again and again.
  mutable std::map<NodeId, std::optional<std::string>> implicit_generate_names;

  // ---- tree and token helpers ----
  const cst::Cst& tree() const { return unit->cst; }
  const lex::TokenStream& toks() const { return unit->tokens; }
  const sem::ScopeTree& scopes() const { return unit->sem.scopes; }
  K kind(NodeId n) const { return tree().node(n).kind; }
  std::optional<NodeId> parent(NodeId n) const { return tree().node(n).parent_id(); }
  std::string_view text(lex::TokenId t) const { return toks().text(*map, t); }
  const lex::Token& token(lex::TokenId t) const { return toks().tokens[t]; }
  std::vector<NodeId> kids(NodeId n) const;
  std::vector<lex::TokenId> direct_tokens(NodeId n) const;
  std::optional<std::string> direct_ident(NodeId n) const;
  // The text of the first identifier token anywhere below the node.
  std::optional<std::string> first_ident(NodeId n) const;
  bool has_ancestor_kind(NodeId n, std::initializer_list<K> kinds) const;
  std::optional<NodeId> nearest_ancestor(NodeId n, std::initializer_list<K> kinds) const;
  bool is_keyword(lex::TokenId t, std::string_view word) const;
  bool is_punct(lex::TokenId t, lex::Punct p) const { return token(t).is(p); }

  SchematicSourceRef source_ref(source::PSpan span) const;
  SchematicSourceRef node_ref(NodeId n) const { return source_ref(tree().node(n).span); }
  void unsupported(std::string code, std::string construct, std::string detail,
                   std::optional<SchematicSourceRef> ref);

  // A context with the given loop bindings.
  sem::SemView view_with(const Env& env) const {
    sem::SemView v = view;
    v.overrides = env;
    return v;
  }
  const Sig* signal(std::string_view name) const;
  // The symbol a name resolves to from a node's scope.
  const sem::Symbol* resolve_from(NodeId n, std::string_view name) const;
  bool symbol_matches(const sem::Symbol& sym, const Sig& sig) const;
};

// Expression kinds that tell conditions, selectors and labels from bodies.
bool is_expr(K k);
bool is_generate_construct(K k);
bool is_conditional(K k);
std::string dec(i128 v);
bool env_less(const Env& a, const Env& b);

// ---- generate decisions and names ----
void decide_generates(Ctx& c);
std::optional<NodeId> nearest_generate_decision(const Ctx& c, NodeId n);
bool generate_block_ancestors_are_explicitly_named(const Ctx& c, NodeId n);
std::optional<std::string> implicit_generate_name(const Ctx& c, NodeId construct);
std::optional<std::pair<NodeId, NodeId>> synthetic_loop_parent(const Ctx& c, NodeId n);
std::optional<std::vector<Expansion>> implicit_loop_expansions(const Ctx& c, NodeId loop, NodeId body);
std::optional<std::vector<Expansion>> conditional_parent_loop_expansions(const Ctx& c, NodeId loop, NodeId body);
std::vector<Expansion> implicit_selection_expansions(const Ctx& c, NodeId k, NodeId arm);
bool generated_signal(const Ctx& c, NodeId decl);
bool direct_generate_signal_declaration(const Ctx& c, NodeId decl);
void generated_nets(Ctx& c);

// ---- ports, nets, aliases and facts ----
void ports_and_nets(Ctx& c);
std::optional<std::pair<i128, i128>> vector_range(const sem::Type& ty);

// ---- instances ----
ActualOutcome actual_net_ref(const Ctx& c, const sem::SemView& ctx, NodeId assoc, std::string_view formal);
void instances_phase(Ctx& c);
void instance_prescan(Ctx& c);

}  // namespace quor_rtl_compiler::schematic::detail
