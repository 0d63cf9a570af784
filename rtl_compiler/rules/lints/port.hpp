#pragma once
// How an instance connects to the ports of what it instantiates: a
// connection that loses bits, an input left unconnected, a named connection
// to a port that does not exist, more positional connections than ports. A
// rule speaks only when the instance view found one exact port contract;
// otherwise its site is blind with the view's reason.
#include <cstddef>
#include <string>
#include <vector>

#include "rtl_compiler/rules/engine/traits.hpp"

namespace quor_rtl_compiler::rules::lints::port {

// What one connection list says.
struct Shape {
  std::vector<std::string> bound_ports;   // in connection order
  std::size_t positional = 0;
  std::size_t named = 0;
};

Shape read_shape(const ctx::Ctx& ctx, const std::vector<design::Port>& ports, cst::NodeId list);

class ConnectionWidth final : public engine::InstanceRule {
 public:
  engine::RuleId id() const override { return 6202; }
  void judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const override;
};

class UnconnectedInput final : public engine::InstanceRule {
 public:
  engine::RuleId id() const override { return 6401; }
  void judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const override;
};

class NoSuchPort final : public engine::InstanceRule {
 public:
  engine::RuleId id() const override { return 6402; }
  void judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const override;
};

class TooManyPositional final : public engine::InstanceRule {
 public:
  engine::RuleId id() const override { return 6403; }
  void judge(engine::Site<view::InstanceView*> site, engine::Reporter& reporter) const override;
};

}  // namespace quor_rtl_compiler::rules::lints::port
