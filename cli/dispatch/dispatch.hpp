#pragma once
// The dispatcher of quor: one match over the parsed command that sends each
// namespace to its handler, and the handlers that turn a command into one
// engine run or into work quor does itself.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/api/api_config.hpp"
#include "cli/dispatch/engine_run.hpp"
#include "cli/root.hpp"

namespace quor_cli::dispatch {

Outcome dispatch(Cli cli, quor_base::io::StdFds fds = {});

Outcome run_rtl_command(const Context& ctx, rtl::RtlCommand command);
Outcome run_verification_command(const Context& ctx, verification::VerificationCommand command);
Outcome run_trace_command(const Context& ctx, trace::TraceCommand command);
Outcome run_labs_command(const Context& ctx, labs::LabsCommand command);
Outcome run_tcl_command(const Context& ctx, tcl::TclCommand command);
Outcome run_zodu_command(const Context& ctx, zodu::ZoduCommand command);
Outcome run_eda_command(const Context& ctx, eda::EdaCommand command);
Outcome run_reports_command(const Context& ctx, reports::ReportsCommand command);
Outcome run_rodero_command(const Context& ctx, rodero::RoderoCommand command);
Outcome run_qj_command(const Context& ctx, qj::QjCommand command);
Outcome run_isa_command(const Context& ctx, isa::IsaCommand command);
Outcome run_xls_command(const Context& ctx, xls::XlsCommand command);
Outcome run_compute_command(const Context& ctx, compute::ComputeCommand command);
Outcome run_sv_command(const Context& ctx, sv::SvCommand command);
Outcome run_ide_command(const Context& ctx, ide::IdeCommand command);
// Without a workspace service client: the origin check of the operations
// that need no other check, then a refusal; nothing is sent.
Outcome run_workspace_service_command(const Context& ctx, ide::IdeServiceCommand command);
bool workspace_service_origin_configured(const ide_service::ConnectionArgs& connection);
Outcome run_physical_command(const Context& ctx, quor_cli::physical::PhysicalCommand command);
// The rules of a slash-relative file path below a project, worded with the
// path's label.
std::expected<std::string, std::string> check_physical_relative_path(std::string_view path, std::string_view label);
// Project (control characters, absolute, real, canonical byte for byte),
// then the three paths, their distinctness and the project's UTF-8.
std::expected<void, std::string> check_terminal_anchor_arguments(
    const quor_cli::physical::PhysicalRoutedLayoutIrTerminalAnchorVerifyArgs& args);
Outcome run_workspace_command(const Context& ctx, ide::IdeWorkspaceCommand command);
// Evaluates the Tcl script on standard input through the installed runner.
Outcome run_tcl_evaluation(const Context& ctx);
// The compact engine job of one evaluation: its bytes are its identity.
std::string tcl_evaluation_job_bytes(std::string_view input_sha256);
Outcome run_local_artifact_command(const Context& ctx, std::string_view domain, std::string_view program,
                                   std::string_view workspace_option, LocalArtifactCommand command);

// The job service client's entry: it receives the command once every check
// that needs no service has passed, with the API configuration read from
// the environment (empty for the offline validate). An empty function is a
// client this build does not have.
struct JobServiceHandlers {
  std::function<Outcome(const Context&, const api::ApiConfig&, const job::JobCommand&)> run;
};
Outcome run_job_command(const Context& ctx, job::JobCommand command, const JobServiceHandlers& service);
Outcome run_analyze_command(const Context& ctx, job::AnalyzeCommand command, const JobServiceHandlers& service);

// The plan-only account commands.
struct AccountScaffold {
  std::string status = "scaffold";
  std::string command;
  std::string profile;
  std::string next;
  std::string write_json() const;  // indented, no trailing newline
  std::string text_line() const;   // without the newline
};
AccountScaffold login_scaffold(const LoginArgs& args);
AccountScaffold logout_scaffold(const ProfileArgs& args);
AccountScaffold whoami_scaffold(const ProfileArgs& args);
Outcome print_account_scaffold(const Context& ctx, const AccountScaffold& record);

// The RTL simulation request gate: the project as given and the request
// text, once the file has proved to be the exact envelope.
inline constexpr std::uint64_t kSimulationRequestMaxBytes = 272629760;
inline constexpr std::size_t kSimulationPathMaxBytes = 4096;
inline constexpr std::size_t kSimulationMaxComponents = 128;
inline constexpr std::size_t kSimulationComponentMaxBytes = 255;
struct AdmittedRequest {
  std::optional<std::string> project;
  std::string request;
};
std::expected<AdmittedRequest, std::string> admit_rtl_simulation_request(std::string_view request,
                                                                         const std::optional<std::string>& project,
                                                                         std::string_view operation_id);

// Schematic argument vector; limits tested in this order.
inline constexpr std::size_t kSchematicMaxFiles = 256;
inline constexpr std::size_t kSchematicMaxIncludeDirs = 128;
inline constexpr std::size_t kSchematicMaxDefines = 256;
std::expected<std::vector<std::string>, std::string> build_schematic_arguments(const rtl::RtlSchematicArgs& args);
std::vector<std::string> target_analysis_arguments(std::string_view word, const rtl::RtlTargetAnalysisArgs& args);

}  // namespace quor_cli::dispatch
