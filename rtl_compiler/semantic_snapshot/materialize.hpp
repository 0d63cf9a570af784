#pragma once
// Building the semantic snapshot of one check run: the files, then per unit
// its containers, the regions the snapshot cannot look into, the generate
// records, every declaration with its facts and every name use; finally the
// repair of package names compiled into several units, the sort and the
// counts. Also the small services the reference walk shares: spans, owners,
// unit paths and skipped references.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/design/design.hpp"
#include "rtl_compiler/lex/token.hpp"
#include "rtl_compiler/sem/class.hpp"
#include "rtl_compiler/semantic_snapshot/model.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::semantic_snapshot {

using cst::NodeId;
using cst::NodeKind;
using lex::TokenId;
using source::PSpan;

// A named container of one unit, as the walk uses it for owner lookup.
struct ContainerSite {
  std::string unit;
  std::string name;
  SemanticSpan span;
  SemanticContainerKind kind = SemanticContainerKind::Module;
  NodeId node = 0;
  PSpan unit_span;   // the whole container node
};

// A region of a unit the snapshot does not look into, and why.
struct ExcludedRegion {
  PSpan span;
  SemanticGap gap;
};

// One port of a module's contract: its declaration, or why there is none.
using CachedNamedPortTarget = std::variant<SemanticTarget, SemanticGap>;

struct CachedNamedPortContract {
  struct Ports {
    std::map<std::string, CachedNamedPortTarget, std::less<>> named;
    // Present only when every port has a target; declaration order.
    std::optional<std::vector<SemanticTarget>> positional;
  };
  std::variant<Ports, SemanticGap> value;
};

// Built once per module name and snapshot, shared by every unit.
using PortContractCache = std::map<std::string, CachedNamedPortContract, std::less<>>;

[[nodiscard]] SemanticSnapshot materialize(const source::SourceMap& src, std::span<const design::UnitFront> units,
                                           const design::DesignIndex& index, const sem::ClassWorld& classes,
                                           bool sources_have_errors);

// The file span of a unit span with its positions and macro expansion frames.
SemanticSpan semantic_span(const source::SourceMap& src, PSpan span);
// The root file path of a unit.
std::string unit_root_for_span(const source::SourceMap& src, source::UnitId unit);
// The innermost container holding the span; the first in tree order among
// equally long ones.
std::optional<SemanticOwner> owner_at(std::span<const ContainerSite> sites, PSpan span);
SemanticOwner owner_from_container(const ContainerSite& site);

// The name of a module, interface or package declaration and its token span.
std::optional<std::pair<std::string, PSpan>> container_name(const source::SourceMap& src,
                                                            const lex::TokenStream& tokens, const cst::Cst& tree,
                                                            NodeId node);
// The first identifier token anywhere under the node, in source order.
std::optional<TokenId> first_ident_token(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node);
// The first identifier among the node's own tokens.
std::optional<TokenId> name_token(const cst::Cst& tree, const lex::TokenStream& tokens, NodeId node);

// A region covers a span of its unit when the two overlap or the region
// contains the span, so an empty span inside a region is covered.
bool covers(PSpan region, PSpan span);
// The first region, in list order, that covers the span.
const ExcludedRegion* first_covering(std::span<const ExcludedRegion> regions, PSpan span);

}  // namespace quor_rtl_compiler::semantic_snapshot
