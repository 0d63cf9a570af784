#include <gtest/gtest.h>

#include "cli/entry.hpp"
#include "cli/root.hpp"

namespace {

using namespace quor_cli;
using command_tree::ErrorKind;

Result<Cli> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "quor");
  return Cli::try_parse_from(words);
}

TEST(RootCommand, JsonIsGlobalAndFalseUnlessGiven) {
  for (const auto& line : std::vector<std::vector<std::string>>{
           {"--json", "compute", "rtl-verify", "--request", "r"},
           {"compute", "--json", "rtl-verify", "--request", "r"},
           {"compute", "rtl-verify", "--request", "r", "--json"}}) {
    auto cli = parse(line);
    ASSERT_TRUE(cli.has_value()) << cli.error().text();
    EXPECT_TRUE(cli->json);
  }
  auto plain = parse({"compute", "rtl-verify", "--request", "r"});
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->json);
}

TEST(RootCommand, AccountCommandsReadTheirProfiles) {
  auto logout = parse({"logout"});
  ASSERT_TRUE(logout.has_value());
  EXPECT_EQ(std::get<CliCommand::Logout>(logout->command.choice).args.profile, "default");
  auto login = parse({"login", "--profile", "lab", "--no-browser"});
  ASSERT_TRUE(login.has_value());
  EXPECT_EQ(std::get<LoginArgs>(login->command.choice).profile, "lab");
  EXPECT_TRUE(std::get<LoginArgs>(login->command.choice).no_browser);
  auto whoami = parse({"whoami"});
  ASSERT_TRUE(whoami.has_value());
  EXPECT_EQ(whoami->command.word(), "whoami");
}

TEST(RootCommand, CapabilitiesTakesNothing) {
  auto cli = parse({"capabilities"});
  ASSERT_TRUE(cli.has_value());
  EXPECT_TRUE(std::holds_alternative<CliCommand::Capabilities>(cli->command.choice));
  auto extra = parse({"capabilities", "extra"});
  ASSERT_FALSE(extra.has_value());
  EXPECT_EQ(extra.error().kind(), ErrorKind::UnexpectedArgument);
  auto upper = parse({"Rtl"});
  ASSERT_FALSE(upper.has_value());
  EXPECT_EQ(upper.error().kind(), ErrorKind::InvalidSubcommand);
}

TEST(ReleaseRecords, DefaultsAndRequiredOptions) {
  auto install = parse({"release", "install", "--dist", "D", "--catalog", "C", "--signature", "S", "--public-key", "K"});
  ASSERT_TRUE(install.has_value()) << install.error().text();
  const auto& i = std::get<release::ReleaseCommand::Install>(std::get<release::ReleaseCommand>(install->command.choice).choice).args;
  EXPECT_EQ(i.public_key, "K");
  EXPECT_EQ(i.prefix, "/usr/local");
  auto uninstall = parse({"release", "uninstall"});
  ASSERT_TRUE(uninstall.has_value());
  const auto& u = std::get<release::ReleaseCommand::Uninstall>(std::get<release::ReleaseCommand>(uninstall->command.choice).choice).args;
  EXPECT_EQ(u.prefix, "/usr/local");
  EXPECT_EQ(u.release_version, "0.1.9");
  EXPECT_EQ(u.target, "x86_64-unknown-linux-gnu");

  auto missing = parse({"release", "install", "--dist", "D", "--catalog", "C", "--signature", "S"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text(),
            "error: the following required arguments were not provided:\n  --public-key <PUBLIC_KEY>\n\n"
            "Usage: quor release install --dist <DIST> --catalog <CATALOG> --signature <SIGNATURE> --public-key "
            "<PUBLIC_KEY>\n\nFor more information, try '--help'.\n");
  auto underscore = parse({"release", "install", "--public_key", "K"});
  ASSERT_FALSE(underscore.has_value());
  EXPECT_EQ(underscore.error().kind(), ErrorKind::UnexpectedArgument);
  auto empty = parse({"release"});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().kind(), ErrorKind::HelpOnEmpty);
}

TEST(XlsRecords, SubcommandsAndTheirArguments) {
  auto cap = parse({"xls", "capabilities"});
  ASSERT_TRUE(cap.has_value());
  EXPECT_TRUE(std::holds_alternative<xls::XlsCommand::Capabilities>(std::get<xls::XlsCommand>(cap->command.choice).choice));
  EXPECT_FALSE(parse({"xls", "capabilities", "x"}).has_value());
  for (const char* ns : {"upstream", "artifact"}) {
    auto r = parse({"xls", ns});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::HelpOnEmpty) << ns;
  }

  auto bundle = parse({"xls", "upstream", "install", "--destination", "/d", "--toolchain-config", "/c",
                       "--evaluator-bundle", "/b"});
  ASSERT_FALSE(bundle.has_value());
  EXPECT_EQ(bundle.error().kind(), ErrorKind::MissingRequiredArgument);
  auto both = parse({"xls", "upstream", "install", "--destination", "/d", "--toolchain-config", "/c",
                     "--evaluator-bundle", "/b", "--evaluator-manifest-sha256", ""});
  ASSERT_TRUE(both.has_value()) << both.error().text();
  const auto& up = std::get<xls::XlsUpstreamCommand>(std::get<xls::XlsCommand>(both->command.choice).choice);
  const auto& inst = std::get<xls::XlsUpstreamCommand::Install>(up.choice);
  EXPECT_EQ(inst.evaluator_bundle, "/b");
  EXPECT_EQ(inst.evaluator_manifest_sha256, "");
  EXPECT_EQ(inst.archive, std::nullopt);

  auto run = parse({"xls", "upstream", "run", "--toolchain-config", "/c", "--work-root", "/w", "--request", "-"});
  ASSERT_TRUE(run.has_value());
  const auto& r = std::get<xls::XlsUpstreamCommand::Run>(
      std::get<xls::XlsUpstreamCommand>(std::get<xls::XlsCommand>(run->command.choice).choice).choice);
  EXPECT_EQ(r.toolchain.toolchain_config, "/c");
  EXPECT_EQ(r.request, "-");
  EXPECT_FALSE(parse({"xls", "upstream", "capabilities"}).has_value());
  EXPECT_FALSE(parse({"xls", "check", "--request", ""}).has_value());
  EXPECT_FALSE(parse({"xls", "artifact", "show"}).has_value());

  auto show = parse({"xls", "artifact", "show", "", "--project", ""});
  ASSERT_TRUE(show.has_value());
  const auto& s = std::get<xls::XlsArtifactCommand::Show>(
      std::get<xls::XlsArtifactCommand>(std::get<xls::XlsCommand>(show->command.choice).choice).choice);
  EXPECT_EQ(s.id, "");
  EXPECT_EQ(s.project, "");
  auto list = parse({"xls", "artifact", "list"});
  ASSERT_TRUE(list.has_value());

  const Command& xls_cmd = *cli_root().find_subcommand("xls");
  std::vector<std::string> words;
  for (const auto& c : xls_cmd.subcommands()) words.push_back(c.name());
  EXPECT_EQ(words, (std::vector<std::string>{"upstream", "capabilities", "check", "eval", "optimize", "codegen", "run",
                                             "artifact", "help"}));
  EXPECT_EQ(xls_cmd.find_subcommand("upstream")->find_subcommand("install")->find_arg("toolchain_config")->help_text(),
            "Absolute new host configuration file");
  EXPECT_EQ(xls_cmd.find_subcommand("upstream")->find_subcommand("run")->find_arg("toolchain_config")->help_text(),
            "Absolute host configuration for the audited Google XLS installation");
}

TEST(ComputeRecords, PackedSubcommands) {
  auto verify = parse({"compute", "rtl-verify", "--request", "-"});
  ASSERT_TRUE(verify.has_value());
  const auto& c = std::get<compute::ComputeCommand>(verify->command.choice);
  EXPECT_EQ(c.choice.index(), 4u);
  EXPECT_EQ(std::get<compute::ComputeCommand::RtlVerify>(c.choice).args.request, "-");
  EXPECT_EQ(std::get<compute::ComputeCommand::RtlVerify>(c.choice).args.project, std::nullopt);
  auto caps = parse({"compute", "rtl-capabilities"});
  ASSERT_TRUE(caps.has_value());
  EXPECT_EQ(std::get<compute::ComputeCommand>(caps->command.choice).choice.index(), 1u);
  EXPECT_FALSE(parse({"compute", "simulate"}).has_value());
  EXPECT_FALSE(parse({"compute", "capabilities", "--request", "x.json"}).has_value());
  EXPECT_FALSE(parse({"compute", "rtl-simulate"}).has_value());
}

TEST(EntryRouting, KeyWordsChooseTheRoad) {
  struct Case {
    std::vector<std::string> args;
    Road road;
  };
  const Case cases[] = {
      {{}, Road::Product},
      {{"--json"}, Road::Product},
      {{"--json", "--json"}, Road::Product},
      {{"--help"}, Road::Product},
      {{"--version"}, Road::Product},
      {{"help"}, Road::Product},
      {{"mcp", "serve"}, Road::Mcp},
      {{"mcp", "serve", "extra"}, Road::Product},
      {{"--json", "mcp", "serve"}, Road::Product},
      {{"mcp", "tools"}, Road::Product},
      {{"--json", "rtl", "check", "a.sv"}, Road::CommandTree},
      {{"rtl", "check", "a.sv", "--json"}, Road::CommandTree},
      {{"analyze", "run"}, Road::CommandTree},
      {{"analyze"}, Road::Product},
      {{"analyze", "status"}, Road::Product},
      {{"rodero", "measured-ppa"}, Road::CommandTree},
      {{"--json", "rodero", "run"}, Road::CommandTree},
      {{"rodero", "launch"}, Road::Product},
      {{"rodero"}, Road::Product},
      {{"--json", "rodero"}, Road::Product},
      {{"RTL", "check"}, Road::Product},
      {{"login"}, Road::Product},
      {{"logout"}, Road::Product},
      {{"whoami"}, Road::Product},
      {{"capabilities"}, Road::CommandTree},
      {{"release"}, Road::CommandTree},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(choose_road(c.args), c.road) << joined;
  }
}

}  // namespace

namespace {

TEST(EntryRouting, StatusesOutsideTheByteRangeBecomeOne) {
  EXPECT_EQ(quor_cli::exit_status(0), 0);
  EXPECT_EQ(quor_cli::exit_status(255), 255);
  EXPECT_EQ(quor_cli::exit_status(256), 1);
  EXPECT_EQ(quor_cli::exit_status(-1), 1);
}

TEST(EntryRouting, GenericJobErrorEnvelope) {
  EXPECT_EQ(quor_cli::print_engine_job_error(),
            R"({"schema":"tessavirn.cli.error.v1","error":{"code":"ENGINE_JOB_COMMAND_FAILED",)"
            R"("message":"The engine job command failed.","retryable":false}})");
}

}  // namespace
