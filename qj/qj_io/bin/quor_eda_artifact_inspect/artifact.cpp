#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"

namespace quor_eda_artifact_inspect {

CommandResult<void> run_artifact(const std::vector<quor_base::Bytes>&, quor_base::io::StdFds) {
  return std::unexpected(command_error(category::kUsage, std::string(kUsageText)));
}

}  // namespace quor_eda_artifact_inspect
