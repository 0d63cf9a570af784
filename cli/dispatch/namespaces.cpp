// Handlers of the namespaces whose commands are each one run of an engine
// program found by path: verification, trace, labs, tcl, zodu, eda,
// reports, rodero and sv, and the artifact store family they share.
#include "base/json/number.hpp"
#include "base/text/text.hpp"
#include "cli/dispatch/dispatch.hpp"
#include "cli/dispatch/paths.hpp"
#include "cli/runner/passthrough.hpp"

namespace quor_cli::dispatch {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

constexpr std::string_view kGoldenDiff = "quor-golden-diff";
constexpr std::string_view kTrace = "quor-trace";
constexpr std::string_view kLab = "quor-lab";
constexpr std::string_view kTcl = "quor-tcl";
constexpr std::string_view kZodu = "quor-zodu-local-runner";
constexpr std::string_view kInspect = "quor-eda-artifact-inspect";
constexpr std::string_view kReports = "quor-reports";
constexpr std::string_view kRodero = "quor-rodero";
constexpr std::string_view kAnalyzer = "quor-rtl-analyze";
constexpr std::string_view kSvFrontend = "quor-sv-frontend";

constexpr std::uint64_t kSdcBindStdoutLimit = 67108865;
constexpr std::uint64_t kSdcBindStderrLimit = 65536;

std::string decimal(std::uint64_t v) { return std::to_string(v); }

}  // namespace

Outcome run_verification_command(const Context& ctx, verification::VerificationCommand command) {
  auto& golden = std::get<verification::GoldenDiffCommand>(command.choice);
  return std::visit(
      Overload{[&](verification::GoldenDiffCommand::EmitProfile& e) {
                 std::string tolerance = quor_json::format_double(e.args.tolerance_pct, quor_json::FloatStyle::Plain);
                 return run_engine(ctx, "verification", "golden-diff", kGoldenDiff, "--emit-profile",
                                   {path_text_lossy(e.args.trace), "--tolerance-pct", tolerance},
                                   e.args.local.project);
               },
               [&](verification::GoldenDiffCommand::Check& c) {
                 std::vector<std::string> a{path_text_lossy(c.args.reference), path_text_lossy(c.args.trace)};
                 if (c.args.format == GoldenDiffReportFormat::Json) a.emplace_back("--json");
                 if (c.args.format == GoldenDiffReportFormat::JsonV1) a.emplace_back("--json-v1");
                 return run_engine(ctx, "verification", "golden-diff", kGoldenDiff, "--check", std::move(a),
                                   c.args.local.project);
               }},
      golden.choice);
}

Outcome run_trace_command(const Context& ctx, trace::TraceCommand command) {
  return std::visit(
      Overload{
          [&](trace::TraceCommand::Inspect& i) {
            return run_engine(ctx, "trace", "inspect", kTrace, "inspect",
                              {path_text_lossy(i.args.trace), "--format",
                               i.args.format == JsonTextFormat::Json ? "json" : "text"},
                              i.args.local.project);
          },
          [&](trace::TraceCommand::Timeline& t) {
            return run_engine(ctx, "trace", "timeline", kTrace, "timeline",
                              {path_text_lossy(t.args.trace), path_text_lossy(t.args.output)}, t.args.local.project);
          },
          [&](trace::TraceCommand::Export& e) {
            return run_engine(ctx, "trace", "export", kTrace,
                              e.args.format == TraceExportFormat::Vcd ? "export-vcd" : "export-chrome",
                              {path_text_lossy(e.args.trace), path_text_lossy(e.args.output)}, e.args.local.project);
          },
          [&](trace::TraceReviewCommand& r) {
            return std::visit(
                Overload{[&](trace::TraceReviewCommand::Materialize& m) {
                           std::vector<std::string> a{"materialize", m.args.trace_artifact_id};
                           for (const auto& id : m.args.reference_artifact_ids) {
                             a.emplace_back("--reference");
                             a.push_back(id);
                           }
                           return run_engine(ctx, "trace", "review", kTrace, "review", std::move(a), m.args.local.project);
                         },
                         [&](trace::TraceReviewCommand::List& l) {
                           return run_engine(ctx, "trace", "review", kTrace, "review", {"list"}, l.local.project);
                         },
                         [&](trace::TraceReviewCommand::Show& s) {
                           return run_engine(ctx, "trace", "review", kTrace, "review", {"show", s.args.package_id},
                                             s.args.local.project);
                         },
                         [&](trace::TraceReviewCommand::Readback& s) {
                           return run_engine(ctx, "trace", "review", kTrace, "review", {"readback", s.args.package_id},
                                             s.args.local.project);
                         }},
                r.choice);
          }},
      command.choice);
}

Outcome run_labs_command(const Context& ctx, labs::LabsCommand command) {
  return std::visit(
      Overload{[&](labs::LabsCommand::Inspect&) {
                 return run_engine(ctx, "labs", "inspect", kLab, "workflows", {"--format", "json"}, std::nullopt);
               },
               [&](labs::LabsCommand::Status&) {
                 return run_engine(ctx, "labs", "status", kLab, "status", {"--format", "json"}, std::nullopt);
               },
               [&](labs::LabsCommand::Validate& v) -> Outcome {
                 auto descriptor = validate_labs_descriptor(v.args.project, v.args.descriptor);
                 if (!descriptor) return fail(std::move(descriptor).error());
                 return run_engine(ctx, "labs", "validate", kLab, "json-boundary-health-summary",
                                   {std::move(*descriptor), "--format", "json"}, std::nullopt);
               }},
      command.choice);
}

Outcome run_tcl_descriptor(const Context& ctx, std::string_view word) {
  return run_engine(ctx, "tcl", word, kTcl, std::string(word), {"--format", "json"}, std::nullopt);
}

Outcome run_zodu_command(const Context& ctx, zodu::ZoduCommand command) {
  auto run = [&](std::string_view word, std::vector<std::string> further, std::optional<std::string> project) {
    return run_engine(ctx, "zodu", word, kZodu, std::string(word), std::move(further), std::move(project));
  };
  auto with_project = [&](const zodu::ZoduProjectArgs& p, std::string_view word,
                          auto&& build) -> Outcome {
    auto project = validate_zodu_project(p.project);
    if (!project) return fail(std::move(project).error());
    std::vector<std::string> further;
    if (auto bad = build(further); !bad) return fail(std::move(bad).error());
    return run(word, std::move(further), std::move(*project));
  };
  using Z = zodu::ZoduCommand;
  auto none = [](std::vector<std::string>&) -> std::expected<void, std::string> { return {}; };
  auto key_pair = [](const std::string& key) {
    return [&key](std::vector<std::string>& a) -> std::expected<void, std::string> {
      a = {"--bundle-key", key};
      return {};
    };
  };
  return std::visit(
      Overload{[&](Z::Capabilities&) -> Outcome { return run("capabilities", {}, std::nullopt); },
               [&](Z::List& l) { return with_project(l.args, "list", none); },
               [&](Z::Create& c) {
                 return with_project(c.args.project, "create", [&](std::vector<std::string>& a) -> std::expected<void, std::string> {
                   a = {"--source-artifact-ref", path_text_lossy(c.args.source_artifact_ref)};
                   if (c.args.label) {
                     a.emplace_back("--label");
                     a.push_back(*c.args.label);
                   }
                   return {};
                 });
               },
               [&](Z::Export& e) { return with_project(e.args.project, "export", key_pair(e.args.bundle_key)); },
               [&](Z::ExportList& l) { return with_project(l.args, "export-list", none); },
               [&](Z::ExportListV2& l) {
                 return with_project(l.args.project, "export-list-v2",
                                     [&](std::vector<std::string>& a) -> std::expected<void, std::string> {
                                       if (!l.args.cursor) return {};
                                       if (auto ok = check_zodu_cursor(*l.args.cursor); !ok) return ok;
                                       a = {"--cursor", *l.args.cursor};
                                       return {};
                                     });
               },
               [&](Z::ExportReadback& r) { return with_project(r.args.project, "export-readback", key_pair(r.args.bundle_key)); },
               [&](Z::Readback& r) { return with_project(r.args.project, "readback", key_pair(r.args.bundle_key)); },
               [&](Z::SemanticReadback& r) {
                 return with_project(r.args.project, "semantic-readback", key_pair(r.args.bundle_key));
               }},
      command.choice);
}

namespace {

// The pinning of the inspector's projects; only the wording differs.
struct EdaProjectTexts {
  ProjectRuleTexts rules;
  std::string_view utf8;
};
constexpr EdaProjectTexts kInspectProject{
    {"EDA inspection project must be absolute", "cannot inspect EDA inspection project: ",
     "EDA inspection project must be a real directory", "cannot resolve EDA inspection project: ",
     "EDA inspection project must be canonical and contain no symlink boundary"},
    "EDA inspection project path must be UTF-8"};
constexpr EdaProjectTexts kSdcBindProject{
    {"EDA SDC binding project must be absolute", "cannot inspect EDA SDC binding project: ",
     "EDA SDC binding project must be a real directory", "cannot resolve EDA SDC binding project: ",
     "EDA SDC binding project must be canonical and contain no symlink boundary"},
    "EDA SDC binding project path must be UTF-8"};
constexpr EdaProjectTexts kGdsStoreProject{
    {"EDA GDS artifact store project must be absolute", "cannot inspect EDA GDS artifact store project: ",
     "EDA GDS artifact store project must be a real directory", "cannot resolve EDA GDS artifact store project: ",
     "EDA GDS artifact store project must be canonical and contain no symlink boundary"},
    "EDA GDS artifact store project path must be UTF-8"};

using PathCheck = std::expected<std::string, std::string> (*)(std::string_view, std::string_view);

// Pins the project, checks the inputs in order, then the project's text.
std::expected<std::pair<std::string, std::vector<std::string>>, std::string> pin_eda_project(
    std::string_view project, const EdaProjectTexts& texts,
    std::initializer_list<std::pair<std::string_view, std::string_view>> inputs, PathCheck check) {
  auto canonical = pin_project(project, texts.rules);
  if (!canonical) return std::unexpected(std::move(canonical).error());
  std::vector<std::string> checked;
  for (const auto& [path, label] : inputs) {
    auto text = check(path, label);
    if (!text) return std::unexpected(std::move(text).error());
    checked.push_back(std::move(*text));
  }
  if (!quor_base::text::valid_utf8(*canonical)) return std::unexpected(std::string(texts.utf8));
  return std::pair{std::move(*canonical), std::move(checked)};
}

}  // namespace

Outcome run_eda_command(const Context& ctx, eda::EdaCommand command) {
  return std::visit(
      Overload{
          [&](eda::EdaCommand::Inspect& i) -> Outcome {
            auto pinned = pin_eda_project(i.args.project, kInspectProject, {{i.args.input, "EDA inspection input"}},
                                          validate_project_relative_path);
            if (!pinned) return fail(std::move(pinned).error());
            return run_engine(ctx, "eda", "inspect", kInspect, "inspect",
                              {"--workspace-root", ".", "--format", std::string(command_tree::word_of(i.args.format)),
                               "--input", pinned->second[0]},
                              pinned->first);
          },
          [&](eda::EdaCommand::SdcBind& s) -> Outcome {
            auto pinned = pin_eda_project(s.args.project, kSdcBindProject,
                                          {{s.args.constraints, "EDA SDC binding constraints"},
                                           {s.args.logic_netlist, "EDA SDC binding LogicNetlist"}},
                                          validate_project_relative_path);
            if (!pinned) return fail(std::move(pinned).error());
            return run_engine(ctx, "eda", "sdc-bind", kInspect, "sdc-bind",
                              {"--workspace-root", ".", "--constraints", pinned->second[0], "--logic-netlist",
                               pinned->second[1]},
                              pinned->first, runner::CaptureLimits{kSdcBindStdoutLimit, kSdcBindStderrLimit});
          },
          [&](eda::EdaCommand::Artifact& a) {
            return std::visit(
                Overload{[&](eda::EdaArtifactCommand::Store& s) -> Outcome {
                           if (!s.args.gds_source)
                             return run_engine(ctx, "eda", "artifact-store", kInspect, "artifact",
                                               {"store", "--workspace", ".", "--input", path_text_lossy(s.args.input)},
                                               s.args.project.project);
                           if (!s.args.project.project) return fail("EDA GDS artifact store requires --project");
                           auto pinned = pin_eda_project(*s.args.project.project, kGdsStoreProject,
                                                         {{s.args.input, "EDA GDS artifact store receipt"},
                                                          {*s.args.gds_source, "EDA GDS artifact store source"}},
                                                         validate_portable_project_relative_path);
                           if (!pinned) return fail(std::move(pinned).error());
                           auto receipt = runner::run_eda_artifact_store(pinned->first, pinned->second[0],
                                                                         pinned->second[1]);
                           return report(ctx, receipt);
                         },
                         [&](eda::EdaArtifactCommand::List& l) {
                           return run_engine(ctx, "eda", "artifact-list", kInspect, "artifact",
                                             {"list", "--workspace", "."}, l.args.project);
                         },
                         [&](eda::EdaArtifactCommand::Show& s) {
                           return run_engine(ctx, "eda", "artifact-show", kInspect, "artifact",
                                             {"show", "--workspace", ".", "--entry-id", s.args.entry_id},
                                             s.args.project.project);
                         }},
                a.args.choice);
          }},
      command.choice);
}

Outcome run_reports_command(const Context& ctx, reports::ReportsCommand command) {
  return std::visit(
      Overload{[&](reports::ReportsCommand::Parse& p) {
                 return run_engine(ctx, "reports", "parse", kReports, "parse",
                                   {"--format", std::string(command_tree::word_of(p.args.format)), "--input",
                                    path_text_lossy(p.args.input)},
                                   p.args.project.project);
               },
               [&](reports::ReportsCommand::Artifact& a) {
                 return std::visit(
                     Overload{[&](reports::ReportsArtifactCommand::Store& s) {
                                return run_engine(ctx, "reports", "artifact-store", kReports, "artifact",
                                                  {"store", "--workspace", ".", "--input", path_text_lossy(s.args.input)},
                                                  s.args.project.project);
                              },
                              [&](reports::ReportsArtifactCommand::List& l) {
                                return run_engine(ctx, "reports", "artifact-list", kReports, "artifact",
                                                  {"list", "--workspace", "."}, l.args.project);
                              },
                              [&](reports::ReportsArtifactCommand::Show& s) {
                                return run_engine(ctx, "reports", "artifact-show", kReports, "artifact",
                                                  {"show", "--workspace", ".", "--entry-id", s.args.entry_id},
                                                  s.args.project.project);
                              }},
                     a.args.choice);
               }},
      command.choice);
}

Outcome run_local_artifact_command(const Context& ctx, std::string_view domain, std::string_view program,
                                   std::string_view workspace_option, LocalArtifactCommand command) {
  std::string w(workspace_option);
  return std::visit(
      Overload{[&](LocalArtifactCommand::Store& s) {
                 return run_engine(ctx, domain, "artifact-store", program, "artifact",
                                   {"store", w, ".", path_text_lossy(s.result)}, s.project.project);
               },
               [&](LocalArtifactCommand::List& l) {
                 return run_engine(ctx, domain, "artifact-list", program, "artifact", {"list", w, "."}, l.project.project);
               },
               [&](LocalArtifactCommand::Show& s) {
                 return run_engine(ctx, domain, "artifact-show", program, "artifact", {"show", w, ".", s.entry_id},
                                   s.project.project);
               }},
      command.choice);
}

Outcome run_rodero_command(const Context& ctx, rodero::RoderoCommand command) {
  using R = rodero::RoderoCommand;
  return std::visit(
      Overload{
          [&](R::Capabilities&) {
            return run_engine(ctx, "rodero", "capabilities", kRodero, "capabilities", {}, std::nullopt);
          },
          [&](R::Run& r) {
            return run_engine(ctx, "rodero", "run", kRodero, "run", {"--request", r.args.request}, std::nullopt);
          },
          [&](R::CxSearch& r) {
            return run_engine(ctx, "rodero", "cx-search", kRodero, "cx-search", {"--request", r.args.request},
                              std::nullopt);
          },
          [&](R::MeasuredPpa& m) {
            constexpr std::array<std::string_view, 4> kKinds{"capabilities", "readiness", "admit", "preflight"};
            return run_engine(ctx, "rodero", "measured-ppa", kRodero, "measured-ppa",
                              {std::string(kKinds[m.args.choice.index()])}, std::nullopt);
          },
          [&](R::Artifact& a) {
            return run_local_artifact_command(ctx, "rodero", kRodero, "--workspace", std::move(a.args));
          },
          [&](R::Analyze& a) -> Outcome {
            const auto& x = a.args;
            auto module = validate_schematic_path(x.module, "saved RTL source");
            if (!module) return fail(std::move(module).error());
            std::vector<std::string> sources;
            for (const auto& s : x.sources) {
              auto text = validate_rodero_companion(s);
              if (!text) return fail(std::move(text).error());
              sources.push_back(std::move(*text));
            }
            std::optional<std::string> trace;
            if (x.trace) {
              auto text = validate_roofline_trace_path(*x.trace);
              if (!text) return fail(std::move(text).error());
              trace = std::move(*text);
            }
            std::optional<std::string> timing;
            if (x.mapped_register_timing) {
              auto text = validate_schematic_path(*x.mapped_register_timing, "mapped-register timing request");
              if (!text) return fail(std::move(text).error());
              timing = std::move(*text);
            }
            std::vector<std::string> args{*module, "--top", x.top, "--target",
                                          std::string(command_tree::word_of(x.target)), "--logical-path", *module};
            for (auto& s : sources) {
              args.emplace_back("--source");
              args.push_back(std::move(s));
            }
            if (trace) {
              args.emplace_back("--trace");
              args.push_back(std::move(*trace));
            }
            if (timing) {
              args.emplace_back("--mapped-register-timing");
              args.push_back(std::move(*timing));
            }
            if (x.cell_decomposition) args.emplace_back("--cell-decomposition");
            if (x.pretty) args.emplace_back("--pretty");
            return run_local_engine_arguments(ctx, "rodero", "analyze", kAnalyzer, std::move(args), x.project.project);
          }},
      command.choice);
}

namespace {

std::vector<std::string> uvm_simulation_request_arguments(const sv::SvUvmSimulationRequestArgs& r) {
  return {r.bundle_id,        r.bundle_sha256,          decimal(r.source_count),     decimal(r.source_bytes),
          r.test,             r.top,                    r.clock,                     decimal(r.period_ps),
          decimal(r.cycles),  decimal(r.max_wall_time_ms), decimal(r.max_cpu_cores), decimal(r.max_memory_bytes),
          decimal(r.max_artifact_bytes)};
}

std::vector<std::string> query_arguments(const std::string& path, std::uint64_t line, std::uint64_t column) {
  return {path_text_lossy(path), decimal(line), decimal(column)};
}

void append(std::vector<std::string>& a, std::vector<std::string> more) {
  for (auto& m : more) a.push_back(std::move(m));
}

Outcome run_frontend(const Context& ctx, std::string_view word, std::vector<std::string> args,
                     std::optional<std::string> project) {
  return run_engine(ctx, "sv", word, kSvFrontend, std::string(word), std::move(args), std::move(project));
}

Outcome run_library_catalog(const Context& ctx, std::string_view catalog, const sv::SvLibraryCatalogCommand& c) {
  std::vector<std::string> a{std::string(catalog)};
  std::visit(Overload{[&](const sv::SvLibraryCatalogCommand::List& l) {
                        a.emplace_back("list");
                        if (l.args.category) {
                          a.emplace_back("--category");
                          a.emplace_back(command_tree::word_of(*l.args.category));
                        }
                        if (l.args.filter) {
                          a.emplace_back("--filter");
                          a.push_back(*l.args.filter);
                        }
                        a.emplace_back("--limit");
                        a.push_back(decimal(l.args.limit));
                      },
                      [&](const sv::SvLibraryCatalogCommand::Show& s) {
                        a.emplace_back("show");
                        a.push_back(s.args.stable_id);
                      }},
             c.choice);
  return run_engine(ctx, "sv", "library", kSvFrontend, "library", std::move(a), std::nullopt);
}

}  // namespace

Outcome run_sv_command(const Context& ctx, sv::SvCommand command) {
  using F = sv::SvFrontendCommand;
  return std::visit(
      Overload{
          [&](F& f) {
            return std::visit(
                Overload{
                    [&](F::Index& x) { return run_frontend(ctx, "index", paths_text_lossy(x.args.paths), x.args.local.project); },
                    [&](F::Symbols& x) {
                      return run_frontend(ctx, "symbols", paths_text_lossy(x.args.paths), x.args.local.project);
                    },
                    [&](F::SymbolsV2& x) {
                      return run_frontend(ctx, "symbols-v2", paths_text_lossy(x.args.paths), x.args.local.project);
                    },
                    [&](F::Definition& x) {
                      auto a = query_arguments(x.args.path, x.args.line, x.args.column);
                      append(a, paths_text_lossy(x.args.analysis_paths));
                      return run_frontend(ctx, "definition", std::move(a), x.args.local.project);
                    },
                    [&](F::Hover& x) {
                      auto a = query_arguments(x.args.path, x.args.line, x.args.column);
                      append(a, paths_text_lossy(x.args.analysis_paths));
                      return run_frontend(ctx, "hover", std::move(a), x.args.local.project);
                    },
                    [&](F::Complete& x) {
                      std::vector<std::string> a{x.args.prefix};
                      append(a, paths_text_lossy(x.args.paths));
                      return run_frontend(ctx, "complete", std::move(a), x.args.local.project);
                    },
                    [&](F::References& x) {
                      auto a = query_arguments(x.args.path, x.args.line, x.args.column);
                      append(a, paths_text_lossy(x.args.analysis_paths));
                      return run_frontend(ctx, "references", std::move(a), x.args.local.project);
                    },
                    [&](F::RenamePlan& x) {
                      auto a = query_arguments(x.args.path, x.args.line, x.args.column);
                      a.push_back(x.args.replacement);
                      append(a, paths_text_lossy(x.args.analysis_paths));
                      return run_frontend(ctx, "rename-plan", std::move(a), x.args.local.project);
                    },
                    [&](F::RenameApply& x) -> Outcome {
                      if (!x.args.local.project) return fail("SV rename apply requires --project <absolute-workspace>");
                      static constexpr ProjectRuleTexts kTexts{
                          "SV rename apply project must be absolute", "cannot inspect SV rename apply project: ",
                          "SV rename apply project must be a real directory", "cannot resolve SV rename apply project: ",
                          ""};
                      auto project = pin_project(*x.args.local.project, kTexts);
                      if (!project) return fail(std::move(project).error());
                      if (!quor_base::text::valid_utf8(*project)) return fail("SV rename apply project path must be UTF-8");
                      std::vector<std::string> a{*project};
                      append(a, query_arguments(x.args.path, x.args.line, x.args.column));
                      a.push_back(x.args.replacement);
                      a.push_back(x.args.expected_plan_sha256);
                      return run_frontend(ctx, "rename-apply", std::move(a), *project);
                    }},
                f.choice);
          },
          [&](sv::SvReviewCommand& r) {
            bool immediate = std::holds_alternative<sv::SvReviewCommand::Immediate>(r.choice);
            return run_local_engine_arguments(ctx, "sv", immediate ? "review-immediate" : "review-interprocess",
                                              immediate ? "quor-sv-immediate-review" : "quor-sv-interprocess-review",
                                              {}, std::nullopt);
          },
          [&](sv::SvLibraryCommand& l) {
            return std::visit(
                Overload{[&](sv::SvLibraryCommand::ConstrainedRandom& c) {
                           return run_library_catalog(ctx, "constrained-random", c.command);
                         },
                         [&](sv::SvLibraryCommand::Sva& c) { return run_library_catalog(ctx, "sva", c.command); }},
                l.choice);
          },
          [&](sv::SvUvmCommand& u) {
            auto uvm = [&](std::string_view receipt, std::vector<std::string> a) {
              return run_engine(ctx, "sv", receipt, kSvFrontend, "uvm", std::move(a), std::nullopt);
            };
            using U = sv::SvUvmCommand;
            using S = sv::SvUvmSimulationCommand;
            return std::visit(
                Overload{[&](U::Capabilities&) { return uvm("uvm-capabilities", {"capabilities"}); },
                         [&](U::Environment&) { return uvm("uvm-environment", {"environment"}); },
                         [&](U::Readiness&) { return uvm("uvm-readiness", {"readiness"}); },
                         [&](U::Abi&) { return uvm("uvm-abi", {"abi"}); },
                         [&](S& s) {
                           return std::visit(
                               Overload{[&](S::Capabilities&) {
                                          return uvm("uvm-simulation-capabilities", {"simulation", "capabilities"});
                                        },
                                        [&](S::Readiness&) {
                                          return uvm("uvm-simulation-readiness", {"simulation", "readiness"});
                                        },
                                        [&](S::Admit& x) {
                                          std::vector<std::string> a{"simulation", "admit"};
                                          append(a, uvm_simulation_request_arguments(x.args));
                                          return uvm("uvm-simulation-admit", std::move(a));
                                        },
                                        [&](S::Preflight& x) {
                                          std::vector<std::string> a{"simulation", "preflight"};
                                          append(a, uvm_simulation_request_arguments(x.args.request));
                                          a.push_back(x.args.attempt_id);
                                          a.push_back(decimal(x.args.observed_at_unix_ms));
                                          a.push_back(decimal(x.args.deadline_unix_ms));
                                          a.emplace_back(x.args.cancellation_requested ? "true" : "false");
                                          return uvm("uvm-simulation-preflight", std::move(a));
                                        }},
                               s.choice);
                         }},
                u.choice);
          }},
      command.choice);
}

}  // namespace quor_cli::dispatch
