#pragma once
// The rule traits: one per kind of subject a rule judges. Rules are stateless
// objects; everything they decide goes to the ledger (through the site) and
// to the diagnostic sink (through the reporter). Every judge disposes of its
// site exactly once: judged, blind with a reason, or not applicable.
#include <cstdint>
#include <span>
#include <string>

#include "rtl_compiler/cst.hpp"
#include "rtl_compiler/rules/engine/site.hpp"
#include "rtl_compiler/rules/view/instance.hpp"
#include "rtl_compiler/rules/view/module.hpp"
#include "rtl_compiler/rules/view/node.hpp"
#include "rtl_compiler/rules/view/proc.hpp"

namespace quor_rtl_compiler::rules::engine {

struct SignalSubject {
  std::string name;
  const view::ModuleView* module = nullptr;
};

struct ContAssignSubject {
  const ctx::Ctx* ctx = nullptr;
  const model::ModuleModel* model = nullptr;
  const model::ContAssign* assign = nullptr;
};

struct ProcAssignSubject {
  const view::ProcView* proc = nullptr;
  const model::Assignment* assignment = nullptr;
};

struct ProcTargetSubject {
  std::string name;
  const view::ProcView* proc = nullptr;
};

struct ClassSubject {
  const ctx::Ctx* ctx = nullptr;
  std::size_t class_index = 0;
};

class Rule {
 public:
  virtual ~Rule() = default;
  virtual RuleId id() const = 0;
};

class NodeRule : public Rule {
 public:
  virtual std::span<const cst::NodeKind> subject_kinds() const = 0;
  // Must not touch the ledger or the sink.
  virtual bool applies(const view::NodeView& node) const = 0;
  virtual void judge(Site<view::NodeView> site, Reporter& reporter) const = 0;
};

class ModuleRule : public Rule {
 public:
  virtual void judge(Site<const view::ModuleView*> site, Reporter& reporter) const = 0;
};

class ModuleSignalRule : public Rule {
 public:
  virtual std::vector<std::string> subjects(const view::ModuleView& module) const = 0;
  virtual void judge(Site<SignalSubject> site, Reporter& reporter) const = 0;
};

class ContAssignRule : public Rule {
 public:
  virtual void judge(Site<ContAssignSubject> site, Reporter& reporter) const = 0;
};

class ProcRule : public Rule {
 public:
  virtual void judge(Site<const view::ProcView*> site, Reporter& reporter) const = 0;
};

class ProcAssignRule : public Rule {
 public:
  virtual void judge(Site<ProcAssignSubject> site, Reporter& reporter) const = 0;
};

class ProcTargetRule : public Rule {
 public:
  virtual void judge(Site<ProcTargetSubject> site, Reporter& reporter) const = 0;
};

class InstanceRule : public Rule {
 public:
  virtual void judge(Site<view::InstanceView*> site, Reporter& reporter) const = 0;
};

class ClassRule : public Rule {
 public:
  virtual void judge(Site<ClassSubject> site, Reporter& reporter) const = 0;
};

}  // namespace quor_rtl_compiler::rules::engine
