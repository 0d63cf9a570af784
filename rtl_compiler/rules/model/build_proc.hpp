#pragma once
// The lint model of one procedural block: its kind, its sensitivity, the
// assignments it makes under how many conditions, what its calls write, and
// every reason why part of its body was not understood.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/rules/model/loops.hpp"
#include "rtl_compiler/rules/model/lvalue.hpp"
#include "rtl_compiler/rules/model/subroutine.hpp"
#include "rtl_compiler/rules/model/understanding.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model {

using coverage::Suppression;
using lvalue::LValue;

enum class ProcKind : std::uint8_t { AlwaysComb, AlwaysFf, AlwaysLatch, AlwaysStar, AlwaysEvents, Other, Initial, Final };

enum class Edge : std::uint8_t { Posedge, Negedge, AnyEdge, NoEdge };

struct EventTerm {
  std::string name;
  source::PSpan span;
  Edge edge = Edge::NoEdge;
  friend bool operator==(const EventTerm&, const EventTerm&) = default;
};

struct Sensitivity {
  enum class Kind : std::uint8_t { Implicit, Star, Events, Absent, Opaque };
  Kind kind = Kind::Absent;
  std::vector<EventTerm> terms;   // Events only, never empty there
};

struct Assignment {
  LValue target;
  cst::NodeId node = 0;
  source::PSpan span;
  std::uint16_t cond_depth = 0;
  bool non_blocking = false;
};

struct ProcBlock {
  ProcKind kind = ProcKind::Other;
  Sensitivity sensitivity;
  cst::NodeId block = 0;
  cst::NodeId body = 0;          // the block itself when it has no body
  source::PSpan header;
  std::vector<Assignment> assignments;
  understanding::Understanding understanding;
  bool unmodelled_effects = false;
  subroutine::NameSet call_writes;
  subroutine::NameSet loop_vars;
  std::set<cst::NodeId> unrolled_loops;
  std::set<cst::NodeId> modelled_stmts;
  std::set<cst::NodeId> control_stmts;
};

ProcBlock build_proc(const source::SourceMap& src, const lex::TokenStream& toks, const cst::Cst& tree,
                     const LoopEval& loops, const subroutine::SubroutineIndex& subs, cst::NodeId block);

// IfStmt and CaseStmt nodes strictly between the node and the body root.
std::uint16_t cond_depth(const cst::Cst& tree, cst::NodeId node, cst::NodeId body);

}  // namespace quor_rtl_compiler::rules::model
