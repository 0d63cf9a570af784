#pragma once
// The interface world: every interface of a run with its member view and its
// modports, the interface names declared at several places, and per unit the
// interface instances whose parameters fold, each with the member view of its
// specialisation. Every query answers exactly or not at all; it never picks
// among several candidates.
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl_compiler/sem/mod.hpp"
#include "rtl_compiler/sem/pkg.hpp"

namespace quor_rtl_compiler::sem {

struct SemModel;

enum class ModportDir : std::uint8_t { Input = 0, Output = 1, Inout = 2, Ref = 3, Subroutine = 4 };

// Folded parameter values, sorted by name (byte-wise), ties by value.
using ParamValues = std::vector<std::pair<std::string, i128>>;

struct Modport {
  std::string name;
  std::vector<std::pair<std::string, ModportDir>> grants;   // declaration order
  StructId view = 0;   // the members that the data grants name
};

struct Interface {
  std::string name;
  std::vector<std::string> params;   // overridable, header first
  std::vector<Modport> modports;     // by name
  StructId view = 0;                 // full member view with the default parameters
};

// Where a declaration comes from: the file it was written in, not the unit.
struct Origin {
  std::string path;
  std::uint32_t offset = 0;
  friend auto operator<=>(const Origin&, const Origin&) = default;
};

struct InterfaceInstanceMeta {
  std::string interface;
  ParamValues params;
  StructId view = 0;
  bool scalar = true;   // false for an instance array
};

struct InterfacePortHead {
  std::optional<std::string> interface;   // absent for the generic "interface" form
  std::optional<std::string> modport;
  friend bool operator==(const InterfacePortHead&, const InterfacePortHead&) = default;
};

struct InterfacePortSpec {
  std::string name;
  std::optional<std::string> interface;
  std::optional<std::string> modport;
  bool scalar = true;
  friend bool operator==(const InterfacePortSpec&, const InterfacePortSpec&) = default;
};

// An interface port resolved to the interface instance connected to it.
struct InterfacePortBinding {
  std::string port;
  std::string interface;
  ParamValues params;
  std::optional<std::string> modport;
  StructId view = 0;   // in the interface world's struct table
  bool scalar = true;

  InterfacePortBinding clone() const { return *this; }
};

// One data member of an interface as one semantic model declares it.
struct InterfaceMember {
  std::string name;
  Type ty;
  source::PSpan span;
};

using InstanceViews = std::unordered_map<NodeId, StructId>;
using InstanceMetas = std::unordered_map<NodeId, InterfaceInstanceMeta>;

class IfaceWorld {
 public:
  std::vector<StructInfo> structs;
  std::vector<std::string> duplicate_names;   // sorted
  std::vector<InstanceViews> instance_views;  // per unit
  std::vector<InstanceMetas> instances;       // per unit
  std::map<std::string, Interface, std::less<>> interfaces;

  const Interface* get(std::string_view name) const;
  std::optional<std::pair<NodeId, const InterfaceInstanceMeta*>> instance_at(std::size_t unit, const cst::Cst& tree,
                                                                              source::PSpan span) const;
  std::optional<StructId> exact_instance_view(std::string_view name, const ParamValues& values) const;
  std::optional<std::vector<std::string>> exact_modport_grants(std::string_view name, std::string_view modport,
                                                               StructId view) const;
  bool exact_full_view(std::string_view name, StructId view) const;
  bool exact_full_member(std::string_view name, StructId view, std::string_view member) const;
};

namespace iface {

// One parsed unit as the world's construction reads it.
struct UnitRef {
  const lex::TokenStream* tokens = nullptr;
  const cst::Cst* tree = nullptr;
  const SemModel* model = nullptr;
};

bool declares_interface(const cst::Cst& tree);

std::optional<InterfacePortHead> interface_port_head(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                     const cst::Cst& tree, NodeId port);
std::vector<InterfacePortSpec> interface_port_specs(const source::SourceMap& src, const lex::TokenStream& tokens,
                                                    const cst::Cst& tree, NodeId decl);

std::vector<InterfaceMember> members_of(const cst::Cst& tree, const SemModel& model, NodeId iface);
StructId intern(std::vector<StructInfo>& table, const SemView& view, const std::vector<InterfaceMember>& members);
Type relocate(const Type& ty, const std::vector<StructInfo>& from, std::vector<StructInfo>& to,
              std::map<StructId, StructId>& ids);

std::vector<std::string> param_decl_names(const source::SourceMap& src, const lex::TokenStream& tokens,
                                          const cst::Cst& tree, NodeId param_decl);
std::vector<std::string> overridable_params(const source::SourceMap& src, const lex::TokenStream& tokens,
                                            const cst::Cst& tree, NodeId iface);
std::optional<ParamValues> fold_overrides(const SemView& view, NodeId instance_decl,
                                          std::span<const std::string> params);
std::optional<StructId> elaborate_target(const source::SourceMap& src, const lex::TokenStream& tokens,
                                         const cst::Cst& tree, NodeId iface, std::vector<StructInfo>& structs,
                                         const ParamValues& values, const PackageWorld& packages);

IfaceWorld build_world(const source::SourceMap& src, std::span<const UnitRef> units, const PackageWorld& packages);

}  // namespace iface

}  // namespace quor_rtl_compiler::sem
