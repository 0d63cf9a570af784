// sdc-bind: reads a constraint file and a logic netlist (plainly or through
// pinned descriptors), binds the constraints to the netlist and prints the
// canonical bindings. Both files are read whole before either is parsed;
// the constraint text is parsed before the netlist is decoded.
#include "eda_artifacts/logic_netlist.hpp"
#include "qj/qj_io/sdc/sdc.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/scoped_input.hpp"

namespace quor_eda_artifact_inspect {
namespace {

using quor_base::Bytes;

constexpr std::uint64_t kConstraintsCap = 1048576;
constexpr std::uint64_t kNetlistCap = 16777216;

CommandError usage() { return command_error(category::kUsage, std::string(kUsageText)); }

using Bindings = qj_io::sdc::SdcResolvedBindingsV1;

CommandResult<Bindings> resolve_sdc_bindings(const Bytes& constraints, const Bytes& netlist) {
  auto set = qj_io::sdc::parse_sdc_subset_v1(constraints);
  if (!set) return std::unexpected(command_error(category::kSdcParseFailed, set.error().display()));
  auto logic = quor_eda_artifacts::LogicNetlist::read_json(netlist);
  if (!logic) return std::unexpected(command_error(category::kLogicNetlistParseFailed, logic.error().describe()));
  auto bound = qj_io::sdc::resolve_sdc_against_logic_netlist_v1(*set, *logic);
  if (!bound) return std::unexpected(command_error(category::kSdcBindFailed, bound.error().display()));
  return std::move(*bound);
}

CommandResult<Bindings> bind_scoped_sdc_files(const Bytes& constraints_path, const Bytes& netlist_path) {
  auto c_parts = validate_scoped_input_path(constraints_path);
  if (!c_parts) return std::unexpected(std::move(c_parts.error()));
  auto n_parts = validate_scoped_input_path(netlist_path);
  if (!n_parts) return std::unexpected(std::move(n_parts.error()));
  auto root = ScopedRoot::open();
  if (!root) return std::unexpected(std::move(root.error()));
  auto c_in = ScopedInput::open_validated(root->fd.get(), *c_parts);
  if (!c_in) return std::unexpected(std::move(c_in.error()));
  auto n_in = ScopedInput::open_validated(root->fd.get(), *n_parts);
  if (!n_in) return std::unexpected(std::move(n_in.error()));
  auto c_bytes = c_in->read_bytes(kConstraintsCap);
  auto n_bytes = n_in->read_bytes(kNetlistCap);
  CommandResult<Bindings> held = !c_bytes   ? CommandResult<Bindings>(std::unexpected(std::move(c_bytes.error())))
                                 : !n_bytes ? CommandResult<Bindings>(std::unexpected(std::move(n_bytes.error())))
                                            : resolve_sdc_bindings(*c_bytes, *n_bytes);
  if (auto v = c_in->verify(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = n_in->verify(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = c_in->verify_transaction_fence(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = n_in->verify_transaction_fence(*root); !v) return std::unexpected(std::move(v.error()));
  return held;
}

}  // namespace

CommandResult<void> run_sdc_bind(const std::vector<Bytes>& a, quor_base::io::StdFds fds) {
  // sdc-bind --constraints FILE --logic-netlist FILE
  // sdc-bind --workspace-root . --constraints FILE --logic-netlist FILE
  CommandResult<Bindings> result;
  if (a.size() == 7 && a[1] == "--workspace-root" && a[2] == "." && a[3] == "--constraints" &&
      a[5] == "--logic-netlist") {
    result = bind_scoped_sdc_files(a[4], a[6]);
  } else if (a.size() == 5 && a[1] == "--constraints" && a[3] == "--logic-netlist") {
    auto constraints = read_regular_file(a[2], kConstraintsCap, "constraints");
    if (!constraints) return std::unexpected(std::move(constraints.error()));
    auto netlist = read_regular_file(a[4], kNetlistCap, "logic netlist");
    if (!netlist) return std::unexpected(std::move(netlist.error()));
    result = resolve_sdc_bindings(*constraints, *netlist);
  } else {
    return std::unexpected(usage());
  }
  if (!result) return std::unexpected(std::move(result.error()));
  auto json = qj_io::sdc::canonical_sdc_resolved_bindings_json_v1(*result);
  if (!json) {
    if (json.error().kind == qj_io::sdc::SdcSubsetErrorKind::ResultTooLarge)
      return std::unexpected(command_error(category::kOutputTooLarge, json.error().display()));
    return std::unexpected(command_error(category::kOutputIo, "cannot encode result: " + json.error().display()));
  }
  Bytes out = std::move(*json);
  try {
    out.reserve(out.size() + 1);
  } catch (const std::bad_alloc&) {
    return std::unexpected(command_error(category::kOutputIo, "cannot reserve result terminator: out of memory"));
  }
  return write_raw_result(fds.out, std::move(out));
}

}  // namespace quor_eda_artifact_inspect
