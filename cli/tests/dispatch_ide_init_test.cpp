// ide init: the slug of a display name, the scaffold it publishes and the
// refusals that leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/dispatch/ide.hpp"
#include "cli/tests/dispatch_support.hpp"

namespace {

using quor_cli::dispatch::ide_project_slug;

struct SlugCase {
  const char* name;
  std::string display;
  std::string slug;  // empty: refused with `error`
  std::string error;
};

const std::string kBadName = "IDE project name must be 1-80 characters without traversal or path separators";
const std::string kBadSlug = "IDE project name cannot be converted to a safe project slug";

TEST(DispatchIdeInit, Slugs) {
  std::string fullwidth = "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3";  // full-width A, B, C
  std::string eighty(80, 'a'), eighty_one(81, 'a');
  std::string wide_letters;
  for (int i = 0; i < 61; ++i) wide_letters += "\xc3\xa9";  // 61 two-byte letters: 122 bytes
  const SlugCase cases[] = {
      {"spaces around and inside", "  My Core  ", "my-core", ""},
      {"runs of punctuation", "A__B!!c", "a-b-c", ""},
      {"only hyphens", "---", "", kBadSlug},
      {"reserved device", "COM1", "", kBadSlug},
      {"not reserved", "com10", "com10", ""},
      {"separator", "../x", "", kBadName},
      {"two full stops", "..", "", kBadSlug},
      {"80 characters", eighty, eighty, ""},
      {"81 characters", eighty_one, "", kBadName},
      {"full-width letters", fullwidth, "abc", ""},
      {"a slug over 120 bytes", wide_letters, "", kBadSlug},
      {"a format character", "a\xe2\x80\x8b" "b", "", kBadName},
      {"blank", " \t ", "", kBadName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ide_project_slug(c.display);
    if (c.slug.empty()) {
      ASSERT_FALSE(r.has_value()) << *r;
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(*r, c.slug);
    }
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(DispatchIdeInit, BoundedTargetArrays) {
  using quor_cli::dispatch::json_is_bounded_string_array;
  quor_json::Value a = quor_json::Value::array();
  EXPECT_TRUE(json_is_bounded_string_array(a));
  for (int i = 0; i < 128; ++i) a.push_back(quor_json::Value(std::string(8192, 'x')));
  EXPECT_TRUE(json_is_bounded_string_array(a));
  a.push_back(quor_json::Value("x"));
  EXPECT_FALSE(json_is_bounded_string_array(a));
  quor_json::Value long_one = quor_json::Value::array();
  long_one.push_back(quor_json::Value(std::string(8193, 'x')));
  EXPECT_FALSE(json_is_bounded_string_array(long_one));
  quor_json::Value nul = quor_json::Value::array();
  nul.push_back(quor_json::Value(std::string("a\0b", 3)));
  EXPECT_FALSE(json_is_bounded_string_array(nul));
  quor_json::Value number = quor_json::Value::array();
  number.push_back(quor_json::Value::u64(1));
  EXPECT_FALSE(json_is_bounded_string_array(number));
  EXPECT_FALSE(json_is_bounded_string_array(quor_json::Value("x")));
}

TEST(DispatchIdeInit, PublishesTheScaffoldOnce) {
  quor_testing::TempWorkspace ws;
  const std::string parent = std::filesystem::canonical(ws.path()).string();
  ::chmod(parent.c_str(), 0755);
  const auto& inst = dispatch_test::installation();
  auto r = inst.quor({"--json", "ide", "init", "--parent", parent, "--name", "Demo Core"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string project = parent + "/demo-core";
  EXPECT_EQ(r.out, "{\n  \"schema\": \"tessavirn.ide-project-init-receipt.v1\",\n  \"status\": \"created\",\n"
                   "  \"path\": \"" + project + "\",\n  \"files\": [\n    \".gitignore\",\n"
                   "    \"rodero/demo-core/evaluator.py\",\n    \"rodero/demo-core/experiment.py\",\n"
                   "    \"rodero/demo-core/launch.sh\",\n    \"rodero/demo-core/run-spec.json\",\n"
                   "    \"rtl/top.sv\",\n    \"tb/top_tb.sv\"\n  ]\n}\n");
  struct stat st{};
  ASSERT_EQ(::stat(project.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((project + "/rodero/demo-core/launch.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(read_file(project + "/.gitignore"), ".quor/\n");
  EXPECT_EQ(read_file(project + "/rtl/top.sv").size(), 219u);
  EXPECT_EQ(read_file(project + "/tb/top_tb.sv").size(), 368u);
  EXPECT_EQ(read_file(project + "/rodero/demo-core/evaluator.py").size(), 321u);
  const std::string spec = read_file(project + "/rodero/demo-core/run-spec.json");
  EXPECT_EQ(spec,
            "{\n  \"label\": \"demo-core\",\n  \"executionTarget\": \"local\",\n  \"targets\": [],\n"
            "  \"dutPath\": \"rtl/top.sv\",\n  \"testbenchPath\": \"tb/top_tb.sv\",\n  \"dutTop\": \"top\",\n"
            "  \"tbTop\": \"top_tb\",\n  \"schemaVersion\": \"tessavirn.rodero.runSpec.v1\",\n"
            "  \"engine\": \"native_rtl\",\n  \"runner\": \"local\"\n}");
  EXPECT_NE(read_file(project + "/rodero/demo-core/experiment.py").find("RUN_SPEC_JSON = r'''" + spec + "\n'''\n"),
            std::string::npos);
  const std::string launch = read_file(project + "/rodero/demo-core/launch.sh");
  EXPECT_NE(launch.find("  run_spec_data='{\"label\":\"demo-core\",\"executionTarget\":\"local\",\"targets\":[],"),
            std::string::npos);
  EXPECT_TRUE(launch.ends_with("/api/rodero/runs\""));

  auto again = inst.quor({"ide", "init", "--parent", parent, "--name", "demo core"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "error: IDE project already exists: " + project + "\n");
  auto text = inst.quor({"ide", "init", "--parent", parent, "--name", "Other"});
  EXPECT_EQ(text.out, "Created IDE project " + parent + "/other (7 files)\n");
  // Nothing but the two projects: no staging directory is left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(parent)) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(DispatchIdeInit, ParentRefusals) {
  quor_testing::TempWorkspace ws;
  const std::string root = std::filesystem::canonical(ws.path()).string();
  ::chmod(root.c_str(), 0755);
  std::filesystem::create_directories(root + "/real/sub");
  std::filesystem::create_directories(root + "/open");
  ::chmod((root + "/open").c_str(), 0777);
  std::filesystem::create_directory_symlink(root + "/real", root + "/link");
  struct Case {
    const char* name;
    std::string parent;
    std::string error;
  };
  const Case cases[] = {
      {"relative", "rel", "IDE project parent must be a canonical absolute directory"},
      {"a link", root + "/link", "IDE project parent must not be a symbolic link"},
      {"below a link", root + "/link/sub", "IDE project parent must be a canonical absolute directory"},
      {"missing", root + "/none", "IDE project parent is unavailable: No such file or directory (os error 2)"},
      {"world-writable parent", root + "/open", "IDE project parent ancestry must not be group- or world-writable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = dispatch_test::installation().quor({"ide", "init", "--parent", c.parent, "--name", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: " + c.error + "\n");
  }
}

}  // namespace

namespace {

// The scaffold's launcher, run with a stand-in curl first on PATH that
// prints the request it was asked to make (reading an "@file" body).
TEST(DispatchIdeInit, LaunchScriptPostsTheRunSpec) {
  quor_testing::TempWorkspace ws;
  const std::string parent = std::filesystem::canonical(ws.path()).string();
  ::chmod(parent.c_str(), 0755);
  auto init = dispatch_test::installation().quor({"ide", "init", "--parent", parent, "--name", "Demo Core"});
  ASSERT_EQ(init.status, 0) << init.err;
  const std::string script_dir = parent + "/demo-core/rodero/demo-core";

  quor_testing::TempWorkspace tools;
  tools.write("curl",
              "#!/bin/sh\n"
              "for a in \"$@\"; do\n"
              "  case \"$a\" in @*) printf 'body-file=%s\\n' \"${a#@}\"; cat \"${a#@}\"; printf '\\n' ;;\n"
              "  *) printf 'arg=%s\\n' \"$a\" ;; esac\n"
              "done\n");
  ::chmod(tools.file("curl").c_str(), 0755);
  const std::string path = tools.path() + ":/usr/bin:/bin";
  const std::string compact =
      "{\"label\":\"demo-core\",\"executionTarget\":\"local\",\"targets\":[],\"dutPath\":\"rtl/top.sv\","
      "\"testbenchPath\":\"tb/top_tb.sv\",\"dutTop\":\"top\",\"tbTop\":\"top_tb\",\"schemaVersion\":"
      "\"tessavirn.rodero.runSpec.v1\",\"engine\":\"native_rtl\",\"runner\":\"local\"}";
  auto head = [](const std::string& data_line) {
    return "arg=--fail-with-body\narg=--request\narg=POST\narg=--header\narg=Content-Type: application/json\n"
           "arg=--data-binary\n" + data_line;
  };

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string out;
  } cases[] = {
      {"the run-spec file beside the script, the default service",
       {},
       head("body-file=" + script_dir + "/run-spec.json\n" + read_file(script_dir + "/run-spec.json") + "\n") +
           "arg=http://127.0.0.1:5174/api/rodero/runs\n"},
      {"no run-spec file: the embedded copy, the configured service",
       {{"RODERO_RUN_SPEC_FILE", parent + "/absent.json"}, {"TESV_RODERO_URL", "http://127.0.0.1:9"}},
       head("arg=" + compact + "\n") + "arg=http://127.0.0.1:9/api/rodero/runs\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quor_testing::RunOptions o;
    o.cwd = parent;
    o.env = c.env;
    o.env.emplace_back("PATH", path);
    o.unset_env = {"TESV_RODERO_URL", "RODERO_RUN_SPEC_FILE"};
    for (const auto& [k, v] : c.env) std::erase(o.unset_env, k);
    auto r = quor_testing::run_path("/bin/sh", {script_dir + "/launch.sh"}, "", o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
