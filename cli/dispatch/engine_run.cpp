#include "cli/dispatch/engine_run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/err/error.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/passthrough.hpp"
#include "cli/runner/receipt.hpp"

namespace quor_cli::dispatch {

using runner::LocalEngineExecutionReceipt;
using runner::LocalEngineInvocation;
using runner::LocalEngineIo;

namespace {

Outcome from_text(std::expected<int, std::string> r) {
  if (r) return *r;
  return fail(std::move(r).error());
}

}  // namespace

Outcome run_engine(const Context& ctx, std::string_view domain, std::string_view operation, std::string_view program,
                   std::optional<std::string> engine_operation, std::vector<std::string> arguments,
                   std::optional<std::string> project, std::optional<runner::CaptureLimits> capture_limits) {
  ExecutionArgs args;
  args.runner = ExecutionPlacement::Local;
  args.project = std::move(project);
  args.engine_args = std::move(arguments);
  return from_text(runner::run_compatibility_execution(ctx.json, domain, operation, program,
                                                       std::move(engine_operation), capture_limits, std::move(args),
                                                       ctx.fds));
}

Outcome run_engine_args(const Context& ctx, std::string_view domain, std::string_view operation,
                        std::string_view program, std::optional<std::string> engine_operation, ExecutionArgs args) {
  return from_text(runner::run_compatibility_execution(ctx.json, domain, operation, program,
                                                       std::move(engine_operation), std::nullopt, std::move(args),
                                                       ctx.fds));
}

LocalEngineExecutionReceipt with_engine_operation(const LocalEngineExecutionReceipt& receipt,
                                                  std::string_view engine_operation) {
  LocalEngineInvocation inv;
  inv.domain = receipt.domain();
  inv.operation = receipt.operation();
  inv.program = receipt.binary();
  inv.engine_operation = std::string(engine_operation);
  inv.project = receipt.project();
  return LocalEngineExecutionReceipt::make(std::move(inv), receipt.status(), receipt.resolution(),
                                           receipt.executable(), receipt.exit_code(), receipt.stdout_bytes(),
                                           receipt.stderr_bytes());
}

Outcome report(const Context& ctx, const LocalEngineExecutionReceipt& receipt) {
  if (auto ok = runner::print_local_engine_execution(ctx.json, receipt, ctx.fds.out, ctx.fds.err); !ok)
    return fail(ok.error().text());
  return receipt.exit_code();
}

Outcome run_local_engine_arguments(const Context& ctx, std::string_view domain, std::string_view operation,
                                   std::string_view program, std::vector<std::string> arguments,
                                   std::optional<std::string> project) {
  LocalEngineInvocation inv;
  inv.domain = std::string(domain);
  inv.operation = std::string(operation);
  inv.program = std::string(program);
  inv.arguments = std::move(arguments);
  inv.project = std::move(project);
  inv.allow_no_operation = true;
  auto receipt = runner::run_packaged_local_engine(std::move(inv), LocalEngineIo{LocalEngineIo::Inherit{}}, false, false);
  return report(ctx, with_engine_operation(receipt, operation));
}

Outcome run_sealed(const Context& ctx, LocalEngineInvocation invocation, LocalEngineIo input) {
  auto receipt = runner::run_packaged_local_engine(std::move(invocation), std::move(input), true, false);
  return report(ctx, receipt);
}

LocalEngineExecutionReceipt refused_contract(LocalEngineInvocation invocation, std::string_view message) {
  invocation.arguments.clear();
  return LocalEngineExecutionReceipt::make(std::move(invocation), runner::kStatusFailed, runner::kUnresolved,
                                           std::string(runner::kUnresolved), 2, {}, std::string(message));
}

namespace {

struct Contract {
  std::string_view program;
  std::string_view operation;
  std::uint64_t bound;
};

LocalEngineExecutionReceipt run_typed(LocalEngineInvocation invocation, quor_base::Bytes request,
                                      std::initializer_list<Contract> contracts, std::string_view message) {
  for (const auto& c : contracts) {
    if (invocation.program == c.program && invocation.engine_operation && *invocation.engine_operation == c.operation)
      return runner::run_packaged_local_engine(std::move(invocation),
                                               LocalEngineIo{LocalEngineIo::BoundedRequest{std::move(request), c.bound}},
                                               true, false);
  }
  return refused_contract(std::move(invocation), message);
}

}  // namespace

LocalEngineExecutionReceipt run_packed_typed_stdin(LocalEngineInvocation invocation, quor_base::Bytes request) {
  return run_typed(std::move(invocation), std::move(request),
                   {{"quor-rtl-cuda", "simulate", kPackedSmallRequestMaxBytes},
                    {"quor-rtl-cuda", "rodero", kPackedSmallRequestMaxBytes},
                    {"quor-rtl-cuda", "verify", kPackedVerifyRequestMaxBytes}},
                   "invalid packed engine input contract");
}

LocalEngineExecutionReceipt run_cx_export_typed_stdin(LocalEngineInvocation invocation, quor_base::Bytes request) {
  return run_typed(std::move(invocation), std::move(request),
                   {{"quor-cx", "export-decoder", kCxSourceMaxBytes}, {"quor-cx", "export-reference", kCxSourceMaxBytes}},
                   "invalid ISA export input contract");
}

LocalEngineExecutionReceipt run_xls_upstream_typed_stdin(LocalEngineInvocation invocation, quor_base::Bytes request) {
  return run_typed(std::move(invocation), std::move(request), {{"quor-xls", "upstream-run", kXlsUpstreamRequestMaxBytes}},
                   "invalid XLS upstream input contract");
}

std::expected<quor_base::Bytes, std::string> read_stdin_bounded(const Context& ctx, std::uint64_t bound,
                                                                bool* too_large) {
  *too_large = false;
  auto bytes = quor_base::io::read_fd_bounded(ctx.fds.in, bound);
  if (bytes) return std::move(*bytes);
  switch (bytes.error().fault) {
    case quor_base::io::ReadFault::TooLarge: *too_large = true; return quor_base::Bytes{};
    case quor_base::io::ReadFault::Io: return std::unexpected(quor_base::os_error_text(bytes.error().os_error));
    case quor_base::io::ReadFault::Allocation: return std::unexpected(std::string("memory allocation failed"));
  }
  return std::unexpected(std::string("memory allocation failed"));
}

std::expected<quor_base::Bytes, std::string> read_bounded_request(const Context& ctx, std::string_view path,
                                                                  std::uint64_t bound, const RequestTexts& texts) {
  std::string size_message = std::string(texts.size_prefix) + std::to_string(bound) + " bytes";
  bool too_large = false;
  quor_base::Bytes bytes;
  if (is_stdin_path(path)) {
    auto read = read_stdin_bounded(ctx, bound, &too_large);
    if (!read) return std::unexpected(std::move(read).error());
    bytes = std::move(*read);
  } else {
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(quor_base::os_error_text(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      int e = errno;
      ::close(fd);
      return std::unexpected(quor_base::os_error_text(e));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::unexpected(std::string(texts.not_ordinary));
    }
    Context file_ctx = ctx;
    file_ctx.fds.in = fd;
    auto read = read_stdin_bounded(file_ctx, bound, &too_large);
    ::close(fd);
    if (!read) return std::unexpected(std::move(read).error());
    bytes = std::move(*read);
  }
  if (too_large || bytes.empty()) return std::unexpected(size_message);
  return bytes;
}

}  // namespace quor_cli::dispatch
