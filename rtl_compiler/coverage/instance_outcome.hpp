// The coverage record of one analysed instance: what was instantiated, where,
// and why it was not fully analysed.
#pragma once

#include <string>
#include <vector>

#include "rtl_compiler/coverage/suppression.hpp"
#include "rtl_compiler/source.hpp"

namespace quor_rtl_compiler::coverage {

struct InstanceOutcome {
  std::string module_name;     // the enclosing module
  std::string instance_name;
  std::string type_name;       // the instantiated module or interface
  std::vector<Suppression> reasons;
  source::PSpan span;          // the instance declaration
  bool analysed = false;
  friend bool operator==(const InstanceOutcome&, const InstanceOutcome&) = default;
};

}  // namespace quor_rtl_compiler::coverage
