#include "cli/dispatch/dispatch.hpp"

#include "base/json/writer.hpp"
#include "cli/api/api_config.hpp"
#include "cli/release/capabilities.hpp"
#include "cli/release/release_bootstrap.hpp"

namespace quor_cli::dispatch {

namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

Outcome write_out(const Context& ctx, std::string_view text) {
  if (auto ok = quor_base::io::write_all(ctx.fds.out, text); !ok) return fail(ok.error().text());
  return 0;
}

// ---- job

constexpr std::string_view kRunnerRefusal = "Local and Private Engine Job execution is unavailable; use --runner cloud.";
constexpr std::string_view kUploadDisabled =
    "Cloud Engine Job source upload is disabled; pass --allow-source-upload explicitly.";
constexpr std::string_view kWorkspaceRootRequired = "--workspace-root is required with --allow-source-upload.";
constexpr std::string_view kSourceRequired = "--source is required with --allow-source-upload.";
constexpr std::string_view kDownloadDisabled =
    "Cloud Engine Job artifact download is disabled; pass --allow-artifact-download explicitly.";
constexpr std::string_view kArtifactIdRequired = "--artifact-id is required with --allow-artifact-download.";
constexpr std::string_view kOutputDirRequired = "--output-dir is required with --allow-artifact-download.";
// A build without a job service client ends every road that would reach it
// here, after the checks that need no service.
constexpr std::string_view kNoJobService =
    "the Cloud Job Service is not configured in this build; no job was read or sent";

constexpr std::string_view kReadinessSentence =
    "Product job host unavailable: authority, admission, dispatcher, executor, and artifact readback are not "
    "configured.";

std::string product_host_readiness_json() {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Compact);
    w.begin_object();
    w.key("schema");
    w.string("tessavirn.engine-product-host-readiness.v1");
    w.key("product_id");
    w.string("tessavirn-cli");
    for (std::string_view component : {"authority", "admission", "dispatcher", "executor", "artifact_readback"}) {
      w.key(component);
      w.begin_object();
      w.key("configured");
      w.boolean(false);
      w.key("ready");
      w.boolean(false);
      w.end_object();
    }
    w.key("ready");
    w.boolean(false);
    w.key("blockers");
    w.begin_array();
    for (std::string_view b : {"authority_unavailable", "admission_unavailable", "dispatcher_unavailable",
                               "executor_unavailable", "artifact_readback_unavailable"})
      w.string(b);
    w.end_array();
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

// The job service is reached only after the checks that need no service
// and a complete API configuration from the environment.
Outcome with_job_service(const Context& ctx, const JobServiceHandlers& service, const job::JobCommand& command) {
  auto config = api::ApiConfig::from_env();
  if (!config) return fail(config.error().text());
  if (!service.run) return fail(std::string(kNoJobService));
  return service.run(ctx, *config, command);
}

Outcome submit(const Context& ctx, const JobServiceHandlers& service, const job::CloudAnalyzeSubmitArgs& a) {
  if (a.runner != ExecutionPlacement::Cloud) return fail(std::string(kRunnerRefusal));
  if (!a.allow_source_upload) return fail(std::string(kUploadDisabled));
  if (!a.workspace_root) return fail(std::string(kWorkspaceRootRequired));
  if (!a.source) return fail(std::string(kSourceRequired));
  return with_job_service(ctx, service, job::JobCommand{job::JobCommand::Submit{a}});
}

}  // namespace

Outcome run_job_command(const Context& ctx, job::JobCommand command, const JobServiceHandlers& service) {
  using J = job::JobCommand;
  auto prologue = [&](ExecutionPlacement runner) -> Outcome {
    if (runner != ExecutionPlacement::Cloud) return fail(std::string(kRunnerRefusal));
    return with_job_service(ctx, service, command);
  };
  return std::visit(
      Overload{[&](J::Readiness&) {
                 return write_out(ctx, ctx.json ? product_host_readiness_json() + "\n"
                                                : std::string(kReadinessSentence) + "\n");
               },
               [&](J::Submit& s) { return submit(ctx, service, s.args); },
               // The offline preflight belongs to the job client as well.
               [&](J::Validate&) -> Outcome {
                 if (!service.run) return fail(std::string(kNoJobService));
                 return service.run(ctx, api::ApiConfig{}, command);
               },
               [&](J::Status& s) { return prologue(s.args.runner); },
               [&](J::Result& r) -> Outcome {
                 if (r.args.runner != ExecutionPlacement::Cloud) return fail(std::string(kRunnerRefusal));
                 if (r.args.allow_artifact_download || r.args.artifact_id || r.args.output_dir) {
                   if (!r.args.allow_artifact_download) return fail(std::string(kDownloadDisabled));
                   if (!r.args.artifact_id || r.args.artifact_id->empty()) return fail(std::string(kArtifactIdRequired));
                   if (!r.args.output_dir) return fail(std::string(kOutputDirRequired));
                 }
                 return with_job_service(ctx, service, command);
               },
               [&](J::Wait& w) { return prologue(w.args.runner); },
               [&](J::Cancel& c) { return prologue(c.args.runner); },
               [&](J::Artifacts& a) { return prologue(a.args.runner); }},
      command.choice);
}

Outcome run_analyze_command(const Context& ctx, job::AnalyzeCommand command, const JobServiceHandlers& service) {
  return submit(ctx, service, std::get<job::AnalyzeCommand::Run>(command.choice).args);
}

// ---- account

std::string AccountScaffold::write_json() const {
  quor_json::StringSink sink;
  {
    quor_json::Writer w(sink, quor_json::Layout::Indented);
    w.begin_object();
    w.key("status");
    w.string(status);
    w.key("command");
    w.string(command);
    w.key("profile");
    w.string(profile);
    w.key("next");
    w.string(next);
    w.end_object();
    w.flush();
  }
  return std::move(sink.out);
}

std::string AccountScaffold::text_line() const {
  return "[" + status + "] " + command + " profile=" + profile + " \u2014 " + next;
}

AccountScaffold login_scaffold(const LoginArgs& args) {
  return {"scaffold", "login", args.profile,
          args.no_browser ? "wire a device-safe non-browser login flow"
                          : "wire PKCE browser login and the OS credential store"};
}

AccountScaffold logout_scaffold(const ProfileArgs& args) {
  return {"scaffold", "logout", args.profile, "wire credential revocation and keychain deletion"};
}

AccountScaffold whoami_scaffold(const ProfileArgs& args) {
  return {"scaffold", "whoami", args.profile, "wire refresh, identity lookup, and organization selection"};
}

Outcome print_account_scaffold(const Context& ctx, const AccountScaffold& record) {
  return write_out(ctx, (ctx.json ? record.write_json() : record.text_line()) + "\n");
}

// ---- tcl

Outcome run_tcl_command(const Context& ctx, tcl::TclCommand command) {
  using T = tcl::TclCommand;
  auto descriptor = [&](std::string_view word) {
    return run_engine(ctx, "tcl", word, "quor-tcl", std::string(word), {"--format", "json"}, std::nullopt);
  };
  return std::visit(Overload{[&](T::Capabilities&) { return descriptor("capabilities"); },
                             [&](T::Environment&) { return descriptor("environment"); },
                             [&](T::Commands&) { return descriptor("commands"); },
                             [&](T::Readiness&) { return descriptor("readiness"); },
                             [&](T::Evaluate&) { return run_tcl_evaluation(ctx); }},
                    command.choice);
}

// ---- the match

Outcome dispatch(Cli cli, quor_base::io::StdFds fds) {
  const Context ctx{cli.json, fds};
  return std::visit(
      Overload{
          [&](release::ReleaseCommand& c) -> Outcome {
            release::BootstrapSettings settings;
            settings.out_fd = fds.out;
            settings.err_fd = fds.err;
            auto status = release::run_release_bootstrap(std::move(c), ctx.json, settings);
            if (!status) return fail(status.error().text());
            return *status;
          },
          [&](xls::XlsCommand& c) { return run_xls_command(ctx, std::move(c)); },
          [&](compute::ComputeCommand& c) { return run_compute_command(ctx, std::move(c)); },
          [&](CliCommand::Capabilities&) -> Outcome {
            release::CapabilitiesOptions options;
            options.out_fd = fds.out;
            if (auto ok = release::print_engine_capabilities(ctx.json, options); !ok) return fail(ok.error().text());
            return 0;
          },
          [&](LoginArgs& a) { return print_account_scaffold(ctx, login_scaffold(a)); },
          [&](CliCommand::Logout& a) { return print_account_scaffold(ctx, logout_scaffold(a.args)); },
          [&](CliCommand::Whoami& a) { return print_account_scaffold(ctx, whoami_scaffold(a.args)); },
          [&](job::JobCommand& c) { return run_job_command(ctx, std::move(c), JobServiceHandlers{}); },
          [&](rtl::RtlCommand& c) { return run_rtl_command(ctx, std::move(c)); },
          [&](sv::SvCommand& c) { return run_sv_command(ctx, std::move(c)); },
          [&](verification::VerificationCommand& c) { return run_verification_command(ctx, std::move(c)); },
          [&](trace::TraceCommand& c) { return run_trace_command(ctx, std::move(c)); },
          [&](labs::LabsCommand& c) { return run_labs_command(ctx, std::move(c)); },
          [&](tcl::TclCommand& c) { return run_tcl_command(ctx, std::move(c)); },
          [&](zodu::ZoduCommand& c) { return run_zodu_command(ctx, std::move(c)); },
          [&](eda::EdaCommand& c) { return run_eda_command(ctx, std::move(c)); },
          [&](reports::ReportsCommand& c) { return run_reports_command(ctx, std::move(c)); },
          [&](job::AnalyzeCommand& c) { return run_analyze_command(ctx, std::move(c), JobServiceHandlers{}); },
          [&](rodero::RoderoCommand& c) { return run_rodero_command(ctx, std::move(c)); },
          [&](quor_cli::physical::PhysicalCommand& c) { return run_physical_command(ctx, std::move(c)); },
          [&](qj::QjCommand& c) { return run_qj_command(ctx, std::move(c)); },
          [&](isa::IsaCommand& c) { return run_isa_command(ctx, std::move(c)); },
          [&](ide::IdeCommand& c) { return run_ide_command(ctx, std::move(c)); }},
      cli.command.choice);
}

}  // namespace quor_cli::dispatch
