#pragma once
// The concrete syntax tree of one unit: every token the parser consumed,
// trivia included, hangs under exactly one node. Nodes live in one list and
// refer to each other by 32-bit ids; children are small tagged references
// stored in one shared list, a contiguous range per node.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::cst {

using lex::TokenId;
using source::PSpan;
using source::UnitId;

using NodeId = std::uint32_t;

enum class NodeKind : std::uint8_t {
  SourceText, ModuleDecl, ModuleHeader, ModuleName, ParamPortList, ParamDecl, PortList, PortDecl,
  PortDirection, PortRef, InterfacePort, InterfaceDecl, ModportDecl, ModportItem, ModportPort,
  LabeledItem, PackageDecl, ImportDecl, ClassDecl, ClassHeader, ClassName, ClassExtends,
  ClassTypeRef, ClassTypeArgList, ClassTypeArg, ClassBody, SubroutineHeader, SubroutineName,
  SubroutineFormalList, SubroutineFormal, ClassSubroutineBody, SubroutineBody,
  ClassMethodDefinition, ClassMethodOwner, ForeachStmt, ForeachHeader, ForeachArray,
  ForeachIndex, WaitStmt, EventTriggerStmt, ForkStmt, DisableForkStmt, ClassPropertyDecl,
  CovergroupDecl, ConstraintDecl, ConstraintName, ConstraintBody, ConstraintSet, ConstraintExpr,
  ConstraintIf, ConstraintForeach, DataType, PackedDim, UnpackedDim, NetDecl, VarDecl,
  VarDeclarator, TypedefDecl, EnumDecl, EnumMember, StructDecl, StructMember, ParamDeclItem,
  SubroutineDecl, ContAssign, ProceduralBlock, ProcKindTok, EventControl, EventExpr,
  InstanceDecl, InstanceItem, ParamAssignList, ParamAssign, PortConnList, PortConnNamed,
  PortConnPositional, PortConnWildcard, GenerateRegion, GenerateIf, GenerateFor, GenerateCase,
  GenerateBlock, StmtBlock, IfStmt, CaseStmt, CaseItem, CaseDefault, ForStmt, WhileStmt,
  RepeatStmt, ForeverStmt, BlockingAssign, NonBlockingAssign, ExprStmt, NullStmt, DelayStmt,
  PropertyDecl, SequenceDecl, ConcurrentAssert, ImmediateAssert, PropertySpec, DisableIff,
  PropertyExpr, ActionBlock, DefaultClocking, DefaultDisableIff, BinaryExpr, UnaryExpr,
  TernaryExpr, ParenExpr, ConcatExpr, ReplExpr, StreamingConcatExpr, WithExpr,
  RandomizeWithExpr, UpdateExpr, SelectExpr, RangeSelect, MemberExpr, CallExpr, ArgList,
  CastExpr, AssignPattern, InsideSet, NameRef, ScopedName, Literal, AttrSpec, Error, Unsupported,
};

inline constexpr std::size_t kNodeKindCount = 130;
static_assert(static_cast<std::size_t>(NodeKind::Unsupported) + 1 == kNodeKindCount);

// The printed form of a kind: its name.
std::string_view node_kind_name(NodeKind k);

// Expression kinds form one contiguous range.
constexpr bool is_expr_kind(NodeKind k) { return k >= NodeKind::BinaryExpr && k <= NodeKind::Literal; }
// Regions the analyses do not look into.
constexpr bool is_poison_kind(NodeKind k) {
  return k == NodeKind::ClassDecl || k == NodeKind::ClassMethodDefinition || k == NodeKind::Error ||
         k == NodeKind::Unsupported;
}

// Ends the process: an id beyond the tree, or beyond what a child entry
// holds, is a fault of the caller.
[[noreturn]] void bad_node_id();

// A tree holds one child entry per token and per node, so an entry is four
// bytes: the id below the top bit, the top bit telling tokens from nodes.
struct Child {
  static constexpr std::uint32_t kMaxId = 0x7FFF'FFFFu;
  std::uint32_t id : 31 = 0;
  std::uint32_t token_bit : 1 = 0;

  static Child node(NodeId n) { return make(n, 0); }
  static Child token(TokenId t) { return make(t, 1); }
  bool is_node() const { return token_bit == 0; }
  bool is_token() const { return token_bit != 0; }
  friend bool operator==(const Child&, const Child&) = default;

 private:
  static Child make(std::uint32_t id, std::uint32_t token) {
    if (id > kMaxId) bad_node_id();
    Child c;
    c.id = id;
    c.token_bit = token;
    return c;
  }
};
static_assert(sizeof(Child) == 4);

inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

struct Node {
  NodeKind kind = NodeKind::SourceText;
  NodeId parent = kNoNode;         // kNoNode only for roots
  PSpan span;
  std::uint32_t first_child = 0;   // range in Cst::children
  std::uint32_t child_count = 0;

  std::optional<NodeId> parent_id() const {
    return parent == kNoNode ? std::nullopt : std::optional<NodeId>(parent);
  }
};

class Cst {
 public:
  std::vector<Node> nodes;
  std::vector<Child> children;
  UnitId unit = 0;
  NodeId root = 0;

  // Inline: every walk over the tree goes through these two.
  const Node& node(NodeId id) const {
    if (id >= nodes.size()) bad_node_id();
    return nodes[id];
  }
  // The node's children, nodes and tokens, in source order.
  std::span<const Child> child_tokens(NodeId id) const {
    const Node& n = node(id);
    return std::span<const Child>(children).subspan(n.first_child, n.child_count);
  }
  // The node and every node below it, depth-first pre-order. A copy of one
  // range of the pre-order index that finishing the tree builds; a node the
  // index does not cover is walked.
  std::vector<NodeId> descendants(NodeId id) const;
  std::optional<NodeId> first_child_of(NodeId id, NodeKind kind) const;
  // The nearest poison kind among the node and its ancestors. Answered from
  // the index that finishing the tree builds, so that asking about every node
  // of a deep tree (a long left-associative operator chain is as deep as it
  // is long) stays linear; a node the index does not cover walks up.
  std::optional<NodeKind> is_poisoned(NodeId id) const;
  bool has_error_node() const;
  // Spans of the outermost poison nodes, sorted by start, then end.
  std::vector<PSpan> poison_spans() const;
  // Rebuilds the derived indexes from `nodes` and `children`. Finishing a
  // tree does this; code that edits a finished tree must call it again.
  void reindex();

  // The root's node children in order, less its module and interface
  // declarations, with the one declaration given (when it is a root child)
  // put back in its place. A build for one module walks only these, so its
  // cost does not grow with the unit's other modules. Nothing when the tree
  // is not indexed.
  std::optional<std::vector<NodeId>> root_items_with(std::optional<NodeId> design) const;

 private:
  void index_preorder();

  struct RootItem {
    std::uint32_t pos = 0;   // among the root's node children
    NodeId id = 0;
  };
  // Every node the root reaches, in pre-order, so that a subtree is one
  // range: it starts at the node's position and holds its subtree size.
  // Empty when the tree is not indexed or a node is reached twice.
  std::vector<NodeId> preorder_;
  std::vector<std::uint32_t> preorder_pos_;
  std::vector<std::uint32_t> subtree_size_;
  // The root's node children that are not design declarations, in order.
  std::vector<RootItem> root_items_;
  // The root's module and interface declarations, sorted by id.
  std::vector<std::pair<NodeId, std::uint32_t>> root_designs_;
  bool root_indexed_ = false;
  // Per node: the nearest poison node among it and its ancestors, kNoNode
  // when there is none; empty or shorter than `nodes` when not indexed.
  std::vector<NodeId> nearest_poison_;
};

class CstBuilder {
 public:
  explicit CstBuilder(UnitId unit) : unit_(unit) {}
  // A builder over a known token list: spans are read from the tokens instead
  // of being copied, and storage is reserved for a tree of that size.
  CstBuilder(UnitId unit, std::span<const lex::Token> tokens);

  NodeId start_node(NodeKind kind);
  // Opens a node under the current one that adopts the current node's children
  // from position `checkpoint` on (left-recursive forms).
  NodeId start_node_at(std::uint32_t checkpoint, NodeKind kind);
  void push_token(TokenId id, PSpan span);
  void finish_node();
  bool subtree_has_kind(NodeId node, NodeKind kind) const;
  [[nodiscard]] Cst finish() &&;

  // The number of children of the current node (0 when none is open).
  std::uint32_t checkpoint() const;
  bool has_open() const { return !open_.empty(); }
  std::optional<NodeId> current() const {
    return open_.empty() ? std::nullopt : std::optional<NodeId>(open_.back().node);
  }
  // Changes the kind of a node that is still open.
  void retype(NodeId node, NodeKind kind);
  NodeKind kind_of(NodeId node) const { return nodes_.at(node).kind; }
  NodeId parent_of(NodeId node) const { return nodes_.at(node).parent; }
  // Whether one of the node's direct children is a node of that kind.
  bool has_child_kind(NodeId node, NodeKind kind) const;
  std::uint32_t high() const { return high_; }
  std::size_t node_count() const { return nodes_.size(); }

 private:
  struct Open {
    NodeId node;
    std::uint32_t pending_start;   // its children are pending_[pending_start..]
  };

  std::span<const Child> children_of(NodeId id) const;
  void widen(NodeId id, PSpan s);
  PSpan span_of(Child c) const;

  std::vector<Node> nodes_;
  std::vector<Child> final_children_;   // finished nodes, contiguous ranges
  std::vector<Child> pending_;          // children of open nodes, innermost last
  std::vector<Open> open_;
  std::vector<bool> finished_;
  std::vector<std::uint32_t> open_pos_;   // a node's position on open_, while open
  std::vector<PSpan> token_spans_;
  std::span<const lex::Token> tokens_;
  UnitId unit_;
  std::uint32_t high_ = 0;
};

}  // namespace quor_rtl_compiler::cst
