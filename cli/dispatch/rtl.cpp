#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/err/error.hpp"
#include "base/json/json.hpp"
#include "base/json/value.hpp"
#include "base/text/text.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/pinned_project.hpp"

namespace quor_cli::dispatch {

namespace {

using Kind = PathComponent::Kind;
constexpr std::string_view kRiru = "quor-riru";
constexpr std::string_view kRtl = "quor-rtl";
constexpr std::string_view kRtlRunner = "quor-rtl-runner";

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

std::expected<struct stat, std::string> lstat_text(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::unexpected(quor_base::os_error_text(errno));
  return st;
}

std::expected<std::string, std::string> current_directory() {
  char buf[PATH_MAX];
  if (::getcwd(buf, sizeof buf) == nullptr) return std::unexpected(quor_base::os_error_text(errno));
  return std::string(buf);
}

bool component_prefix(std::string_view path, std::string_view root) {
  auto p = path_components(path);
  auto r = path_components(root);
  if (r.size() > p.size()) return false;
  for (std::size_t i = 0; i < r.size(); ++i)
    if (p[i].kind != r[i].kind || p[i].text != r[i].text) return false;
  return true;
}

// Exactly the four members, each once: a repeated key would leave the engine
// and this gate free to read different values.
bool exact_envelope(const quor_json::Content& v, std::string_view operation_id) {
  const auto* obj = v.as_object();
  if (obj == nullptr || obj->size() != 4) return false;
  const quor_json::Content* schema = nullptr;
  const quor_json::Content* version = nullptr;
  const quor_json::Content* op = nullptr;
  const quor_json::Content* request = nullptr;
  for (const auto& [key, member] : *obj) {
    const quor_json::Content** slot = key == "schema"        ? &schema
                                      : key == "version"     ? &version
                                      : key == "operationId" ? &op
                                      : key == "request"     ? &request
                                                             : nullptr;
    if (slot == nullptr || *slot != nullptr) return false;
    *slot = &member;
  }
  if (!schema || !version || !op || !request) return false;
  const auto* s = schema->as_string();
  const auto* n = version->as_number();
  const auto* o = op->as_string();
  return s && *s == "tessavirn.rtl.operation-request.v1" && n && n->kind == quor_json::Number::Kind::U64 && n->u == 1 &&
         o && *o == operation_id && request->as_object() != nullptr;
}

}  // namespace

std::expected<AdmittedRequest, std::string> admit_rtl_simulation_request(std::string_view request,
                                                                         const std::optional<std::string>& project,
                                                                         std::string_view operation_id) {
  using R = std::expected<AdmittedRequest, std::string>;
  auto fail_with = [](std::string_view m) -> R { return std::unexpected(std::string(m)); };
  if (!quor_base::text::valid_utf8(request)) return fail_with("RTL simulation request path must be UTF-8");
  if (request.empty() || request.size() > kSimulationPathMaxBytes || request[0] == '-' ||
      has_control_character(request))
    return fail_with("RTL simulation request path is invalid or exceeds its byte bound");
  auto components = path_components(request);
  if (components.empty() || components.size() > kSimulationMaxComponents)
    return fail_with("RTL simulation request path has an invalid component count");
  for (const auto& c : components) {
    if (c.kind != Kind::Normal) return fail_with("RTL simulation request must be a normalized project-relative path");
    if (!quor_base::text::valid_utf8(c.text)) return fail_with("RTL simulation request path components must be UTF-8");
    if (c.text.empty() || c.text.size() > kSimulationComponentMaxBytes || has_control_character(c.text))
      return fail_with("RTL simulation request path component is invalid");
  }
  std::string root;
  if (project) {
    root = *project;
  } else {
    auto cwd = current_directory();
    if (!cwd) return std::unexpected(std::move(cwd).error());
    root = std::move(*cwd);
  }
  auto st = lstat_text(root);
  if (!st) return std::unexpected(std::move(st).error());
  if (!S_ISDIR(st->st_mode)) return fail_with("RTL simulation project must be a real directory, not a symlink");
  auto canonical_root = runner::canonicalize(root);
  if (!canonical_root) return std::unexpected(canonical_root.error().text);
  std::string walk = *canonical_root;
  for (const auto& c : components) {
    if (walk.empty() || walk.back() != '/') walk += '/';
    walk += c.text;
    auto step = lstat_text(walk);
    if (!step) return std::unexpected(std::move(step).error());
    if (S_ISLNK(step->st_mode)) return fail_with("RTL simulation request path cannot cross a symlink");
    st = step;
  }
  if (!S_ISREG(st->st_mode)) return fail_with("RTL simulation request must be a regular file");
  if (static_cast<std::uint64_t>(st->st_size) > kSimulationRequestMaxBytes)
    return fail_with("RTL simulation request exceeds the JSON byte bound");
  auto canonical = runner::canonicalize(walk);
  if (!canonical) return std::unexpected(canonical.error().text);
  if (!component_prefix(*canonical, *canonical_root))
    return fail_with("RTL simulation request resolves outside the project");
  int fd = ::open(canonical->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(quor_base::os_error_text(errno));
  auto bytes = quor_base::io::read_fd_bounded(fd, kSimulationRequestMaxBytes);
  ::close(fd);
  if (!bytes) {
    if (bytes.error().fault == quor_base::io::ReadFault::TooLarge)
      return fail_with("RTL simulation request exceeds the JSON byte bound");
    if (bytes.error().fault == quor_base::io::ReadFault::Io)
      return std::unexpected(quor_base::os_error_text(bytes.error().os_error));
    return fail_with("memory allocation failed");
  }
  auto value = quor_json::read<quor_json::Content>(*bytes);
  if (!value) return std::unexpected(value.error().describe());
  if (value->as_object() == nullptr) return fail_with("RTL simulation request must be a JSON object");
  if (!exact_envelope(*value, operation_id))
    return std::unexpected("RTL simulation request must be the exact " + std::string(operation_id) + " envelope");
  return AdmittedRequest{project, std::string(request)};
}

std::expected<std::vector<std::string>, std::string> build_schematic_arguments(const rtl::RtlSchematicArgs& a) {
  if (a.files.size() > kSchematicMaxFiles) return std::unexpected(std::string("rtl schematic accepts at most 256 source files"));
  if (a.include_dirs.size() > kSchematicMaxIncludeDirs)
    return std::unexpected(std::string("rtl schematic accepts at most 128 include directories"));
  if (a.defines.size() > kSchematicMaxDefines) return std::unexpected(std::string("rtl schematic accepts at most 256 defines"));
  std::vector<std::string> out;
  if (a.top) {
    out.emplace_back("--top");
    out.push_back(*a.top);
  }
  out.emplace_back("--format");
  out.emplace_back(a.format == JsonTextFormat::Json ? "json" : "text");
  for (const auto& dir : a.include_dirs) {
    auto text = validate_schematic_path(dir, "include directory");
    if (!text) return std::unexpected(std::move(text).error());
    out.emplace_back("-I");
    out.push_back(std::move(*text));
  }
  for (const auto& d : a.defines) {
    out.emplace_back("-D");
    out.push_back(d);
  }
  for (const auto& f : a.files) {
    auto text = validate_schematic_path(f, "source file");
    if (!text) return std::unexpected(std::move(text).error());
    out.push_back(std::move(*text));
  }
  return out;
}

std::vector<std::string> target_analysis_arguments(std::string_view word, const rtl::RtlTargetAnalysisArgs& a) {
  std::vector<std::string> out{std::string(word),
                               "--module",
                               a.module,
                               "--top",
                               a.top,
                               "--targets",
                               a.targets,
                               "--primary-target",
                               std::string(command_tree::word_of(a.primary_target)),
                               "--tools",
                               a.tools,
                               "--report-detail",
                               std::string(command_tree::word_of(a.report_detail))};
  if (a.cell_decomposition) out.emplace_back("--cell-decomposition");
  for (auto s : {std::string("--profile"), a.profile, std::string("--cpu-slots"), std::to_string(a.cpu_slots),
                 std::string("--memory-bytes"), std::to_string(a.memory_bytes), std::string("--max-wall-time-ms"),
                 std::to_string(a.max_wall_time_ms), std::string("--deadline-unix-ms"),
                 std::to_string(a.deadline_unix_ms)})
    out.push_back(std::move(s));
  return out;
}

namespace {

Outcome run_simulation(const Context& ctx, std::string_view engine_operation, std::string_view receipt_prefix,
                       std::string_view word, const rtl::RtlSimulationArgs& args, std::string_view operation_id) {
  auto admitted = admit_rtl_simulation_request(args.request, args.local.project, operation_id);
  if (!admitted) return fail(std::move(admitted).error());
  std::string receipt = std::string(receipt_prefix) + "-" + std::string(word);
  return run_engine(ctx, "rtl", receipt, kRtl, std::string(engine_operation),
                    {std::string(word), path_text_lossy(admitted->request)}, admitted->project);
}

Outcome run_committed_identity(const Context& ctx, std::string_view kind, const rtl::RtlCommittedIdentityCommand& c) {
  std::string base = std::string(kind) + "-committed-identit";
  return std::visit(
      Overload{[&](const rtl::RtlCommittedIdentityCommand::List& l) {
                 return run_engine(ctx, "rtl", base + "ies-list", kRtlRunner, base + "ies",
                                   {"--workspace-root", "."}, l.local.project);
               },
               [&](const rtl::RtlCommittedIdentityCommand::Read& r) {
                 return run_engine(ctx, "rtl", base + "ies-read", kRtlRunner, base + "y",
                                   {"--workspace-root", ".", "--entry-id", r.entry_id}, r.local.project);
               }},
      c.choice);
}

Outcome run_rtl_artifact(const Context& ctx, const rtl::RtlArtifactCommand& c) {
  return std::visit(
      Overload{[&](const rtl::RtlArtifactCommand::Store& s) {
                 std::vector<std::string> a{"store", "--workspace", "."};
                 if (s.schematic) a.emplace_back("--schematic");
                 a.push_back(path_text_lossy(s.result));
                 return run_engine(ctx, "rtl", "artifact-store", kRtl, "artifact", std::move(a), s.local.project);
               },
               [&](const rtl::RtlArtifactCommand::List& l) {
                 std::vector<std::string> a{"list", "--workspace", "."};
                 if (l.schematic) a.emplace_back("--schematic");
                 return run_engine(ctx, "rtl", "artifact-list", kRtl, "artifact", std::move(a), l.local.project);
               },
               [&](const rtl::RtlArtifactCommand::Show& s) {
                 std::vector<std::string> a{"show", "--workspace", "."};
                 if (s.schematic) a.emplace_back("--schematic");
                 a.push_back(s.entry_id);
                 return run_engine(ctx, "rtl", "artifact-show", kRtl, "artifact", std::move(a), s.local.project);
               }},
      c.choice);
}

Outcome run_compile(const Context& ctx, rtl::RtlCompileArgs c) {
  if (!c.command) {
    ExecutionArgs args;
    args.runner = c.runner.value_or(ExecutionPlacement::Local);
    args.project = std::move(c.project);
    args.engine_args = std::move(c.engine_args);
    return run_engine_args(ctx, "rtl", "compile", kRiru, "check", std::move(args));
  }
  // Compile-level options belong to the compatibility form only; with an
  // explicit checker subcommand they must follow its word.
  if (c.runner || c.project || !c.engine_args.empty())
    // Raised after parsing, without a command to frame it: "error: " and the
    // message alone.
    return std::unexpected(CommandFailure(CliError::raw(command_tree::ErrorKind::ArgumentConflict,
                                                        "RTL compiler execution options must follow the explicit subcommand")));
  return std::visit(
      [&](auto& sub) {
        using S = std::decay_t<decltype(sub)>;
        std::string_view word;
        if constexpr (std::is_same_v<S, rtl::RtlCompileCommand::Check>) word = "check";
        if constexpr (std::is_same_v<S, rtl::RtlCompileCommand::Coverage>) word = "coverage";
        if constexpr (std::is_same_v<S, rtl::RtlCompileCommand::Hierarchy>) word = "hierarchy";
        if constexpr (std::is_same_v<S, rtl::RtlCompileCommand::Rules>) word = "rules";
        if constexpr (std::is_same_v<S, rtl::RtlCompileCommand::Explain>) word = "explain";
        return run_engine_args(ctx, "rtl", "compile-" + std::string(word), kRiru, std::string(word), std::move(sub.args));
      },
      c.command->choice);
}

}  // namespace

Outcome run_rtl_command(const Context& ctx, rtl::RtlCommand command) {
  using C = rtl::RtlCommand;
  return std::visit(
      Overload{
          [&](rtl::RtlCompileArgs& c) { return run_compile(ctx, std::move(c)); },
          [&](rtl::RtlSchematicArgs& s) -> Outcome {
            auto args = build_schematic_arguments(s);
            if (!args) return fail(std::move(args).error());
            return run_engine(ctx, "rtl", "schematic", kRiru, "schematic", std::move(*args), s.local.project);
          },
          [&](rtl::RtlTargetAnalysisCommand& t) {
            std::vector<std::string> a;
            std::visit(Overload{[&](rtl::RtlTargetAnalysisCommand::Capabilities&) { a = {"capabilities"}; },
                                [&](rtl::RtlTargetAnalysisCommand::Readiness&) { a = {"readiness"}; },
                                [&](rtl::RtlTargetAnalysisCommand::Admit& x) { a = target_analysis_arguments("admit", x.args); },
                                [&](rtl::RtlTargetAnalysisCommand::Preflight& x) {
                                  a = target_analysis_arguments("preflight", x.args);
                                }},
                       t.choice);
            return run_engine(ctx, "rtl", "target-analysis", kRtl, "target-analysis", std::move(a), std::nullopt);
          },
          [&](rtl::RtlAnalysisArgs& a) {
            return run_engine(ctx, "rtl", "analysis", kRtl, "analysis", paths_text_lossy(a.paths), a.local.project);
          },
          [&](rtl::RtlSynthArgs& s) {
            std::vector<std::string> a{"--top", s.top};
            if (s.pretty) a.emplace_back("--pretty");
            if (s.netlist_only) a.emplace_back("--netlist-only");
            for (std::size_t i = 0; i + 1 < s.source.size(); i += 2) {
              a.emplace_back("--source");
              a.push_back(s.source[i]);
              a.push_back(s.source[i + 1]);
            }
            for (auto& f : paths_text_lossy(s.files)) a.push_back(std::move(f));
            return run_engine(ctx, "rtl", "synth", kRtl, "synth", std::move(a), s.local.project);
          },
          [&](rtl::RtlMapArgs& m) {
            std::vector<std::string> a{"--netlist", path_text_lossy(m.netlist), "--liberty", path_text_lossy(m.liberty)};
            if (m.pretty) a.emplace_back("--pretty");
            return run_engine(ctx, "rtl", "map", kRtl, "map", std::move(a), m.local.project);
          },
          [&](rtl::RtlSimulateCommand& s) {
            constexpr std::string_view kV1 = "tessavirn.rtl.simulate.v1";
            return std::visit(
                Overload{[&](rtl::RtlSimulateCommand::Admit& x) {
                           return run_simulation(ctx, "simulate", "simulate", "admit", x.args, kV1);
                         },
                         [&](rtl::RtlSimulateCommand::Preflight& x) {
                           return run_simulation(ctx, "simulate", "simulate", "preflight", x.args, kV1);
                         },
                         [&](rtl::RtlSimulateCommand::Run& x) {
                           return run_simulation(ctx, "simulate", "simulate", "run", x.args, kV1);
                         }},
                s.choice);
          },
          [&](rtl::RtlSimulateV2Command& s) {
            constexpr std::string_view kV2 = "tessavirn.rtl.simulate.v2";
            return std::visit(
                Overload{[&](rtl::RtlSimulateV2Command::Capabilities&) {
                           return run_engine(ctx, "rtl", "simulate-v2-capabilities", kRtl, "simulate-v2",
                                             {"capabilities"}, std::nullopt);
                         },
                         [&](rtl::RtlSimulateV2Command::Admit& x) {
                           return run_simulation(ctx, "simulate-v2", "simulate-v2", "admit", x.args, kV2);
                         },
                         [&](rtl::RtlSimulateV2Command::Preflight& x) {
                           return run_simulation(ctx, "simulate-v2", "simulate-v2", "preflight", x.args, kV2);
                         },
                         [&](rtl::RtlSimulateV2Command::Run& x) {
                           return run_simulation(ctx, "simulate-v2", "simulate-v2", "run", x.args, kV2);
                         }},
                s.choice);
          },
          [&](rtl::RtlArtifactCommand& a) { return run_rtl_artifact(ctx, a); },
          [&](C::FanoutFreeCommittedIdentities& c) { return run_committed_identity(ctx, "fanout-free", c.command); },
          [&](C::GlobalSharingCommittedIdentities& c) { return run_committed_identity(ctx, "global-sharing", c.command); },
          [&](C::MappedTimingCommittedIdentities& c) { return run_committed_identity(ctx, "mapped-timing", c.command); },
          [&](C::MappedRegisterTimingCommittedIdentities& c) {
            return run_committed_identity(ctx, "mapped-register-timing", c.command);
          },
          [&](C::Synthesize& s) { return run_engine_args(ctx, "rtl", "synthesize", kRtl, "synth", std::move(s.args)); }},
      command.choice);
}

}  // namespace quor_cli::dispatch
