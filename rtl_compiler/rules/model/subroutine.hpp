#pragma once
// Summaries of the ordinary tasks and functions of a scope: what each writes
// and reads outside itself, which formals carry values back, and whether the
// summary is complete enough to stand in for the subroutine at a call.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::rules::model::subroutine {

using NameSet = std::set<std::string, std::less<>>;

struct Subroutine {
  std::string name;
  std::vector<std::string> formals;
  std::set<std::uint32_t> writable_formals;
  NameSet direct_writes;
  NameSet writes;
  NameSet direct_reads;
  NameSet reads;
  NameSet callees;
  NameSet identifiers;
  bool has_writable_formals = false;
  bool modelled = false;
};

struct LocalCall {
  std::string callee;
  cst::NodeId call = 0;
  cst::NodeId callee_node = 0;
};

struct SubroutineDraft {
  Subroutine summary;
  std::vector<LocalCall> local_calls;
  sem::ScopeId body_scope = 0;
  source::PSpan name_span;
};

// Summaries looked up by name; where a name repeats the later one wins.
using SubroutineIndex = std::map<std::string, const Subroutine*, std::less<>>;

SubroutineIndex index_of(const std::vector<Subroutine>& subs);

// One ordinary subroutine declaration read on its own; none when it lacks a
// header, name, body or body scope.
std::optional<SubroutineDraft> read_subroutine(const sem::SemView& view, cst::NodeId decl);

// Output and inout formals write back; so does "ref" unless it is "const".
bool directions_are_writable(const std::vector<std::string_view>& keywords);

// Follows the calls between the drafts of one scope: merges what callees
// write and read into their callers and clears `modelled` wherever a call
// cannot be followed (unknown callee, recursion, depth, unreadable actuals).
void resolve_call_graph(const sem::SemView& view, std::vector<SubroutineDraft>& drafts);

// Whether the symbol is the collection iterated by a foreach loop around the node.
bool targets_enclosing_foreach_collection(const sem::SemView& view, cst::NodeId node, sem::SymbolId symbol);

// The summaries of the subroutines whose nearest enclosing module, interface
// or package is `scope`, outside classes, in source order.
std::vector<Subroutine> subroutine_summaries_in(const sem::SemView& view, cst::NodeId scope);

// Drafts to summaries, read and resolved, for a chosen list of declarations.
std::vector<Subroutine> summarise(const sem::SemView& view, const std::vector<cst::NodeId>& decls);

inline constexpr std::uint32_t kMaxCallDepth = 32;

}  // namespace quor_rtl_compiler::rules::model::subroutine
