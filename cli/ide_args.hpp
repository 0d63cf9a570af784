#pragma once
// The ide namespace: the cloud account and workspaces, an explicitly
// selected workspace service, local project operations without the UI, and
// the creation and opening of a local IDE project.
#include <cstdint>

#include "cli/api/api_config.hpp"
#include "cli/choice.hpp"
#include "cli/cloud_args.hpp"
#include "cli/ide_service_args.hpp"
#include "cli/ide_workspace_args.hpp"

namespace quor_cli::ide {

// The product's cloud API origin (one build setting for every command).
inline constexpr std::string_view kProductApiOrigin = api::kDefaultApiOrigin;

// ---- ide cloud ----

struct IdeCloudLoginArgs {
  std::string endpoint{kProductApiOrigin};
  std::optional<std::string> session_dir;  // path
  std::optional<std::string> org;
  std::uint64_t wait_seconds = 300;
  static Command& declare_args(Command& c);
  static Result<IdeCloudLoginArgs> from_parsed_args(Matches& m);
};

struct IdeCloudRunArgs {
  cloud::SessionArgs session;
  std::string request;  // path
  bool allow_source_upload = false;
  static Command& declare_args(Command& c);
  static Result<IdeCloudRunArgs> from_parsed_args(Matches& m);
};

struct IdeCloudAuthConfigArgs {
  std::string endpoint{kProductApiOrigin};
  std::uint64_t timeout_seconds = 30;
  static Command& declare_args(Command& c);
  static Result<IdeCloudAuthConfigArgs> from_parsed_args(Matches& m);
};

struct IdeCloudContractArgs {
  std::string request;  // path; "-" is standard input
  static Command& declare_args(Command& c);
  static Result<IdeCloudContractArgs> from_parsed_args(Matches& m);
};

struct IdeCloudCommand {
  struct Search {
    cloud::CloudSearchArgs args;
  };
  struct Terminal {
    cloud::TerminalArgs args;
  };
  struct Login {
    IdeCloudLoginArgs args;
  };
  struct Run {
    IdeCloudRunArgs args;
  };
  using Whoami = Carrying<struct WhoamiTag, cloud::SessionArgs>;
  using Refresh = Carrying<struct RefreshTag, cloud::SessionArgs>;
  using Logout = Carrying<struct LogoutTag, cloud::SessionArgs>;
  struct AuthConfig {
    IdeCloudAuthConfigArgs args;
  };
  struct Contract {
    IdeCloudContractArgs args;
  };
  std::variant<Search, Terminal, Login, Run, Whoami, Refresh, Logout, AuthConfig, Contract> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeCloudCommand> from_parsed_args(Matches& m);
};

// ---- ide service ----

// One service group: the connection options, global on the group so they
// may also follow the nested word, and the group's own subcommand set.
template <class Nested>
struct ServiceGroup {
  ide_service::ConnectionArgs connection;
  Nested command;
  static Command& declare_args(Command& c) {
    ide_service::ConnectionArgs::declare_args(c);
    c.subcommand_required();
    return Nested::declare_subcommands(c);
  }
  static Result<ServiceGroup> read(Matches& m) {
    QUOR_CLI_TRY(connection, ide_service::ConnectionArgs::from_parsed_args(m));
    QUOR_CLI_TRY(command, Nested::from_parsed_args(m));
    return ServiceGroup{std::move(*connection), std::move(*command)};
  }
};

struct IdeServiceCommand {
  using Workspace = ServiceGroup<ide_service::IdeServiceSearchCommand>;
  using Rodero = ServiceGroup<ide_service::IdeServiceRunCommand>;
  using Synthesis = ServiceGroup<ide_service::IdeServiceSynthesisCommand>;
  using Analysis = ServiceGroup<ide_service::IdeServiceEstimateCommand>;
  std::variant<Workspace, Rodero, Synthesis, Analysis> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeServiceCommand> from_parsed_args(Matches& m);
};

// ---- ide workspace ----

struct WorkspaceSearchArgs {
  ide_workspace::Project project;
  cloud::SearchArgs search;
  std::uint64_t timeout_seconds = 30;
  static Command& declare_args(Command& c);
  static Result<WorkspaceSearchArgs> from_parsed_args(Matches& m);
};

struct WorkspaceFilesArgs {
  ide_workspace::Project project;
  std::uint32_t limit = 500;
  static Command& declare_args(Command& c);
  static Result<WorkspaceFilesArgs> from_parsed_args(Matches& m);
};

struct WorkspaceReadArgs {
  ide_workspace::Project project;
  std::string path;  // text, passed on unchanged
  static Command& declare_args(Command& c);
  static Result<WorkspaceReadArgs> from_parsed_args(Matches& m);
};

struct WorkspaceWriteArgs {
  ide_workspace::Project project;
  std::string path;             // text
  std::string expected_sha256;  // text; checked by the handler
  std::string content;          // path; "-" is standard input
  static Command& declare_args(Command& c);
  static Result<WorkspaceWriteArgs> from_parsed_args(Matches& m);
};

struct WorkspaceEditArgs {
  ide_workspace::Project project;
  std::string request;  // path
  static Command& declare_args(Command& c);
  static Result<WorkspaceEditArgs> from_parsed_args(Matches& m);
};

struct IdeWorkspaceCommand {
  struct Capabilities {};
  struct Health {
    ide_workspace::Project args;
  };
  struct Search {
    WorkspaceSearchArgs args;
  };
  using FilePlan = Carrying<struct FilePlanTag, ide_workspace::ProjectDocument>;
  using FileApply = Carrying<struct FileApplyTag, ide_workspace::ProjectDocument>;
  using HierarchyPlan = Carrying<struct HierarchyPlanTag, ide_workspace::ProjectDocument>;
  using HierarchyApply = Carrying<struct HierarchyApplyTag, ide_workspace::ProjectDocument>;
  struct Files {
    WorkspaceFilesArgs args;
  };
  struct Read {
    WorkspaceReadArgs args;
  };
  struct Write {
    WorkspaceWriteArgs args;
  };
  struct Edit {
    WorkspaceEditArgs args;
  };
  struct Settings {
    ide_workspace::IdeSettingsCommand args;
  };
  struct Git {
    ide_workspace::IdeGitCommand args;
  };
  std::variant<Capabilities, Health, Search, FilePlan, FileApply, HierarchyPlan, HierarchyApply, Files, Read, Write,
               Edit, Settings, Git>
      choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeWorkspaceCommand> from_parsed_args(Matches& m);
};

// ---- ide ----

struct IdeInitArgs {
  std::string parent;  // path
  std::string name;
  static Command& declare_args(Command& c);
  static Result<IdeInitArgs> from_parsed_args(Matches& m);
};

struct IdeOpenArgs {
  std::string project;  // path
  static Command& declare_args(Command& c);
  static Result<IdeOpenArgs> from_parsed_args(Matches& m);
};

struct IdeCommand {
  struct Cloud {
    IdeCloudCommand args;
  };
  struct Service {
    IdeServiceCommand args;
  };
  struct Workspace {
    IdeWorkspaceCommand args;
  };
  struct Init {
    IdeInitArgs args;
  };
  struct Open {
    IdeOpenArgs args;
  };
  std::variant<Cloud, Service, Workspace, Init, Open> choice;
  static Command& declare_subcommands(Command& c);
  static Result<IdeCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::ide
