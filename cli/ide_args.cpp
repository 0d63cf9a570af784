#include "cli/ide_args.hpp"

namespace quor_cli::ide {

using command_tree::kU32;
using command_tree::kU64;
using command_tree::need_flag;
using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_unsigned;
using command_tree::path;
using command_tree::text;
using command_tree::unsigned_in;
using ide_workspace::Project;

namespace {

// Inclusive bounds.
constexpr std::uint64_t kWaitSecondsMin = 5, kWaitSecondsMax = 600;
constexpr std::uint64_t kCloudTimeoutMin = 1, kCloudTimeoutMax = 120;
constexpr std::uint64_t kFilesLimitMin = 1, kFilesLimitMax = 20000;

constexpr auto kCloudRows = std::to_array<ChoiceRow>({
    {"search", "Search authorized saved Cloud workspace text using the existing files/read routes"},
    {"terminal", "Attach stdin/stdout to the authorized Cloud workspace PTY. Status is written to stderr"},
    {"login", "Sign in through the registered CLI client's browser PKCE flow. Prints the authorization URL"},
    {"run", "Execute a typed project/member/source/workspace request with the saved CLI identity"},
    {"whoami", "Refresh and read the authenticated CLI identity from Account"},
    {"refresh", "Rotate the saved refresh credential and check its current identity"},
    {"logout", "Revoke the saved native session and remove its local refresh credential"},
    {"auth-config", "Read the public desktop auth configuration. Does not sign in or unlock Cloud projects"},
    {"contract", "Validate an offline DRELL Cloud request contract. Never sends or authorizes it"},
});

// The service group reading experiments is `rodero`, like the root word.
constexpr auto kServiceRows = std::to_array<ChoiceRow>({
    {"workspace", "Search or replace one CAS-bound file on an explicit legacy workspace service"},
    {"rodero", "Manage experiments on an explicitly selected DRELL workspace service"},
    {"synthesis", "Manage the workspace service's global-sharing synthesis submissions"},
    {"analysis", "Launch the workspace Flow Analysis handler, when enabled by its owner"},
});

constexpr auto kWorkspaceRows = std::to_array<ChoiceRow>({
    {"capabilities", ""},
    {"health", ""},
    {"search", "Search saved workspace text through the verified sibling files/read contract"},
    {"file-plan", "Review file creation, replacement, deletion, or directory creation"},
    {"file-apply", "Apply the complete reviewed file plan after rechecking its source digests"},
    {"hierarchy-plan", "Review a typed RTL extraction, move, merge, or constants-header change"},
    {"hierarchy-apply", "Apply the complete reviewed hierarchy plan with the shared durable journal"},
    {"files", ""},
    {"read", ""},
    {"write", "Replace an existing UTF-8 file only if its current digest matches"},
    {"edit", "Atomically apply a JSON array of path/expected_sha256/content replacements"},
    {"settings", ""},
    {"git", ""},
});

constexpr auto kIdeRows = std::to_array<ChoiceRow>({
    {"cloud", "Sign in and manage Cloud projects and workspaces using the registered CLI identity"},
    {"service", "Manage experiments and submissions on an explicitly configured DRELL workspace service"},
    {"workspace", "Manage project files, settings, and source control without opening the UI"},
    {"init", "Create a local IDE project scaffold below one canonical parent directory"},
    {"open", ""},
});

}  // namespace

// ---- ide cloud ----

Command& IdeCloudLoginArgs::declare_args(Command& c) {
  return c.arg(Arg::option("endpoint", "ENDPOINT", text()).default_value(kProductApiOrigin))
      .arg(Arg::option("session_dir", "SESSION_DIR", path()))
      .arg(Arg::option("org", "ORG", text()))
      .arg(Arg::option("wait_seconds", "WAIT_SECONDS", unsigned_in(64, kWaitSecondsMin, kWaitSecondsMax))
               .default_value("300"));
}

Result<IdeCloudLoginArgs> IdeCloudLoginArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(endpoint, need_text(m, "endpoint"));
  auto session_dir = m.take_path("session_dir");
  auto org = m.take_text("org");
  QUOR_CLI_TRY(wait, need_unsigned(m, "wait_seconds", kU64));
  return IdeCloudLoginArgs{std::move(*endpoint), std::move(session_dir), std::move(org), *wait};
}

Command& IdeCloudRunArgs::declare_args(Command& c) {
  return cloud::SessionArgs::declare_args(c)
      .arg(Arg::option("request", "REQUEST", path()).required())
      .arg(Arg::flag("allow_source_upload").help("Permit the request's workspace file content to leave this machine"));
}

Result<IdeCloudRunArgs> IdeCloudRunArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(session, cloud::SessionArgs::from_parsed_args(m));
  QUOR_CLI_TRY(request, need_path(m, "request"));
  QUOR_CLI_TRY(allow, need_flag(m, "allow_source_upload"));
  return IdeCloudRunArgs{std::move(*session), std::move(*request), *allow};
}

Command& IdeCloudAuthConfigArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("endpoint", "ENDPOINT", text())
               .default_value(kProductApiOrigin)
               .help("Account API origin; HTTPS or literal-loopback HTTP for a local fixture"))
      .arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, kCloudTimeoutMin, kCloudTimeoutMax))
               .default_value("30"));
}

Result<IdeCloudAuthConfigArgs> IdeCloudAuthConfigArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(endpoint, need_text(m, "endpoint"));
  QUOR_CLI_TRY(timeout, need_unsigned(m, "timeout_seconds", kU64));
  return IdeCloudAuthConfigArgs{std::move(*endpoint), *timeout};
}

Command& IdeCloudContractArgs::declare_args(Command& c) {
  return c.arg(Arg::option("request", "FILE_OR_DASH", path())
                   .required()
                   .help("Request document JSON, at most 1,402,200 bytes; '-' reads stdin"));
}

Result<IdeCloudContractArgs> IdeCloudContractArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(request, need_path(m, "request"));
  return IdeCloudContractArgs{std::move(*request)};
}

Command& IdeCloudCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kCloudRows); }

Result<IdeCloudCommand> IdeCloudCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeCloudCommand::choice)>(m, kCloudRows));
  return IdeCloudCommand{std::move(*choice)};
}

// ---- ide service ----

Command& IdeServiceCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kServiceRows);
}

Result<IdeServiceCommand> IdeServiceCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeServiceCommand::choice)>(m, kServiceRows));
  return IdeServiceCommand{std::move(*choice)};
}

// ---- ide workspace ----

Command& WorkspaceSearchArgs::declare_args(Command& c) {
  Project::declare_args(c);
  cloud::SearchArgs::declare_args(c);
  return c.arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, kCloudTimeoutMin, kCloudTimeoutMax))
                   .default_value("30"));
}

Result<WorkspaceSearchArgs> WorkspaceSearchArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, Project::from_parsed_args(m));
  QUOR_CLI_TRY(search, cloud::SearchArgs::from_parsed_args(m));
  QUOR_CLI_TRY(timeout, need_unsigned(m, "timeout_seconds", kU64));
  return WorkspaceSearchArgs{std::move(*project), std::move(*search), *timeout};
}

Command& WorkspaceFilesArgs::declare_args(Command& c) {
  return Project::declare_args(c).arg(
      Arg::option("limit", "LIMIT", unsigned_in(32, kFilesLimitMin, kFilesLimitMax)).default_value("500"));
}

Result<WorkspaceFilesArgs> WorkspaceFilesArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, Project::from_parsed_args(m));
  QUOR_CLI_TRY(limit, need_unsigned(m, "limit", kU32));
  return WorkspaceFilesArgs{std::move(*project), static_cast<std::uint32_t>(*limit)};
}

Command& WorkspaceReadArgs::declare_args(Command& c) {
  return Project::declare_args(c).arg(Arg::positional("path", "PATH", text()).required());
}

Result<WorkspaceReadArgs> WorkspaceReadArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, Project::from_parsed_args(m));
  QUOR_CLI_TRY(file, need_text(m, "path"));
  return WorkspaceReadArgs{std::move(*project), std::move(*file)};
}

Command& WorkspaceWriteArgs::declare_args(Command& c) {
  return Project::declare_args(c)
      .arg(Arg::positional("path", "PATH", text()).required())
      .arg(Arg::option("expected_sha256", "EXPECTED_SHA256", text()).required())
      .arg(Arg::option("content", "CONTENT", command_tree::path())
               .required()
               .help("UTF-8 content file, or - for stdin"));
}

Result<WorkspaceWriteArgs> WorkspaceWriteArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, Project::from_parsed_args(m));
  QUOR_CLI_TRY(file, need_text(m, "path"));
  QUOR_CLI_TRY(expected, need_text(m, "expected_sha256"));
  QUOR_CLI_TRY(content, need_path(m, "content"));
  return WorkspaceWriteArgs{std::move(*project), std::move(*file), std::move(*expected), std::move(*content)};
}

Command& WorkspaceEditArgs::declare_args(Command& c) {
  return Project::declare_args(c).arg(Arg::option("request", "REQUEST", path()).required());
}

Result<WorkspaceEditArgs> WorkspaceEditArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, Project::from_parsed_args(m));
  QUOR_CLI_TRY(request, need_path(m, "request"));
  return WorkspaceEditArgs{std::move(*project), std::move(*request)};
}

Command& IdeWorkspaceCommand::declare_subcommands(Command& c) {
  return declare_choice<decltype(choice)>(c, kWorkspaceRows);
}

Result<IdeWorkspaceCommand> IdeWorkspaceCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeWorkspaceCommand::choice)>(m, kWorkspaceRows));
  return IdeWorkspaceCommand{std::move(*choice)};
}

// ---- ide ----

Command& IdeInitArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("parent", "ABSOLUTE_DIR", path())
               .required()
               .help("Canonical absolute, caller-owned directory with safe write permissions and ancestry"))
      .arg(Arg::option("name", "NAME", text())
               .required()
               .help("Project display name; the created directory uses its normalized slug"));
}

Result<IdeInitArgs> IdeInitArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(parent, need_path(m, "parent"));
  QUOR_CLI_TRY(name, need_text(m, "name"));
  return IdeInitArgs{std::move(*parent), std::move(*name)};
}

Command& IdeOpenArgs::declare_args(Command& c) {
  return c.arg(Arg::option("project", "ABSOLUTE_DIR", path())
                   .required()
                   .help("Canonical absolute project directory opened by the installed IDE"));
}

Result<IdeOpenArgs> IdeOpenArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, need_path(m, "project"));
  return IdeOpenArgs{std::move(*project)};
}

Command& IdeCommand::declare_subcommands(Command& c) { return declare_choice<decltype(choice)>(c, kIdeRows); }

Result<IdeCommand> IdeCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(choice, read_choice<decltype(IdeCommand::choice)>(m, kIdeRows));
  return IdeCommand{std::move(*choice)};
}

}  // namespace quor_cli::ide
