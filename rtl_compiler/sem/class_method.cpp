// Methods of the class world: extern prototypes and bodies inside class
// bodies, and out-of-class definitions meeting their prototypes.
#include <algorithm>

#include "rtl_compiler/sem/class.hpp"

namespace quor_rtl_compiler::sem {

using cst::NodeId;
using cst::NodeKind;

namespace {

std::string method_key_text(const MethodKey& k) { return k.class_ + "::" + k.name; }

}  // namespace

std::optional<std::pair<MethodKind, std::string>> method_header(const ClassUnit& u, NodeId header) {
  const std::vector<std::string> texts = significant_texts(u, header);
  MethodKind kind;
  if (std::find(texts.begin(), texts.end(), "function") != texts.end()) {
    kind = MethodKind::Function;
  } else if (std::find(texts.begin(), texts.end(), "task") != texts.end()) {
    kind = MethodKind::Task;
  } else {
    return std::nullopt;
  }
  const auto name = u.cst->first_child_of(header, NodeKind::SubroutineName);
  if (!name) return std::nullopt;
  std::string text = node_text(u, *name);
  if (text.empty()) return std::nullopt;
  return std::pair{kind, std::move(text)};
}

void ClassWorld::collect_class_methods(std::span<const ClassUnit> units) {
  for (const ClassInfo& c : classes) {
    const ClassUnit& u = units[c.unit];
    const auto body = u.cst->first_child_of(c.node, NodeKind::ClassBody);
    if (!body) continue;
    for (const cst::Child& item : u.cst->child_tokens(*body)) {
      if (!item.is_node() || u.cst->node(item.id).kind != NodeKind::SubroutineDecl) continue;
      const auto header = u.cst->first_child_of(item.id, NodeKind::SubroutineHeader);
      if (!header) continue;
      auto head = method_header(u, *header);
      if (!head) continue;
      const std::vector<std::string> texts = significant_texts(u, *header);
      if (std::find(texts.begin(), texts.end(), "extern") != texts.end()) {
        MethodPrototype p;
        p.key = MethodKey{c.qualified_name, head->second, head->first};
        p.id = static_cast<std::uint32_t>(prototypes.size());
        p.class_ = c.id;
        p.unit = c.unit;
        p.node = item.id;
        p.span = u.cst->node(item.id).span;
        prototypes.push_back(std::move(p));
      }
      if (const auto code = u.cst->first_child_of(item.id, NodeKind::ClassSubroutineBody)) {
        MethodBody b;
        b.owner = Resolution<ClassId>::known(c.id);
        b.name = head->second;
        b.id = static_cast<std::uint32_t>(bodies.size());
        b.unit = c.unit;
        b.node = *code;
        b.span = u.cst->node(*code).span;
        b.kind = head->first;
        b.out_of_class = false;
        body_by_node[{b.unit, b.node}] = b.id;
        bodies.push_back(std::move(b));
      }
    }
  }
}

void ClassWorld::build_prototype_map() {
  for (const MethodPrototype& p : prototypes) prototypes_by_key[p.key].push_back(p.id);
  for (auto& [key, ids] : prototypes_by_key) std::sort(ids.begin(), ids.end());
}

void ClassWorld::collect_out_of_class(const ClassUnit& u, std::uint32_t unit) {
  for (NodeId n : u.cst->descendants(u.cst->root)) {
    if (u.cst->node(n).kind != NodeKind::ClassMethodDefinition) continue;
    const auto header = u.cst->first_child_of(n, NodeKind::SubroutineHeader);
    if (!header) continue;
    const auto owner_node = u.cst->first_child_of(*header, NodeKind::ClassMethodOwner);
    if (!owner_node) continue;
    auto head = method_header(u, *header);
    if (!head) continue;
    std::vector<std::string> path = significant_texts(u, *owner_node);
    path.erase(std::remove(path.begin(), path.end(), "::"), path.end());
    const std::vector<std::string> ns = namespace_for_node(u, n);
    // An owner without a name left is no path: it must not match the
    // enclosing namespace itself.
    Resolution<ClassId> owner = path.empty() ? Resolution<ClassId>::unknown(UnknownReason::UnresolvedName{})
                                             : resolve_path(path, ns);
    std::optional<Resolution<std::uint32_t>> prototype;
    std::optional<MethodKey> key;
    if (owner.is_known()) {
      key = MethodKey{classes.at(owner.get()).qualified_name, head->second, head->first};
      const auto it = prototypes_by_key.find(*key);
      if (it == prototypes_by_key.end()) {
        prototype = Resolution<std::uint32_t>::unknown(UnknownReason::MissingPrototype{method_key_text(*key)});
      } else if (it->second.size() == 1) {
        prototype = Resolution<std::uint32_t>::known(it->second.front());
      } else {
        prototype = Resolution<std::uint32_t>::unknown(
            UnknownReason::AmbiguousPrototype{method_key_text(*key), it->second.size()});
      }
    } else {
      prototype = Resolution<std::uint32_t>::unknown_of(owner.reason());
    }
    const auto code = u.cst->first_child_of(n, NodeKind::ClassSubroutineBody);
    if (!code) continue;
    MethodBody b;
    b.owner = std::move(owner);
    b.prototype = std::move(prototype);
    b.name = head->second;
    b.key = std::move(key);
    b.id = static_cast<std::uint32_t>(bodies.size());
    b.unit = unit;
    b.node = *code;
    b.span = u.cst->node(*code).span;
    b.kind = head->first;
    b.out_of_class = true;
    body_by_node[{b.unit, b.node}] = b.id;
    bodies.push_back(std::move(b));
  }
}

}  // namespace quor_rtl_compiler::sem
