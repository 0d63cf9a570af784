#include "rtl_compiler/bin/quor_riru/cli.hpp"

#include "base/err/error.hpp"

namespace quor_riru {

void Streams::err(std::string_view text) const {
  // A failing standard error has nowhere left to be reported.
  (void)quor_base::io::write_all(err_fd, text);
}

std::expected<void, std::string> Streams::flush() {
  if (out.empty()) return {};
  auto w = quor_base::io::write_all(out_fd, out);
  out.clear();
  if (!w) return std::unexpected("writing to stdout: " + w.error().text());
  return {};
}

std::expected<Format, std::string> parse_format(std::optional<std::string_view> value) {
  if (!value) return std::unexpected(std::string("--format needs 'json' or 'text'"));
  if (*value == "json") return Format::Json;
  if (*value == "text") return Format::Text;
  return std::unexpected("unknown format '" + std::string(*value) + "'; expected json or text");
}

std::expected<std::pair<std::string, std::optional<std::string>>, std::string> parse_define(std::string_view text) {
  std::size_t eq = text.find('=');
  std::string name(text.substr(0, eq));
  if (name.empty()) return std::unexpected(std::string("-D needs a non-empty macro name"));
  if (eq == std::string_view::npos) return std::pair{std::move(name), std::optional<std::string>()};
  return std::pair{std::move(name), std::optional<std::string>(text.substr(eq + 1))};
}

std::expected<Invocation, std::string> parse_invocation(std::string_view subcommand,
                                                        std::span<const std::string> args) {
  const bool takes_tops = subcommand == "hierarchy" || subcommand == "schematic";
  Invocation inv;
  auto define = [&](std::string_view text) -> std::expected<void, std::string> {
    auto d = parse_define(text);
    if (!d) return std::unexpected(std::move(d.error()));
    inv.options.preproc.defines.push_back(std::move(*d));
    return {};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_next = i + 1 < args.size();
    if (a == "--top" && takes_tops) {
      if (!has_next || args[i + 1].empty() || args[i + 1][0] == '-') {
        return std::unexpected(std::string("--top needs a module name"));
      }
      inv.tops.push_back(args[++i]);
    } else if (takes_tops && a.starts_with("--top=")) {
      std::string name = a.substr(6);
      if (name.empty()) return std::unexpected(std::string("--top needs a module name"));
      inv.tops.push_back(std::move(name));
    } else if (a == "-I" || a == "--include-dir") {
      if (!has_next) return std::unexpected(std::string("-I needs a directory"));
      if (args[i + 1].empty()) return std::unexpected(std::string("-I needs a non-empty include directory"));
      inv.options.preproc.include_dirs.push_back(args[++i]);
    } else if (a == "-D" || a == "--define") {
      if (!has_next) return std::unexpected(std::string("-D needs NAME[=VALUE]"));
      if (auto r = define(args[++i]); !r) return std::unexpected(std::move(r.error()));
    } else if (a == "--format") {
      auto f = parse_format(has_next ? std::optional<std::string_view>(args[i + 1]) : std::nullopt);
      if (!f) return std::unexpected(std::move(f.error()));
      inv.format = *f;
      ++i;
    } else if (a == "--timing") {
      inv.timing = true;
    } else if (a == "--include-unknown") {
      inv.options.min_confidence = quor_rtl_compiler::diag::Confidence::Unknown;
    } else if (a.size() > 2 && a.starts_with("-I")) {
      inv.options.preproc.include_dirs.push_back(a.substr(2));
    } else if (a.size() > 2 && a.starts_with("-D")) {
      if (auto r = define(std::string_view(a).substr(2)); !r) return std::unexpected(std::move(r.error()));
    } else if (a.starts_with("--format=")) {
      auto f = parse_format(std::string_view(a).substr(9));
      if (!f) return std::unexpected(std::move(f.error()));
      inv.format = *f;
    } else if (a.starts_with("-")) {
      return std::unexpected("unknown option '" + a + "'");
    } else {
      inv.files.push_back(a);
    }
  }
  if (inv.files.empty()) return std::unexpected(std::string(subcommand) + " needs at least one file");
  return inv;
}

Outcome run_args(std::span<const std::string> args, Streams& s) {
  if (args.empty()) return std::unexpected(std::string("no subcommand"));
  const std::string& sub = args[0];
  std::span<const std::string> rest = args.subspan(1);
  if (sub == "-h" || sub == "help" || sub == "--help") {
    s.out += kUsage;
    return 0;
  }
  if (sub == "check" || sub == "coverage" || sub == "hierarchy" || sub == "schematic") {
    auto inv = parse_invocation(sub, rest);
    if (!inv) return std::unexpected(std::move(inv.error()));
    if (sub == "check") return cmd_check(*inv, s);
    if (sub == "coverage") return cmd_coverage(*inv, s);
    if (sub == "hierarchy") return cmd_hierarchy(*inv, s);
    return cmd_schematic(*inv, s);
  }
  if (sub == "rules") return cmd_rules(rest, s);
  if (sub == "explain") return cmd_explain(rest, s);
  return std::unexpected("unknown subcommand '" + sub + "'");
}

int run(std::span<const quor_base::Bytes> args, quor_base::io::StdFds fds) {
  std::vector<std::string> words(args.begin(), args.end());
  Streams s;
  s.out_fd = fds.out;
  s.err_fd = fds.err;
  Outcome r = run_args(words, s);
  if (r) {
    if (auto w = s.flush(); !w) r = std::unexpected(std::move(w.error()));
  }
  if (r) return *r;
  std::string text = "quor-rtlc: " + r.error() + "\n\n";
  text += kUsage;
  s.err(text);
  return 2;
}

void report_timing(const quor_rtl_compiler::CheckResult& result, std::size_t files, const Streams& s) {
  std::string text = result.timings.render();
  text += quor_rtl_compiler::timing::amortised_line(result.timings, files);
  s.err(text);
}

}  // namespace quor_riru
