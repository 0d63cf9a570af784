#pragma once
// quor release install | uninstall.
#include "cli/record.hpp"

namespace quor_cli::release {

inline constexpr std::string_view kReleaseWarning =
    "Before running as root, independently verify the downloaded archive signature and the published DRELL Ed25519 "
    "public-key DER SHA-256. This command cannot establish trust in its own executable. It uses embedded helpers; no "
    "network or build is performed.";

struct InstallArgs {
  std::string dist, catalog, signature, public_key, prefix;  // paths
  static Command& declare_args(Command& c);
  static Result<InstallArgs> from_parsed_args(Matches& m);
};

struct UninstallArgs {
  std::string prefix;  // path
  std::string release_version, target;
  static Command& declare_args(Command& c);
  static Result<UninstallArgs> from_parsed_args(Matches& m);
};

struct ReleaseCommand {
  struct Install {
    InstallArgs args;
  };
  struct Uninstall {
    UninstallArgs args;
  };
  std::variant<Install, Uninstall> choice;
  static Command& declare_subcommands(Command& c);
  static Result<ReleaseCommand> from_parsed_args(Matches& m);
};

}  // namespace quor_cli::release
