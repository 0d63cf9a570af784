#include "cli/trace_args.hpp"

#include "cli/value_parsers.hpp"

namespace quor_cli {

using command_tree::need_path;
using command_tree::need_text;
using command_tree::need_word;
using command_tree::path;
using command_tree::group;
using command_tree::leaf;
using command_tree::text;
using command_tree::words;

namespace {

}  // namespace

namespace verification {

Command& GoldenDiffEmitProfileArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("trace", "TRACE", path()).required())
      .arg(Arg::option("tolerance_pct", "TOLERANCE_PCT", tolerance_parser()).default_value("10"));
}

Result<GoldenDiffEmitProfileArgs> GoldenDiffEmitProfileArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(trace, need_path(m, "trace"));
  auto tolerance = m.take_f64("tolerance_pct");
  if (!tolerance) return std::unexpected(CliError::missing_required("tolerance_pct"));
  return GoldenDiffEmitProfileArgs{std::move(*local), std::move(*trace), *tolerance};
}

Command& GoldenDiffCheckArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("reference", "REFERENCE", path()).required())
      .arg(Arg::positional("trace", "TRACE", path()).required())
      .arg(Arg::option("format", "FORMAT", words<GoldenDiffReportFormat>()).default_value("text"));
}

Result<GoldenDiffCheckArgs> GoldenDiffCheckArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(reference, need_path(m, "reference"));
  QUOR_CLI_TRY(trace, need_path(m, "trace"));
  QUOR_CLI_TRY(format, need_word<GoldenDiffReportFormat>(m, "format"));
  return GoldenDiffCheckArgs{std::move(*local), std::move(*reference), std::move(*trace), *format};
}

Command& GoldenDiffCommand::declare_subcommands(Command& c) {
  Command emit = leaf("emit-profile");
  c.subcommand(std::move(GoldenDiffEmitProfileArgs::declare_args(emit)));
  Command check = leaf("check");
  c.subcommand(std::move(GoldenDiffCheckArgs::declare_args(check)));
  return c;
}

Result<GoldenDiffCommand> GoldenDiffCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "emit-profile") {
    QUOR_CLI_TRY(a, GoldenDiffEmitProfileArgs::from_parsed_args(*sc->matches));
    return GoldenDiffCommand{EmitProfile{std::move(*a)}};
  }
  if (sc->name == "check") {
    QUOR_CLI_TRY(a, GoldenDiffCheckArgs::from_parsed_args(*sc->matches));
    return GoldenDiffCommand{Check{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& VerificationCommand::declare_subcommands(Command& c) {
  Command golden = group("golden-diff");
  c.subcommand(std::move(GoldenDiffCommand::declare_subcommands(golden)));
  return c;
}

Result<VerificationCommand> VerificationCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "golden-diff") {
    QUOR_CLI_TRY(g, GoldenDiffCommand::from_parsed_args(*sc->matches));
    return VerificationCommand{std::move(*g)};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace verification

namespace trace {

Command& TraceInspectArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("trace", "TRACE", path()).required())
      .arg(Arg::option("format", "FORMAT", words<JsonTextFormat>()).default_value("json"));
}

Result<TraceInspectArgs> TraceInspectArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(trace, need_path(m, "trace"));
  QUOR_CLI_TRY(format, need_word<JsonTextFormat>(m, "format"));
  return TraceInspectArgs{std::move(*local), std::move(*trace), *format};
}

Command& TraceTimelineArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("trace", "TRACE", path()).required())
      .arg(Arg::positional("output", "OUTPUT", path()).required());
}

Result<TraceTimelineArgs> TraceTimelineArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(trace, need_path(m, "trace"));
  QUOR_CLI_TRY(output, need_path(m, "output"));
  return TraceTimelineArgs{std::move(*local), std::move(*trace), std::move(*output)};
}

Command& TraceExportArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("format", "FORMAT", words<TraceExportFormat>()).required())
      .arg(Arg::positional("trace", "TRACE", path()).required())
      .arg(Arg::positional("output", "OUTPUT", path()).required());
}

Result<TraceExportArgs> TraceExportArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(format, need_word<TraceExportFormat>(m, "format"));
  QUOR_CLI_TRY(trace, need_path(m, "trace"));
  QUOR_CLI_TRY(output, need_path(m, "output"));
  return TraceExportArgs{std::move(*local), *format, std::move(*trace), std::move(*output)};
}

Command& TraceReviewMaterializeArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c)
      .arg(Arg::positional("trace_artifact_id", "TRACE_ARTIFACT_ID", text()).required().hyphen_values())
      .arg(Arg::option("reference_artifact_ids", "REFERENCE_ARTIFACT_IDS", text())
               .long_name("reference")
               .repeatable()
               .hyphen_values());
}

Result<TraceReviewMaterializeArgs> TraceReviewMaterializeArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(id, need_text(m, "trace_artifact_id"));
  return TraceReviewMaterializeArgs{std::move(*local), std::move(*id), m.take_all_text("reference_artifact_ids")};
}

Command& TraceReviewPackageArgs::declare_args(Command& c) {
  return LocalProjectArgs::declare_args(c).arg(
      Arg::positional("package_id", "PACKAGE_ID", text()).required().hyphen_values());
}

Result<TraceReviewPackageArgs> TraceReviewPackageArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(local, LocalProjectArgs::from_parsed_args(m));
  QUOR_CLI_TRY(id, need_text(m, "package_id"));
  return TraceReviewPackageArgs{std::move(*local), std::move(*id)};
}

Command& TraceReviewCommand::declare_subcommands(Command& c) {
  Command materialize = leaf("materialize", "Materialize one v1 review package from owner-store artifact identities");
  c.subcommand(std::move(TraceReviewMaterializeArgs::declare_args(materialize)));
  Command list = leaf("list", "List at most the five most recent owner-store review packages");
  c.subcommand(std::move(LocalProjectArgs::declare_args(list)));
  Command show = leaf("show", "Show one pathless review package summary");
  c.subcommand(std::move(TraceReviewPackageArgs::declare_args(show)));
  Command readback = leaf("readback", "Read back one verified review package");
  c.subcommand(std::move(TraceReviewPackageArgs::declare_args(readback)));
  return c;
}

Result<TraceReviewCommand> TraceReviewCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "materialize") {
    QUOR_CLI_TRY(a, TraceReviewMaterializeArgs::from_parsed_args(s));
    return TraceReviewCommand{Materialize{std::move(*a)}};
  }
  if (sc->name == "list") {
    QUOR_CLI_TRY(a, LocalProjectArgs::from_parsed_args(s));
    return TraceReviewCommand{List{std::move(*a)}};
  }
  auto package = [&](auto tag) -> Result<TraceReviewCommand> {
    QUOR_CLI_TRY(a, TraceReviewPackageArgs::from_parsed_args(s));
    return TraceReviewCommand{decltype(tag){std::move(*a)}};
  };
  if (sc->name == "show") return package(Show{});
  if (sc->name == "readback") return package(Readback{});
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

Command& TraceCommand::declare_subcommands(Command& c) {
  Command inspect = leaf("inspect");
  c.subcommand(std::move(TraceInspectArgs::declare_args(inspect)));
  Command timeline = leaf("timeline");
  c.subcommand(std::move(TraceTimelineArgs::declare_args(timeline)));
  Command export_ = leaf("export");
  c.subcommand(std::move(TraceExportArgs::declare_args(export_)));
  Command review = group("review");
  c.subcommand(std::move(TraceReviewCommand::declare_subcommands(review)));
  return c;
}

Result<TraceCommand> TraceCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  Matches& s = *sc->matches;
  if (sc->name == "inspect") {
    QUOR_CLI_TRY(a, TraceInspectArgs::from_parsed_args(s));
    return TraceCommand{Inspect{std::move(*a)}};
  }
  if (sc->name == "timeline") {
    QUOR_CLI_TRY(a, TraceTimelineArgs::from_parsed_args(s));
    return TraceCommand{Timeline{std::move(*a)}};
  }
  if (sc->name == "export") {
    QUOR_CLI_TRY(a, TraceExportArgs::from_parsed_args(s));
    return TraceCommand{Export{std::move(*a)}};
  }
  if (sc->name == "review") {
    QUOR_CLI_TRY(r, TraceReviewCommand::from_parsed_args(s));
    return TraceCommand{std::move(*r)};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace trace

namespace labs {

Command& LabsValidateArgs::declare_args(Command& c) {
  return c
      .arg(Arg::option("project", "ABSOLUTE_WORKSPACE", text())
               .required()
               .help("Absolute, existing workspace containing the descriptor"))
      .arg(Arg::positional("descriptor", "DESCRIPTOR", path())
               .required()
               .help("Workspace-relative `.json` descriptor path"));
}

Result<LabsValidateArgs> LabsValidateArgs::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(project, need_text(m, "project"));
  QUOR_CLI_TRY(descriptor, need_path(m, "descriptor"));
  return LabsValidateArgs{std::move(*project), std::move(*descriptor)};
}

Command& LabsCommand::declare_subcommands(Command& c) {
  c.subcommand(leaf("inspect", "Inspect the fixed compile-time workflow descriptor catalog"));
  Command validate = leaf("validate", "Validate one checked JSON boundary-health descriptor without executing it");
  c.subcommand(std::move(LabsValidateArgs::declare_args(validate)));
  c.subcommand(leaf("status", "Emit the deterministic, descriptor-only Labs status"));
  return c;
}

Result<LabsCommand> LabsCommand::from_parsed_args(Matches& m) {
  QUOR_CLI_TRY(sc, command_tree::need_subcommand(m));
  if (sc->name == "inspect") return LabsCommand{Inspect{}};
  if (sc->name == "status") return LabsCommand{Status{}};
  if (sc->name == "validate") {
    QUOR_CLI_TRY(a, LabsValidateArgs::from_parsed_args(*sc->matches));
    return LabsCommand{Validate{std::move(*a)}};
  }
  return std::unexpected(CliError::invalid_subcommand(sc->name));
}

}  // namespace labs

}  // namespace quor_cli
