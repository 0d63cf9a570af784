#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/api/registry.hpp"

namespace {

using quor_cli::api::ToolClass;
using quor_cli::api::ToolManifest;
using quor_cli::api::ToolManifestErrorKind;
using quor_cli::api::ToolRegistry;

// One tool in object form; the pieces are JSON texts.
std::string tool_json(std::string name, std::string cli = R"(["a"])", std::string api = "",
                      std::string cls = R"("action")", std::string profiles = R"(["local_extended"])") {
  if (api.empty()) api = R"({"method":"GET","path":"/x","orgScoped":true,"executes":true})";
  return R"({"name":)" + name + R"(,"cli":)" + cli + R"(,"description":"d","class":)" + cls +
         R"(,"inputSchema":{"type":"object"},"api":)" + api + R"(,"guiSurface":"g","profiles":)" + profiles + "}";
}

std::string manifest(std::initializer_list<std::string> tools, std::string version = "1") {
  std::string out = R"({"schemaVersion":)" + version + R"(,"tools":[)";
  bool first = true;
  for (const auto& t : tools) {
    if (!first) out += ",";
    out += t;
    first = false;
  }
  return out + "]}";
}

std::string api(std::string method, std::string path, bool org = true) {
  return R"({"method":")" + method + R"(","path":)" + path + R"(,"orgScoped":)" + (org ? "true" : "false") +
         R"(,"executes":true})";
}

TEST(ApiRegistry, TheEmbeddedManifestLoadsAsShipped) {
  std::ifstream in(quor_testing::source_path("contracts/customer-tools.v1.json"), std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(quor_cli::api::embedded_tool_manifest(), file.str());

  auto reg = quor_cli::api::tool_manifest();
  ASSERT_TRUE(reg.has_value()) << reg.error().display();
  EXPECT_EQ(*quor_cli::api::tool_manifest(), *reg);  // loaded once
  const auto& tools = (*reg)->tools();
  ASSERT_EQ(tools.size(), 25u);
  EXPECT_EQ(tools.front().name, "tessavirn.workspaces.list");
  EXPECT_EQ(tools.back().name, "tessavirn.mcp.allowlist");
  int uploads = 0;
  for (const auto& t : tools) {
    EXPECT_EQ(t.tool_class, ToolClass::Action);
    uploads += t.api.source_upload ? 1 : 0;
  }
  EXPECT_EQ(uploads, 3);
  EXPECT_TRUE((*reg)->require_action_classes().has_value());

  const auto* projects = (*reg)->find_by_name("tessavirn.projects.list");
  ASSERT_NE(projects, nullptr);
  EXPECT_EQ(projects->api.query, (std::map<std::string, std::string>{
                                     {"cursor", "cursor"}, {"limit", "limit"}, {"workspaceId", "workspace_id"}}));
  const auto* rodero = (*reg)->find_by_name("tessavirn.rodero.launch");
  ASSERT_NE(rodero, nullptr);
  EXPECT_EQ(quor_json::to_compact_value(rodero->input_schema["required"]), R"(["target","rtl","testbench"])");
  EXPECT_FALSE(rodero->api.executes);
  EXPECT_EQ((*reg)->find_by_name("tessavirn.credits.get")->input_schema.find("required"), nullptr);
  EXPECT_EQ((*reg)->find_by_name("TESSAVIRN.CREDITS.GET"), nullptr);
}

TEST(ApiRegistry, LongestWordPathWins) {
  auto reg = quor_cli::api::tool_manifest();
  ASSERT_TRUE(reg.has_value());
  struct Case {
    std::vector<std::string> words;
    const char* tool;  // nullptr: none
  };
  const Case cases[] = {
      {{"chat", "models", "x"}, "tessavirn.chat.models"},
      {{"chat", "hello"}, "tessavirn.chat.send"},
      {{"chat"}, "tessavirn.chat.send"},
      {{"workspace"}, nullptr},
      {{}, nullptr},
      {{"workspace", "ls"}, "tessavirn.workspaces.list"},
  };
  for (const auto& c : cases) {
    const auto* t = (*reg)->find_longest_cli_prefix(c.words);
    if (c.tool == nullptr) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->name, c.tool);
    }
  }
  EXPECT_EQ((*reg)->find_by_cli_words(std::vector<std::string>{"chat", "models", "x"}), nullptr);
  EXPECT_NE((*reg)->find_by_cli_words(std::vector<std::string>{"chat", "models"}), nullptr);
}

TEST(ApiRegistry, LoadErrors) {
  struct Case {
    const char* name;
    std::string doc;
    ToolManifestErrorKind kind;
    std::string display;  // empty: only the prefix is checked
  };
  const Case cases[] = {
      {"schema version 2", manifest({}, "2"), ToolManifestErrorKind::UnsupportedSchemaVersion,
       "unsupported tool manifest schemaVersion: 2"},
      {"negative schema version", manifest({}, "-1"), ToolManifestErrorKind::Parse, ""},
      {"schema version beyond 32 bits", manifest({}, "4294967296"), ToolManifestErrorKind::Parse, ""},
      {"blank name", manifest({tool_json(R"(" \t")")}), ToolManifestErrorKind::InvalidEntry,
       "invalid tool manifest entry:  \t"},
      {"no cli words", manifest({tool_json(R"("t")", "[]")}), ToolManifestErrorKind::InvalidEntry,
       "invalid tool manifest entry: t"},
      {"duplicate name before duplicate path", manifest({tool_json(R"("t")"), tool_json(R"("t")")}),
       ToolManifestErrorKind::DuplicateToolName, "duplicate tool name: t"},
      {"duplicate word path",
       manifest({tool_json(R"("t1")", R"(["workspace","ls"])"), tool_json(R"("t2")", R"(["workspace","ls"])")}),
       ToolManifestErrorKind::DuplicateCliPath, "duplicate CLI path: workspace ls"},
      {"no local_extended profile", manifest({tool_json(R"("t")", R"(["a"])", "", R"("action")", R"(["remote_core"])")}),
       ToolManifestErrorKind::MissingLocalExtendedProfile, "tool is missing local_extended profile: t"},
      {"lower-case method", manifest({tool_json(R"("t")", R"(["a"])", api("get", R"("/x")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"PUT", manifest({tool_json(R"("t")", R"(["a"])", api("PUT", R"("/x")"))}), ToolManifestErrorKind::InvalidEntry,
       "invalid tool manifest entry: t"},
      {"no leading slash", manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("x")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"two slashes", manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("//x")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"scheme inside", manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("/a://b")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"backslash", manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("/a\\b")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"tab", manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("/a\tb")"))}), ToolManifestErrorKind::InvalidEntry,
       "invalid tool manifest entry: t"},
      {"org prefix in an org-scoped path",
       manifest({tool_json(R"("t")", R"(["a"])", api("GET", R"("/v1/orgs/:orgId/x")"))}),
       ToolManifestErrorKind::InvalidEntry, "invalid tool manifest entry: t"},
      {"a member given twice",
       R"({"schemaVersion":1,"schemaVersion":1,"tools":[]})", ToolManifestErrorKind::Parse,
       "invalid tool manifest: duplicate field `schemaVersion` at line 1 column 34"},
      {"missing executes",
       manifest({tool_json(R"("t")", R"(["a"])", R"({"method":"GET","path":"/x","orgScoped":true})")}),
       ToolManifestErrorKind::Parse, ""},
      {"missing orgScoped",
       manifest({tool_json(R"("t")", R"(["a"])", R"({"method":"GET","path":"/x","executes":true})")}),
       ToolManifestErrorKind::Parse, ""},
      {"unknown class", manifest({tool_json(R"("t")", R"(["a"])", "", R"("admin")")}), ToolManifestErrorKind::Parse,
       ""},
      {"trailing text", manifest({}) + " x", ToolManifestErrorKind::Parse, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ToolManifest::load(c.doc);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, c.kind);
    if (!c.display.empty()) {
      EXPECT_EQ(r.error().display(), c.display);
    }
    if (c.kind == ToolManifestErrorKind::Parse) {
      EXPECT_TRUE(r.error().display().starts_with("invalid tool manifest: ")) << r.error().display();
    }
  }
}

TEST(ApiRegistry, LenientReadingAndDefaults) {
  // Undeclared members dropped, the class as a one-member object, the
  // mapping as an array, absent query, body and sourceUpload defaulted.
  std::string t1 = R"({"note":{"deep":[1,2]},"name":"t1","cli":["chat"],"description":"d","class":{"kb":null},)"
                   R"("inputSchema":null,"api":["POST","/v1/orgs/:orgId/x",false,{"a":"b","a":"c"},["m"],false],)"
                   R"("guiSurface":"g","profiles":["remote_core","local_extended"]})";
  std::string t2 = tool_json(R"("t2")", R"(["chat","models"])");
  auto r = ToolManifest::load(manifest({t1, t2}));
  ASSERT_TRUE(r.has_value()) << r.error().display();
  const auto& a = r->tools()[0];
  EXPECT_EQ(a.tool_class, ToolClass::Kb);
  EXPECT_TRUE(a.input_schema.is_null());
  EXPECT_EQ(a.api.query, (std::map<std::string, std::string>{{"a", "c"}}));
  EXPECT_EQ(a.api.body, std::vector<std::string>{"m"});
  EXPECT_FALSE(a.api.source_upload);
  const auto& b = r->tools()[1];
  EXPECT_TRUE(b.api.query.empty());
  EXPECT_TRUE(b.api.body.empty());
  EXPECT_EQ(r->find_longest_cli_prefix(std::vector<std::string>{"chat", "models"})->name, "t2");

  auto refused = r->require_action_classes();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "invalid tool manifest entry: kb/internal tools are forbidden: t1");

  auto empty = ToolManifest::load(manifest({}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->find_by_name("x"), nullptr);
  EXPECT_EQ(empty->find_longest_cli_prefix(std::vector<std::string>{"x"}), nullptr);

  // The array form needs every required member.
  auto short_api = ToolManifest::load(manifest({tool_json(R"("t")", R"(["a"])", R"(["GET","/x",true])")}));
  ASSERT_FALSE(short_api.has_value());
  EXPECT_EQ(short_api.error().kind, ToolManifestErrorKind::Parse);
}

}  // namespace
