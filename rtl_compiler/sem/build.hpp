#pragma once
// The semantic model of one unit: its scope tree with every declared name
// and resolved type, and its table of packed struct and union layouts. The
// builder never reports and never fails on source input; what it cannot read
// becomes an unknown type or value, or no symbol.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rtl_compiler/sem/iface.hpp"
#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/pkg.hpp"

namespace quor_rtl_compiler::sem {

// One parameter value that an instance imposes on the target of a build.
struct ParamOverride {
  std::string name;
  std::optional<i128> value;
  std::vector<std::pair<std::string, i128>> member_values;
  Type ty;
};

// What specialises one build; empty when nothing is specialised.
struct BuildContext {
  // With a target, only the target and what it can see are modelled: the
  // unit's other modules and interfaces are not walked, and their nodes
  // have no scope in the model.
  std::optional<NodeId> target;
  // The build only feeds the export of the unit's packages: no module or
  // interface is walked, and their nodes have no scope in the model.
  bool packages_only = false;
  // The build only feeds the target's port contract: its processes and
  // continuous assignments are not walked. They declare nothing a port can
  // see, and they are most of a module.
  bool ports_only = false;
  std::vector<ParamOverride> param_overrides;
  std::vector<std::string> opaque_params;
  // The interface instances connected to the target's interface ports.
  std::vector<InterfacePortBinding> port_bindings;
  // The run's interface world; its structs follow the package structs.
  const IfaceWorld* iface_world = nullptr;
  // This unit's instances of interfaces, by instance item.
  const InstanceMetas* instance_meta = nullptr;
};

struct SemModel {
  ScopeTree scopes;
  std::vector<StructInfo> structs;

  // A view over this model and the unit it was built from.
  SemView view(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree) const {
    SemView v;
    v.src = &src;
    v.tokens = &tokens;
    v.cst = &tree;
    v.scopes = &scopes;
    v.structs = &structs;
    return v;
  }
};

// Override values wider than this are not represented.
inline constexpr std::uint32_t kMaxOverrideBits = 100;

SemModel build_inner(const source::SourceMap& src, const lex::TokenStream& tokens, const cst::Cst& tree,
                     const BuildContext& context, const PackageWorld& world);

}  // namespace quor_rtl_compiler::sem
