#pragma once
// A small command tree that uses every feature of the library once.
#include "cli/command_tree/command_tree.hpp"
#include "cli/value_words.hpp"

namespace fixture {

using namespace quor_cli::command_tree;

inline const TypeTag kTopTag{"Top"};

inline std::expected<Value, std::string> check_top(std::string_view s) {
  if (s.empty() || s.front() == '9') return std::unexpected(std::string("top must start with a letter"));
  return Value{&kTopTag, std::string(s)};
}

inline Command build() {
  Command root("tool");
  root.about("Fixture tool").version("1.2.3").subcommand_required();
  root.arg(Arg::flag("json").global().help("Emit machine-readable output"));

  root.subcommand(std::move(
      Command("inspect")
          .arg(Arg::positional("trace", "TRACE", text()).required())
          .arg(Arg::option("project", "PROJECT", text()).help("Optional working directory"))
          .arg(Arg::option("format", "FORMAT", words<quor_cli::JsonTextFormat>()).default_value("json"))));

  root.subcommand(std::move(
      Command("synth")
          .about("Synthesise a design")
          .arg(Arg::option("top", "TOP", custom(kTopTag, check_top)).required())
          .arg(Arg::option("source", "SOURCE", path()).value_names("LOGICAL_PATH", "DISK_PATH").repeatable())
          .arg(Arg::option("include", "DIR", path()).no_long().short_name('I').repeatable())
          .arg(Arg::flag("pretty"))
          .arg(Arg::positional("files", "FILE", path()).list(0))));

  root.subcommand(std::move(
      Command("stage")
          .arg(Arg::positional("paths", "PATHS", text()).required().list(1, 3))
          .arg(Arg::option("limit", "LIMIT", unsigned_in(8, 1, 50)).default_value("20"))));

  root.subcommand(std::move(
      Command("result")
          .arg(Arg::positional("job_id", "JOB_ID", text()).required().hyphen_values())
          .arg(Arg::option("artifact_id", "ARTIFACT_ID", text()).hyphen_values())));

  Command compile("compile");
  compile.about("Compile, optionally followed by a step")
      .arg(Arg::option("runner", "RUNNER", words<quor_cli::ExecutionPlacement>()))
      .arg(Arg::positional("engine_args", "ENGINE_ARG", text()).list(0).last().hyphen_values().help(
          "Arguments passed to the engine after `--`"));
  compile.subcommand(std::move(Command("check").about("Check only").arg(
      Arg::positional("engine_args", "ENGINE_ARG", text()).list(0).last().hyphen_values())));
  root.subcommand(std::move(compile));

  root.subcommand(std::move(Command("install")
                                .arg(Arg::option("bundle", "BUNDLE", path()).requires_arg("digest"))
                                .arg(Arg::option("digest", "DIGEST", text()).requires_arg("bundle"))));

  root.subcommand(std::move(Command("run")
                                .about("Run one request")
                                .long_about("Run one request.\n\nThe request names its operation.")
                                .arg(Arg::option("request", "PATH_OR_DASH", path()).required().help(
                                    "Request path, or `-` to read stdin"))));

  Command group("service");
  group.about("Talk to a service").subcommand_required();
  group.arg(Arg::option("endpoint", "ENDPOINT", text()).global().help("Service origin"));
  group.arg(Arg::option("timeout_seconds", "TIMEOUT_SECONDS", unsigned_in(64, 1, 3600)).global().default_value("30"));
  group.subcommand(std::move(
      Command("list").arg(Arg::option("limit", "LIMIT", unsigned_in(8, 1, 50)).default_value("20"))));
  group.subcommand(std::move(Command("get").arg(Arg::positional("run_id", "RUN_ID", text()).required())));
  root.subcommand(std::move(group));

  root.subcommand(std::move(Command("backend")
                                .after_help("Read the manual first.")
                                .arg(Arg::option("backend", "BACKEND", words<quor_cli::NumericalBackend>()).required())));
  return root;
}

inline const Command& tree() {
  static const Command t = finalize(build());
  return t;
}

inline Result<Matches> run(std::vector<std::string> words) {
  words.insert(words.begin(), "tool");
  return parse(tree(), words);
}

}  // namespace fixture
