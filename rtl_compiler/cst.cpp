#include "rtl_compiler/cst.hpp"

#include <algorithm>

#include "base/err/error.hpp"

namespace quor_rtl_compiler::cst {
namespace {

constexpr std::array<std::string_view, kNodeKindCount> kNames{
    "SourceText", "ModuleDecl", "ModuleHeader", "ModuleName", "ParamPortList", "ParamDecl",
    "PortList", "PortDecl", "PortDirection", "PortRef", "InterfacePort", "InterfaceDecl",
    "ModportDecl", "ModportItem", "ModportPort", "LabeledItem", "PackageDecl", "ImportDecl",
    "ClassDecl", "ClassHeader", "ClassName", "ClassExtends", "ClassTypeRef", "ClassTypeArgList",
    "ClassTypeArg", "ClassBody", "SubroutineHeader", "SubroutineName", "SubroutineFormalList",
    "SubroutineFormal", "ClassSubroutineBody", "SubroutineBody", "ClassMethodDefinition",
    "ClassMethodOwner", "ForeachStmt", "ForeachHeader", "ForeachArray", "ForeachIndex", "WaitStmt",
    "EventTriggerStmt", "ForkStmt", "DisableForkStmt", "ClassPropertyDecl", "CovergroupDecl",
    "ConstraintDecl", "ConstraintName", "ConstraintBody", "ConstraintSet", "ConstraintExpr",
    "ConstraintIf", "ConstraintForeach", "DataType", "PackedDim", "UnpackedDim", "NetDecl",
    "VarDecl", "VarDeclarator", "TypedefDecl", "EnumDecl", "EnumMember", "StructDecl",
    "StructMember", "ParamDeclItem", "SubroutineDecl", "ContAssign", "ProceduralBlock",
    "ProcKindTok", "EventControl", "EventExpr", "InstanceDecl", "InstanceItem", "ParamAssignList",
    "ParamAssign", "PortConnList", "PortConnNamed", "PortConnPositional", "PortConnWildcard",
    "GenerateRegion", "GenerateIf", "GenerateFor", "GenerateCase", "GenerateBlock", "StmtBlock",
    "IfStmt", "CaseStmt", "CaseItem", "CaseDefault", "ForStmt", "WhileStmt", "RepeatStmt",
    "ForeverStmt", "BlockingAssign", "NonBlockingAssign", "ExprStmt", "NullStmt", "DelayStmt",
    "PropertyDecl", "SequenceDecl", "ConcurrentAssert", "ImmediateAssert", "PropertySpec",
    "DisableIff", "PropertyExpr", "ActionBlock", "DefaultClocking", "DefaultDisableIff",
    "BinaryExpr", "UnaryExpr", "TernaryExpr", "ParenExpr", "ConcatExpr", "ReplExpr",
    "StreamingConcatExpr", "WithExpr", "RandomizeWithExpr", "UpdateExpr", "SelectExpr",
    "RangeSelect", "MemberExpr", "CallExpr", "ArgList", "CastExpr", "AssignPattern", "InsideSet",
    "NameRef", "ScopedName", "Literal", "AttrSpec", "Error", "Unsupported"};

[[noreturn]] void bad_id() { quor_base::internal_fault("syntax tree id out of range"); }

// A node the poison index did not reach from the root.
constexpr NodeId kUnindexed = 0xFFFFFFFEu;

}  // namespace

std::string_view node_kind_name(NodeKind k) { return kNames[static_cast<std::size_t>(k)]; }

// ---- frozen tree ----

void bad_node_id() { bad_id(); }

std::vector<NodeId> Cst::descendants(NodeId id) const {
  (void)node(id);
  if (preorder_pos_.size() == nodes.size() && preorder_pos_[id] != kUnindexed) {
    const auto first = preorder_.begin() + preorder_pos_[id];
    return std::vector<NodeId>(first, first + subtree_size_[id]);
  }
  std::vector<NodeId> out;
  // Most subtrees asked for are small expressions and declarations; one
  // allocation covers them. The work stack is kept per thread: this is
  // called for nearly every node of a run and never reenters itself.
  out.reserve(16);
  thread_local std::vector<NodeId> stack;
  stack.clear();
  stack.push_back(id);
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    out.push_back(n);
    auto kids = child_tokens(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (it->is_node()) stack.push_back(it->id);
    }
  }
  return out;
}

std::optional<NodeId> Cst::first_child_of(NodeId id, NodeKind kind) const {
  for (const Child& c : child_tokens(id)) {
    if (c.is_node() && node(c.id).kind == kind) return c.id;
  }
  return std::nullopt;
}

std::optional<NodeKind> Cst::is_poisoned(NodeId id) const {
  if (id < nearest_poison_.size() && nearest_poison_[id] != kUnindexed) {
    const NodeId p = nearest_poison_[id];
    if (p == kNoNode) return std::nullopt;
    return node(p).kind;
  }
  NodeId n = id;
  // Every node has one parent and the root none, so the walk ends.
  for (;;) {
    const Node& nd = node(n);
    if (is_poison_kind(nd.kind)) return nd.kind;
    if (nd.parent == kNoNode) return std::nullopt;
    n = nd.parent;
  }
}

void Cst::index_preorder() {
  preorder_.clear();
  preorder_pos_.assign(nodes.size(), kUnindexed);
  subtree_size_.assign(nodes.size(), 0);
  preorder_.reserve(nodes.size());
  // The parent each node was reached from, for the sizes below.
  std::vector<NodeId> via(nodes.size(), kNoNode);
  std::vector<NodeId> stack{root};
  bool twice = false;
  while (!stack.empty()) {
    const NodeId n = stack.back();
    stack.pop_back();
    if (preorder_pos_[n] != kUnindexed) {
      twice = true;
      break;
    }
    preorder_pos_[n] = static_cast<std::uint32_t>(preorder_.size());
    preorder_.push_back(n);
    const auto kids = child_tokens(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (!it->is_node()) continue;
      if (it->id >= nodes.size()) {
        twice = true;
        break;
      }
      via[it->id] = n;
      stack.push_back(it->id);
    }
    if (twice) break;
  }
  if (twice) {
    // Not a tree: every question walks instead.
    preorder_.clear();
    preorder_pos_.clear();
    subtree_size_.clear();
    return;
  }
  for (auto it = preorder_.rbegin(); it != preorder_.rend(); ++it) {
    subtree_size_[*it] += 1;
    if (*it != root) subtree_size_[via[*it]] += subtree_size_[*it];
  }
}

void Cst::reindex() {
  nearest_poison_.assign(nodes.size(), kUnindexed);
  preorder_.clear();
  preorder_pos_.clear();
  subtree_size_.clear();
  root_items_.clear();
  root_designs_.clear();
  root_indexed_ = false;
  if (nodes.empty() || root >= nodes.size()) return;
  std::uint32_t pos = 0;
  for (const Child& c : child_tokens(root)) {
    if (!c.is_node()) continue;
    const NodeKind k = node(c.id).kind;
    if (k == NodeKind::ModuleDecl || k == NodeKind::InterfaceDecl) {
      root_designs_.emplace_back(c.id, pos);
    } else {
      root_items_.push_back(RootItem{pos, c.id});
    }
    ++pos;
  }
  std::sort(root_designs_.begin(), root_designs_.end());
  root_indexed_ = true;
  index_preorder();
  // Top-down over the tree with an explicit stack: a node inherits its
  // parent's answer unless it is a poison node itself.
  std::vector<std::pair<NodeId, NodeId>> stack{{root, kNoNode}};
  while (!stack.empty()) {
    const auto [n, above] = stack.back();
    stack.pop_back();
    if (n >= nodes.size() || nearest_poison_[n] != kUnindexed) continue;
    const NodeId here = is_poison_kind(nodes[n].kind) ? n : above;
    nearest_poison_[n] = here;
    for (const Child& c : child_tokens(n)) {
      if (c.is_node()) stack.emplace_back(c.id, here);
    }
  }
}

std::optional<std::vector<NodeId>> Cst::root_items_with(std::optional<NodeId> design) const {
  if (!root_indexed_ || nearest_poison_.size() != nodes.size()) return std::nullopt;
  std::optional<std::uint32_t> at;
  if (design) {
    auto it = std::lower_bound(root_designs_.begin(), root_designs_.end(), std::pair<NodeId, std::uint32_t>{*design, 0});
    if (it != root_designs_.end() && it->first == *design) at = it->second;
  }
  std::vector<NodeId> out;
  out.reserve(root_items_.size() + 1);
  bool placed = !at;
  for (const RootItem& r : root_items_) {
    if (!placed && r.pos > *at) {
      out.push_back(*design);
      placed = true;
    }
    out.push_back(r.id);
  }
  if (!placed) out.push_back(*design);
  return out;
}

bool Cst::has_error_node() const {
  return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.kind == NodeKind::Error; });
}

std::vector<PSpan> Cst::poison_spans() const {
  std::vector<PSpan> out;
  if (nodes.empty()) return out;
  std::vector<NodeId> stack{root};
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    const Node& nd = node(n);
    if (is_poison_kind(nd.kind)) {
      out.push_back(nd.span);
      continue;
    }
    auto kids = child_tokens(n);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (it->is_node()) stack.push_back(it->id);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const PSpan& a, const PSpan& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return out;
}

// ---- builder ----

CstBuilder::CstBuilder(UnitId unit, std::span<const lex::Token> tokens) : tokens_(tokens), unit_(unit) {
  // About one node per two tokens in real sources; every token and every
  // node but the root is a child once.
  const std::size_t n = tokens.size();
  nodes_.reserve(n / 2 + 1);
  finished_.reserve(n / 2 + 1);
  open_pos_.reserve(n / 2 + 1);
  final_children_.reserve(n + n / 2 + 1);
  pending_.reserve(1024);
  open_.reserve(256);
}

std::uint32_t CstBuilder::checkpoint() const {
  if (open_.empty()) return 0;
  return static_cast<std::uint32_t>(pending_.size() - open_.back().pending_start);
}

void CstBuilder::retype(NodeId node, NodeKind kind) {
  if (node >= nodes_.size()) bad_id();
  nodes_[node].kind = kind;
}

NodeId CstBuilder::start_node(NodeKind kind) {
  auto id = static_cast<NodeId>(nodes_.size());
  Node n;
  n.kind = kind;
  n.span = {unit_, high_, high_};
  if (!open_.empty()) {
    n.parent = open_.back().node;
    pending_.push_back(Child::node(id));
  }
  nodes_.push_back(n);
  finished_.push_back(false);
  open_pos_.push_back(static_cast<std::uint32_t>(open_.size()));
  open_.push_back({id, static_cast<std::uint32_t>(pending_.size())});
  return id;
}

PSpan CstBuilder::span_of(Child c) const {
  if (c.is_node()) return nodes_[c.id].span;
  if (c.id < tokens_.size()) return tokens_[c.id].span;
  if (c.id < token_spans_.size()) return token_spans_[c.id];
  return {unit_, high_, high_};
}

NodeId CstBuilder::start_node_at(std::uint32_t checkpoint, NodeKind kind) {
  if (open_.empty()) return start_node(kind);
  const Open parent = open_.back();
  auto count = static_cast<std::uint32_t>(pending_.size() - parent.pending_start);
  std::uint32_t k = std::min(checkpoint, count);
  std::size_t at = parent.pending_start + k;
  auto id = static_cast<NodeId>(nodes_.size());
  Node n;
  n.kind = kind;
  n.parent = parent.node;
  if (at == pending_.size()) {
    n.span = {unit_, high_, high_};
  } else {
    n.span = span_of(pending_[at]);
    for (std::size_t i = at + 1; i < pending_.size(); ++i) {
      PSpan s = span_of(pending_[i]);
      n.span.start = std::min(n.span.start, s.start);
      n.span.end = std::max(n.span.end, s.end);
    }
    for (std::size_t i = at; i < pending_.size(); ++i) {
      if (pending_[i].is_node()) nodes_[pending_[i].id].parent = id;
    }
  }
  nodes_.push_back(n);
  finished_.push_back(false);
  open_pos_.push_back(static_cast<std::uint32_t>(open_.size()));
  pending_.insert(pending_.begin() + static_cast<std::ptrdiff_t>(at), Child::node(id));
  open_.push_back({id, static_cast<std::uint32_t>(at + 1)});
  return id;
}

void CstBuilder::widen(NodeId id, PSpan s) {
  Node& n = nodes_[id];
  n.span.start = std::min(n.span.start, s.start);
  n.span.end = std::max(n.span.end, s.end);
}

void CstBuilder::push_token(TokenId id, PSpan span) {
  if (open_.empty()) return;
  if (tokens_.empty()) {
    if (token_spans_.size() <= id) token_spans_.resize(static_cast<std::size_t>(id) + 1, span);
    token_spans_[id] = span;
  }
  pending_.push_back(Child::token(id));
  widen(open_.back().node, span);
  high_ = std::max(high_, span.end);
}

void CstBuilder::finish_node() {
  if (open_.empty()) return;
  Open top = open_.back();
  open_.pop_back();
  Node& n = nodes_[top.node];
  n.first_child = static_cast<std::uint32_t>(final_children_.size());
  n.child_count = static_cast<std::uint32_t>(pending_.size() - top.pending_start);
  final_children_.insert(final_children_.end(), pending_.begin() + top.pending_start, pending_.end());
  pending_.resize(top.pending_start);
  finished_[top.node] = true;
  if (!open_.empty()) widen(open_.back().node, n.span);
}

std::span<const Child> CstBuilder::children_of(NodeId id) const {
  if (id >= nodes_.size()) bad_id();
  if (finished_[id]) {
    return std::span<const Child>(final_children_).subspan(nodes_[id].first_child, nodes_[id].child_count);
  }
  std::size_t i = open_pos_[id];
  // An inner open node's children follow its own entry, which ends the
  // parent's range; they are reached through that entry.
  std::size_t end = i + 1 < open_.size() ? open_[i + 1].pending_start : pending_.size();
  return std::span<const Child>(pending_).subspan(open_[i].pending_start, end - open_[i].pending_start);
}

bool CstBuilder::subtree_has_kind(NodeId node, NodeKind kind) const {
  std::vector<NodeId> stack{node};
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    if (nodes_.at(n).kind == kind) return true;
    for (const Child& c : children_of(n)) {
      if (c.is_node()) stack.push_back(c.id);
    }
  }
  return false;
}

bool CstBuilder::has_child_kind(NodeId node, NodeKind kind) const {
  for (const Child& c : children_of(node)) {
    if (c.is_node() && nodes_.at(c.id).kind == kind) return true;
  }
  return false;
}

Cst CstBuilder::finish() && {
  while (!open_.empty()) finish_node();
  if (nodes_.empty()) {
    start_node(NodeKind::SourceText);
    nodes_[0].span = {unit_, 0, 0};
    finish_node();
  }
  Cst t;
  t.unit = unit_;
  t.root = 0;
  t.nodes = std::move(nodes_);
  t.children = std::move(final_children_);
  t.reindex();
  return t;
}

}  // namespace quor_rtl_compiler::cst
