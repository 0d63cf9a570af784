#pragma once
// The UVM class rules: how a testbench class uses the library's conventions
// for factory registration, its constructor, the phases in which ports are
// connected and configuration is read, the driver's item handshake, and the
// construction of the analysis ports it writes. Each judges one class of the
// unit; a hierarchy, body or call context the rule cannot see makes the
// class blind, never clean.
#include "rtl_compiler/rules/engine/traits.hpp"
#include "rtl_compiler/rules/view/class.hpp"

namespace quor_rtl_compiler::rules::lints::uvm {

using engine::ClassSubject;
using engine::Reporter;
using engine::RuleId;
using engine::Site;

// Records the site as blind: the class's inheritance chain is not known.
void hierarchy_blind(Site<ClassSubject> site, const sem::UnknownReason& why);

class FactoryUtilsKind final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7001; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

class ComponentSuperNew final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7002; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

class TlmConnectPhase final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7003; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

class ConfigGetPhase final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7004; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

class DriverItemProtocol final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7005; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

class AnalysisPortConstruction final : public engine::ClassRule {
 public:
  RuleId id() const override { return 7006; }
  void judge(Site<ClassSubject> site, Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::uvm
