#include "physical_local_runner/operation/operation_error.hpp"

namespace quor_physical_local_runner::operation {

PhysicalLocalRunnerError into_runner_error(const PhysicalOperationError& e) {
  struct Into {
    PhysicalLocalRunnerError operator()(const SchemaMismatch&) const { return PhysicalLocalRunnerError::InvalidJob; }
    PhysicalLocalRunnerError operator()(const UnsupportedVersion&) const {
      return PhysicalLocalRunnerError::InvalidJob;
    }
    PhysicalLocalRunnerError operator()(const Contract&) const { return PhysicalLocalRunnerError::InvalidJob; }
    PhysicalLocalRunnerError operator()(const Runner& r) const { return r.error; }
    PhysicalLocalRunnerError operator()(const Json&) const { return PhysicalLocalRunnerError::OutputIo; }
  };
  return std::visit(Into{}, e);
}

}  // namespace quor_physical_local_runner::operation
