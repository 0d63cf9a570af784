#include <utility>

#include "base/io/io.hpp"
#include "base/json/json.hpp"
#include "base/text/text.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/scoped_input.hpp"
#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace quor_eda_artifact_inspect {
namespace {

namespace inspect = qj_io::eda_artifact_inspect;
using quor_base::Bytes;

constexpr std::uint64_t kInspectCap = 67108864;

struct Table {
  std::string_view category;
  std::uint8_t exit_code;
};
constexpr Table kCategories[] = {
    {category::kUsage, 2},
    {category::kInputPathInvalid, 3},
    {category::kInputSnapshotChanged, 3},
    {category::kInputIo, 3},
    {category::kInputNotRegular, 3},
    {category::kInputEmpty, 3},
    {category::kInputTooLarge, 4},
    {category::kInspectFailed, 5},
    {category::kSdcParseFailed, 5},
    {category::kLogicNetlistParseFailed, 5},
    {category::kSdcBindFailed, 5},
    {category::kArtifactStore, 5},
    {category::kOutputTooLarge, 6},
    {category::kOutputIo, 6},
};

CommandError usage() { return command_error(category::kUsage, std::string(kUsageText)); }

// Reads the pinned input, runs `compute` on its bytes, then re-verifies the
// input; a verification failure replaces whatever was held.
template <class Compute>
auto with_pinned_input(const Bytes& path, std::uint64_t cap, Compute compute) -> decltype(compute(Bytes{})) {
  auto components = validate_scoped_input_path(path);
  if (!components) return std::unexpected(std::move(components.error()));
  auto root = ScopedRoot::open();
  if (!root) return std::unexpected(std::move(root.error()));
  auto input = ScopedInput::open_validated(root->fd.get(), *components);
  if (!input) return std::unexpected(std::move(input.error()));
  auto bytes = input->read_bytes(cap);
  decltype(compute(Bytes{})) held =
      bytes ? compute(std::move(*bytes)) : decltype(compute(Bytes{}))(std::unexpected(std::move(bytes.error())));
  if (auto v = input->verify(*root); !v) held = std::unexpected(std::move(v.error()));
  return held;
}

CommandResult<Bytes> inspect_bytes(inspect::EdaArtifactInspectFormatV1 format, Bytes bytes) {
  auto out = inspect::inspect_eda_artifact_json_v1(inspect::EdaArtifactInspectRequestV1::create(format, std::move(bytes)));
  if (!out) return std::unexpected(command_error(category::kInspectFailed, out.error().message()));
  return std::move(*out);
}

}  // namespace

const std::string_view kUsageText =
    "usage: quor-eda-artifact-inspect inspect [--workspace-root .] --format "
    "<sdc-artifact|sdc|sdc-legacy|liberty|spef|gds|oasis|lef|def|def-artifact|kicad-pcb> --input FILE\n"
    "       quor-eda-artifact-inspect sdc-bind [--workspace-root .] --constraints FILE --logic-netlist FILE\n"
    "       quor-eda-artifact-inspect artifact <store --workspace DIR --input RECEIPT.json|store --workspace-root . "
    "--input RECEIPT.json --gds-source SOURCE.gds|list --workspace DIR|show --workspace DIR --entry-id SHA256>";

CommandError command_error(std::string_view cat, std::string message) {
  for (const auto& row : kCategories) {
    if (row.category == cat) return CommandError{row.exit_code, row.category, std::move(message)};
  }
  return CommandError{5, cat, std::move(message)};
}

std::string error_line(const CommandError& e) {
  std::string line;
  line.reserve(128);
  line += "{\"schema\":\"eda.artifact-inspect.error.v1\",\"category\":";
  quor_json::append_quoted(line, e.category);
  line += ",\"message\":";
  quor_json::append_quoted(line, e.message);
  line += "}\n";
  return line;
}

CommandResult<void> write_raw_result(int fd, Bytes bytes) {
  bytes.push_back('\n');
  if (auto w = quor_base::io::write_all(fd, bytes); !w)
    return std::unexpected(command_error(category::kOutputIo, "cannot write result: " + w.error().text()));
  return {};
}

CommandResult<void> run_inspect(const std::vector<Bytes>& a, quor_base::io::StdFds fds) {
  // inspect --format NAME --input FILE
  // inspect --workspace-root . --format NAME --input FILE
  bool pinned = false;
  std::size_t at = 1;
  if (a.size() == 7 && a[1] == "--workspace-root" && a[2] == ".") {
    pinned = true;
    at = 3;
  } else if (a.size() != 5) {
    return std::unexpected(usage());
  }
  if (a[at] != "--format" || a[at + 2] != "--input") return std::unexpected(usage());
  const Bytes& name = a[at + 1];
  const Bytes& file = a[at + 3];
  if (!quor_base::text::valid_utf8(name)) return std::unexpected(usage());
  auto format = inspect::format_from_cli_name(name);
  if (!format) return std::unexpected(usage());
  CommandResult<Bytes> result;
  if (pinned) {
    result = with_pinned_input(file, kInspectCap, [&](Bytes bytes) { return inspect_bytes(*format, std::move(bytes)); });
  } else {
    if (file.empty()) return std::unexpected(usage());
    auto bytes = read_regular_file(file, kInspectCap, "input");
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    result = inspect_bytes(*format, std::move(*bytes));
  }
  if (!result) return std::unexpected(std::move(result.error()));
  return write_raw_result(fds.out, std::move(*result));
}

CommandResult<void> run(const std::vector<Bytes>& args, quor_base::io::StdFds fds) {
  if (args.empty()) return std::unexpected(usage());
  const Bytes& family = args[0];
  if (family == "artifact") return run_artifact(args, fds);
  if (family == "sdc-bind") return run_sdc_bind(args, fds);
  if (family == "inspect") return run_inspect(args, fds);
  return std::unexpected(usage());
}

int main_with(const std::vector<Bytes>& args, quor_base::io::StdFds fds) {
  std::vector<Bytes> rest;
  if (!args.empty()) rest.assign(args.begin() + 1, args.end());
  auto r = run(rest, fds);
  if (r) return 0;
  std::string line = error_line(r.error());
  (void)quor_base::io::write_all(fds.err, line);
  return r.error().exit_code;
}

}  // namespace quor_eda_artifact_inspect
