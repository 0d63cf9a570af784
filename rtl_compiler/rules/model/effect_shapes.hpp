#pragma once
// The idioms a subroutine summary accepts as bounded, fully known effects,
// each in one exact syntactic shape: builtin string methods, unbounded
// queues filled or emptied, a streaming join of a queue of strings, foreach
// over a string or queue of the subroutine, and "$sscanf" or "$swrite" into
// the function result. Anything else is not understood.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/sem/mod.hpp"

namespace quor_rtl_compiler::rules::model::subroutine {

using cst::NodeId;

struct MemberAccess {
  NodeId receiver = 0;
  std::string_view member;
};

struct MemberCall {
  std::string_view method;
  NodeId receiver = 0;
  std::vector<NodeId> args;
};

struct QueueReceiver {
  std::string name;
  NodeId receiver = 0;
  NodeId declarator = 0;
};

struct StringMethod {
  enum class Method : std::uint8_t { Len, Substr };
  Method method = Method::Len;
  std::vector<NodeId> args;
};

// What the recognisers know of the subroutine being summarised.
struct ShapeContext {
  const sem::SemView& view;
  NodeId decl;
  sem::ScopeId body_scope;
  const std::vector<std::string>& formals;
  const std::set<std::uint32_t>& writable;
  const std::set<std::uint32_t>& by_ref;
};

std::optional<MemberAccess> direct_member(const sem::SemView& v, NodeId m);
std::optional<MemberCall> direct_member_call(const sem::SemView& v, NodeId c);
bool direct_unbounded_queue_declarator(const sem::SemView& v, NodeId declarator);
std::optional<QueueReceiver> direct_unbounded_queue_receiver(const sem::SemView& v, NodeId n);
bool queue_push_value_has_bounded_effects(const sem::SemView& v, NodeId x);
bool direct_builtin_string_declarator(const sem::SemView& v, NodeId declarator);
bool direct_current_subroutine_builtin_string(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope, NodeId n);
std::optional<StringMethod> direct_builtin_string_method(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                         NodeId call);
bool string_index_expression_is_read_only_integral(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                   NodeId e);
bool direct_builtin_string_queue_formal(const sem::SemView& v, NodeId declarator);
bool current_function_result_is_direct_name(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope, NodeId n);
bool streaming_string_queue_join_effect_shape(const ShapeContext& s, NodeId x);
bool ordinary_foreach_effect_shape(const ShapeContext& s, NodeId loop);
bool sscanf_body_has_unmodeled_call(const sem::SemView& v, NodeId decl);
bool sscanf_writes_only_current_function_result(const sem::SemView& v, NodeId decl, sem::ScopeId body_scope,
                                                 NodeId call);
bool swrite_targets_current_function_result(const sem::SemView& v, NodeId decl, NodeId call);

// The node is the first child node of a call.
bool is_callee(const cst::Cst& tree, NodeId n);

}  // namespace quor_rtl_compiler::rules::model::subroutine
