#include "rtl_engine/bin/quor_rtl/cli.hpp"

#include <array>
#include <optional>

#include "base/store/store.hpp"
#include "base/text/text.hpp"
#include "rtl_engine/bin/quor_rtl/handlers.hpp"
#include "rtl_engine/synth/include_plan.hpp"

namespace quor_rtl {
namespace {

constexpr std::string_view kUsage =
    "quor-rtl operation <analyze|synthesize|map> < tessavirn.rtl.operation-request.v1.json\n"
    "quor-rtl analysis <path...>\n"
    "quor-rtl synth --top <module> [--pretty | --netlist-only] <file.sv...>\n"
    "quor-rtl synth --top <module> [--pretty | --netlist-only] --source <logical-path> <disk-path> [--source "
    "<logical-path> <disk-path> ...]\n"
    "quor-rtl simulate <admit|preflight|run> <tessavirn.rtl.simulate.v1.json|->\n"
    "quor-rtl simulate-v2 capabilities\n"
    "quor-rtl simulate-v2 <admit|preflight|run> <tessavirn.rtl.simulate.v2.json|->\n"
    "quor-rtl map --netlist <path> --liberty <path> [--pretty]\n"
    "quor-rtl artifact store [--workspace <path>] <operation-result.json|->\n"
    "quor-rtl artifact list [--workspace <path>]\n"
    "quor-rtl artifact show [--workspace <path>] <entry-id>\n"
    "quor-rtl artifact store --schematic [--workspace <path>] <quor-rtl-schematic.v1.json|->\n"
    "quor-rtl artifact list --schematic [--workspace <path>]\n"
    "quor-rtl artifact show --schematic [--workspace <path>] <entry-id>\n"
    "quor-rtl target-analysis capabilities\n"
    "quor-rtl target-analysis readiness\n"
    "quor-rtl target-analysis <admit|preflight> --module NAME --top NAME --targets CSV --primary-target ID --tools "
    "CSV --report-detail LEVEL [--cell-decomposition] --profile ID --cpu-slots N --memory-bytes N "
    "--max-wall-time-ms N --deadline-unix-ms N < rtl-source-bundle.v1.json";

using Args = std::vector<std::string>;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

bool starts_with_dash(const std::string& a) { return !a.empty() && a[0] == '-'; }

// C0, DEL and C1 (general category Cc); the text is valid UTF-8 already.
bool has_control_character(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A nonempty normalised relative path with '/' separators.
bool valid_logical_path(std::string_view p) {
  if (p.empty() || p[0] == '/') return false;
  if (p.find('\\') != std::string_view::npos) return false;
  if (has_control_character(p)) return false;
  if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = p.find('/', start);
    const std::string_view seg = p.substr(start, slash == std::string_view::npos ? p.size() - start : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The debug form without its surrounding quotes.
std::string escaped(std::string_view s) {
  std::string q = quor_base::store::quote_debug(s);
  return q.substr(1, q.size() - 2);
}

Outcome parse_operation(const Args& a, int in_fd) {
  if (a.empty()) return fail("operation requires analyze, synthesize, or map");
  if (a.size() > 1) {
    return fail("operation " + a[0] + " accepts no arguments and reads one typed request from stdin");
  }
  return run_product_operation(a[0], in_fd);
}

Outcome parse_analysis(const Args& a) {
  if (a.empty()) return fail("analysis requires at least one path");
  return run_analysis(a);
}

Outcome parse_synth(const Args& a) {
  std::optional<std::string> top;
  bool pretty = false;
  bool netlist_only = false;
  std::vector<std::string> files;
  std::vector<SourcePair> pairs;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--top") {
      if (top) return fail("--top may be specified only once");
      if (i + 1 >= a.size()) return fail("--top requires a module name");
      top = a[++i];
    } else if (arg == "--pretty") {
      pretty = true;
    } else if (arg == "--netlist-only") {
      if (netlist_only) return fail("--netlist-only may be specified only once");
      netlist_only = true;
    } else if (arg == "--source") {
      if (!files.empty()) return fail("positional synth inputs may not be mixed with --source");
      if (i + 1 >= a.size()) return fail("--source requires <logical-path> <disk-path>");
      const std::string& logical = a[++i];
      if (!valid_logical_path(logical)) {
        return fail("--source logical path must be a nonempty normalized relative path: `" + escaped(logical) + "`");
      }
      if (i + 1 >= a.size()) return fail("--source requires <logical-path> <disk-path>");
      pairs.push_back(SourcePair{logical, a[++i]});
    } else if (starts_with_dash(arg)) {
      return fail("unknown option `" + arg + "`");
    } else {
      if (!pairs.empty()) return fail("positional synth inputs may not be mixed with --source");
      files.push_back(arg);
    }
  }
  if (!top) return fail("synth requires --top <module>");
  if (auto ok = quor_rtl_engine::synth::validate_synth_top(*top); !ok) return fail(ok.error().text());
  if (pretty && netlist_only) return fail("--pretty may not be combined with --netlist-only");
  if (files.empty() && pairs.empty()) return fail("synth requires at least one SystemVerilog file");
  if (pairs.empty()) {
    pairs.reserve(files.size());
    for (std::string& f : files) pairs.push_back(SourcePair{f, f});
  }
  const SynthOutput output = pretty ? SynthOutput::Pretty : netlist_only ? SynthOutput::NetlistOnly : SynthOutput::Compact;
  return run_synth(std::move(*top), output, std::move(pairs));
}

Outcome parse_simulate(const Args& a, int in_fd) {
  if (a.empty()) return fail("simulate requires admit, preflight, or run");
  const std::string& word = a[0];
  if (word != "admit" && word != "preflight" && word != "run") return fail("unknown simulate command `" + word + "`");
  if (a.size() < 2) return fail("simulate " + word + " requires one request JSON path or -");
  if (a.size() > 2) return fail("simulate " + word + " accepts exactly one request JSON path or -");
  return run_simulate(word, a[1], in_fd);
}

Outcome parse_simulate_v2(const Args& a, int in_fd) {
  if (a.empty()) return fail("simulate-v2 requires capabilities, admit, preflight, or run");
  const std::string& word = a[0];
  if (word == "capabilities") {
    if (a.size() > 1) return fail("simulate-v2 capabilities accepts no arguments");
    return run_simulate_v2(word, std::nullopt, in_fd);
  }
  if (word != "admit" && word != "preflight" && word != "run") {
    return fail("unknown simulate-v2 command `" + word + "`");
  }
  if (a.size() < 2) return fail("simulate-v2 " + word + " requires one request JSON path or -");
  if (a.size() > 2) return fail("simulate-v2 " + word + " accepts exactly one request JSON path or -");
  return run_simulate_v2(word, a[1], in_fd);
}

// The value of --netlist or --liberty: refuses a nonempty value that looks
// like an option (and consumes it), accepts the empty string.
std::expected<std::string, std::string> required_path_value(const Args& a, std::size_t& i, std::string_view option) {
  if (i + 1 >= a.size()) return fail(std::string(option) + " requires a path");
  const std::string& value = a[++i];
  if (starts_with_dash(value)) return fail(std::string(option) + " requires a path");
  return value;
}

Outcome parse_map(const Args& a) {
  bool pretty = false;
  std::optional<std::string> netlist;
  std::optional<std::string> liberty;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--pretty") {
      if (pretty) return fail("--pretty may be specified only once");
      pretty = true;
    } else if (arg == "--netlist" || arg == "--liberty") {
      auto& slot = arg == "--netlist" ? netlist : liberty;
      if (slot) return fail(arg + " may be specified only once");
      auto value = required_path_value(a, i, arg);
      if (!value) return fail(std::move(value.error()));
      slot = std::move(*value);
    } else if (starts_with_dash(arg)) {
      return fail("unknown option `" + arg + "`");
    } else {
      return fail("unexpected map argument `" + arg + "`");
    }
  }
  if (!netlist) return fail("map requires --netlist <path>");
  if (!liberty) return fail("map requires --liberty <path>");
  return run_map(*netlist, *liberty, pretty);
}

Outcome parse_artifact(const Args& a, int in_fd) {
  if (a.empty()) return fail("artifact requires store, list, or show");
  const std::string& word = a[0];
  std::optional<std::string> workspace;
  bool schematic = false;
  std::vector<std::string> positional;
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& arg = a[i];
    if (arg == "--workspace") {
      if (workspace) return fail("--workspace may be specified only once");
      if (i + 1 >= a.size()) return fail("--workspace requires a path");
      workspace = a[++i];
    } else if (arg == "--schematic") {
      if (schematic) return fail("--schematic may be specified only once");
      schematic = true;
    } else if (arg != "-" && starts_with_dash(arg)) {
      return fail("unknown artifact option `" + arg + "`");
    } else {
      positional.push_back(arg);
    }
  }
  return run_artifact(word, workspace.value_or("."), schematic, positional, in_fd);
}

}  // namespace

std::string_view usage_text() { return kUsage; }

void print_help(int fd) {
  std::string text(kUsage);
  text += '\n';
  (void)quor_base::io::write_all(fd, text);
}

Outcome run(const std::vector<std::string>& args, int in_fd) {
  if (args.empty()) return fail("missing operation, analysis, synth, simulate, map, or artifact command");
  const std::string& command = args[0];
  const Args rest(args.begin() + 1, args.end());
  if (command == "-h" || command == "help" || command == "--help") return std::string(kUsage);
  if (command == "operation") return parse_operation(rest, in_fd);
  if (command == "analysis") return parse_analysis(rest);
  if (command == "synth") return parse_synth(rest);
  if (command == "simulate") return parse_simulate(rest, in_fd);
  if (command == "simulate-v2") return parse_simulate_v2(rest, in_fd);
  if (command == "map") return parse_map(rest);
  if (command == "artifact") return parse_artifact(rest, in_fd);
  if (command == "target-analysis") return run_target_analysis(rest, in_fd);
  return fail("unknown command `" + command + "`");
}

int main(const std::vector<quor_base::Bytes>& args, quor_base::io::StdFds fds) {
  Outcome outcome = [&]() -> Outcome {
    // The program name is not an argument.
    const std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
    for (const auto& a : rest) {
      if (!quor_base::text::valid_utf8(a)) return fail("command-line arguments must be valid UTF-8");
    }
    return run(rest, fds.in);
  }();
  if (outcome) {
    outcome->push_back('\n');
    return quor_base::io::write_all(fds.out, *outcome) ? 0 : 2;
  }
  std::string text = "quor-rtl: " + outcome.error() + "\n" + std::string(kUsage) + "\n";
  (void)quor_base::io::write_all(fds.err, text);
  return 2;
}

}  // namespace quor_rtl
