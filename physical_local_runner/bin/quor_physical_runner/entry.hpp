#pragma once
#include <span>

#include "base/bytes.hpp"
#include "base/io/io.hpp"

namespace quor_physical_local_runner {

// The whole process: worker dispatch first, then the command road. Returns
// the exit status. `args` excludes the program path.
int run(std::span<const quor_base::Bytes> args, quor_base::io::StdFds fds);

}  // namespace quor_physical_local_runner
