#include "cli/entry.hpp"

#include <array>

#include "base/json/writer.hpp"
#include "base/text/text.hpp"
#include "cli/api/cloud_cli.hpp"
#include "cli/mcp/mcp.hpp"
#include "cli/dispatch/dispatch.hpp"

namespace quor_cli {

namespace {

constexpr std::string_view kNotUtf8 = "error: command arguments must be valid UTF-8\n";

// Key words that select the command tree on their own.
constexpr auto kTreeWords = std::to_array<std::string_view>(
    {"sv", "qj", "rtl", "tcl", "eda", "isa", "ide", "job", "xls", "labs", "zodu", "trace", "release", "reports",
     "compute", "physical", "capabilities", "verification"});
constexpr auto kRoderoFollowWords =
    std::to_array<std::string_view>({"run", "analyze", "cx-search", "capabilities", "measured-ppa", "artifact"});

bool one_of(std::string_view w, std::span<const std::string_view> set) {
  for (auto s : set)
    if (s == w) return true;
  return false;
}

void write_text(int fd, std::string_view text) { (void)quor_base::io::write_all(fd, text); }

}  // namespace

int exit_status(int status) { return status >= 0 && status <= 255 ? status : 1; }

Road choose_road(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "mcp" && args[1] == "serve") return Road::Mcp;
  std::size_t key = args.size() >= 2 && args[0] == "--json" ? 1 : 0;
  if (key >= args.size()) return Road::Product;
  const std::string& word = args[key];
  const std::string* follow = key + 1 < args.size() ? &args[key + 1] : nullptr;
  if (one_of(word, kTreeWords)) return Road::CommandTree;
  if (word == "analyze" && follow != nullptr && *follow == "run") return Road::CommandTree;
  if (word == "rodero" && follow != nullptr && one_of(*follow, kRoderoFollowWords)) return Road::CommandTree;
  return Road::Product;
}

std::expected<int, CommandFailure> run_cli_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.emplace_back(kProgramName);
  argv.insert(argv.end(), args.begin(), args.end());
  auto cli = Cli::try_parse_from(argv);
  if (!cli) return std::unexpected(CommandFailure(std::move(cli).error()));
  return dispatch_command(std::move(*cli));
}

std::expected<int, CommandFailure> dispatch_command(Cli cli) { return dispatch::dispatch(std::move(cli)); }

std::string print_engine_job_error() {
  // The generic envelope; a job client error will bring its own code,
  // message and retry flag from the job error table.
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string("tessavirn.cli.error.v1");
    w.key("error");
    w.begin_object();
    w.key("code");
    w.string("ENGINE_JOB_COMMAND_FAILED");
    w.key("message");
    w.string("The engine job command failed.");
    w.key("retryable");
    w.boolean(false);
    w.end_object();
    w.end_object();
  }
  return std::move(sink.out);
}

int quor_main(const std::vector<quor_base::Bytes>& raw_args, quor_base::io::StdFds fds) {
  std::span<const quor_base::Bytes> rest(raw_args);
  auto collected = api::collect_utf8_arguments(rest.empty() ? rest : rest.subspan(1));
  if (!collected) {
    write_text(fds.err, kNotUtf8);
    return 2;
  }
  const std::vector<std::string>& args = *collected;

  switch (choose_road(args)) {
    case Road::Mcp: {
      auto served = mcp::serve_mcp();
      if (served) return 0;
      write_text(fds.err, "quor mcp fatal: " + served.error().text + "\n");
      return 1;
    }
    case Road::Product:
      return exit_status(api::run_product_cli(args, fds.out, fds.err));
    case Road::CommandTree:
      break;
  }

  auto result = run_cli_command(args);
  if (result) return exit_status(*result);
  CommandFailure& failure = result.error();
  if (auto* e = std::get_if<CliError>(&failure)) {
    if (e->is_display()) {
      write_text(fds.out, e->text());
      return 0;
    }
    write_text(fds.err, e->text());
    return 2;
  }
  std::size_t key = args.size() >= 2 && args[0] == "--json" ? 1 : 0;
  bool job_road = args[key] == "job" || (args[key] == "analyze" && key + 1 < args.size() && args[key + 1] == "run");
  bool json = false;
  for (const auto& a : args) json = json || a == "--json";
  if (job_road && json) {
    write_text(fds.err, print_engine_job_error() + "\n");
    return 1;
  }
  write_text(fds.err, "error: " + std::get<DisplayError>(failure).text + "\n");
  return 1;
}

}  // namespace quor_cli
