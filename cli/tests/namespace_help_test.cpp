// Help screens of the namespaces, byte for byte.
#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/tests/tree_cases.hpp"

namespace {

using namespace quor_cli;

std::string golden(const std::string& name) {
  std::ifstream in(QUOR_TEST_DATA_DIR + "/quor_help/" + name + ".txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NamespaceHelp, ScreensMatchTheirGoldenFiles) {
  struct Case {
    std::vector<std::string_view> path;
    bool long_help;
    const char* golden;
  };
  const Case cases[] = {
      {{"qj"}, true, "qj"},
      {{"physical"}, true, "physical"},
      {{"physical", "routed-layout-ir-terminal-anchor-verify"}, false, "physical_terminal_anchor"},
      {{"eda"}, false, "eda"},
      {{"eda", "sdc-bind"}, false, "eda_sdc_bind"},
      {{"reports"}, false, "reports"},
      {{"zodu"}, false, "zodu"},
      {{"isa"}, false, "isa"},
      {{"ide"}, false, "ide"},
      {{"ide", "cloud"}, false, "ide_cloud"},
      {{"ide", "workspace"}, false, "ide_workspace"},
      {{"ide", "service"}, false, "ide_service"},
      {{"job"}, true, "job"},
      {{"rodero", "analyze"}, false, "rodero_analyze"},
      {{"rodero", "run"}, true, "rodero_run"},
      {{"rodero", "measured-ppa"}, false, "rodero_measured_ppa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const Command* at = &cli_root();
    for (auto word : c.path) {
      at = at->find_subcommand(word);
      ASSERT_NE(at, nullptr) << word;
    }
    const std::string expected = golden(c.golden);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(command_tree::render_help(*at, c.long_help), expected);
  }
}

}  // namespace
