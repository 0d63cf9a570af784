#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/tests/protected_test_dir.hpp"
#include "cli/release/capabilities.hpp"
#include "cli/release/release_bootstrap.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using namespace quor_cli::release;
using release_testing::digest;
using release_testing::real_path;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& bytes, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(path.c_str(), mode);
}

// A private root whose ancestry is root-owned and not writable by others,
// as the release tooling demands (the shared temporary directory is not).
class BootstrapRoot {
 public:
  BootstrapRoot() {
    path = make_protected_test_dir("release-test");
    ::chmod(path.c_str(), 0755);
    run_dir = path + "/run";
    ::mkdir(run_dir.c_str(), 0755);
    err_path = path + "/stderr.txt";
    err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    out_path = path + "/stdout.txt";
    out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  ~BootstrapRoot() {
    ::close(err_fd);
    ::close(out_fd);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BootstrapSettings settings() const {
    BootstrapSettings s;
    s.run_dir = run_dir;
    s.out_fd = out_fd;
    s.err_fd = err_fd;
    return s;
  }
  std::vector<std::string> staged_leftovers() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(run_dir)) {
      std::string name = e.path().filename();
      if (name.starts_with(kBootstrapNamePrefix)) out.push_back(name);
    }
    return out;
  }
  // What the run wrote since the last call.
  std::string take_out() {
    std::string s = slurp(out_path);
    ::ftruncate(out_fd, 0);
    ::lseek(out_fd, 0, SEEK_SET);
    return s;
  }
  std::string take_err() {
    std::string s = slurp(err_path);
    ::ftruncate(err_fd, 0);
    ::lseek(err_fd, 0, SEEK_SET);
    return s;
  }

  std::string path, run_dir, err_path, out_path;
  int err_fd = -1, out_fd = -1;
};

bool running_as_root() { return ::getuid() == 0 && ::geteuid() == 0 && ::getgid() == 0 && ::getegid() == 0; }

ReleaseCommand install_command(std::string dist, std::string catalog, std::string signature, std::string key,
                               std::string prefix) {
  ReleaseCommand c;
  c.choice = ReleaseCommand::Install{InstallArgs{std::move(dist), std::move(catalog), std::move(signature),
                                                 std::move(key), std::move(prefix)}};
  return c;
}

ReleaseCommand uninstall_command(std::string prefix, std::string version, std::string target) {
  ReleaseCommand c;
  c.choice = ReleaseCommand::Uninstall{UninstallArgs{std::move(prefix), std::move(version), std::move(target)}};
  return c;
}

TEST(ReleaseBootstrap, EmbeddedToolingIsTheRepositoryFilesByteForByte) {
  for (std::string_view rel : kReleaseToolingOrder) {
    SCOPED_TRACE(std::string(rel));
    std::string on_disk = slurp(quor_testing::source_path(rel));
    EXPECT_FALSE(on_disk.empty());
    EXPECT_EQ(release_tooling_file(rel), on_disk);
  }
  EXPECT_EQ(release_trust_pin().size(), 372u);
}

TEST(ReleaseBootstrap, StagesThePrivateToolingTreeAndRemovesIt) {
  if (!running_as_root()) GTEST_SKIP() << "staging needs a root-owned directory";
  BootstrapRoot root;
  auto staged = stage_bootstrap_directory(root.settings());
  ASSERT_TRUE(staged) << staged.error().text();
  struct stat st {};
  ASSERT_EQ(::lstat(staged->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  for (const char* sub : {"scripts", "contracts", "trust"}) {
    ASSERT_EQ(::lstat((*staged + "/" + sub).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << sub;
  }
  for (std::string_view rel : kReleaseToolingOrder) {
    SCOPED_TRACE(std::string(rel));
    const std::string path = *staged + "/" + std::string(rel);
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, rel.ends_with(".sh") ? 0700u : 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(slurp(path), release_tooling_file(rel));
  }
  remove_bootstrap_directory(*staged);
  EXPECT_FALSE(std::filesystem::exists(*staged));
}

TEST(ReleaseBootstrap, RefusesAnUnsafeStagingBase) {
  if (!running_as_root()) GTEST_SKIP() << "staging needs a root-owned directory";
  BootstrapRoot root;
  struct Case {
    const char* name;
    std::string run_dir;
    std::string expected;
  };
  std::filesystem::create_directory_symlink(root.run_dir, root.path + "/run-link");
  ::mkdir((root.path + "/open").c_str(), 0777);
  ::chmod((root.path + "/open").c_str(), 0777);
  const std::vector<Case> cases = {
      {"symbolic link", root.path + "/run-link", "bootstrap ancestry must be canonical and absolute"},
      {"relative", "run", "bootstrap ancestry must be canonical and absolute"},
      {"other-writable", root.path + "/open",
       "bootstrap ancestry must be root-owned, without symlinks or group/other write access"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootstrapSettings s = root.settings();
    s.run_dir = c.run_dir;
    auto r = stage_bootstrap_directory(s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.expected);
  }
}

TEST(ReleaseBootstrap, ChecksPathsAndTrustPinBeforeStaging) {
  if (!running_as_root()) GTEST_SKIP() << "the command refuses to run without root first";
  BootstrapRoot root;
  const std::string digest64(64, 'a');
  struct Case {
    const char* name;
    ReleaseCommand command;
    std::string pin;
    std::string expected;
  };
  const std::string good_pin =
      R"({"algorithm":"RSA-4096","publicKeyDerSha256":")" + digest64 + R"(","purpose":"cli-release-catalog"})";
  const std::vector<Case> cases = {
      {"relative dist", install_command("dist", "/c", "/s", "/k", "/p"), good_pin,
       "release installation paths must be absolute"},
      {"relative prefix", uninstall_command("", "1.0.0", "t"), good_pin, "release installation paths must be absolute"},
      {"pin without digest", uninstall_command("/p", "1.0.0", "t"), R"({"algorithm":"RSA-4096"})",
       "embedded release trust pin is missing"},
      {"pin that is an array", uninstall_command("/p", "1.0.0", "t"), "[]", "embedded release trust pin is missing"},
      {"pin of another algorithm", uninstall_command("/p", "1.0.0", "t"),
       R"({"algorithm":"Ed25519","publicKeyDerSha256":")" + digest64 + R"(","purpose":"cli-release-catalog"})",
       "embedded release trust pin is invalid"},
      {"pin with upper-case digest", uninstall_command("/p", "1.0.0", "t"),
       R"({"algorithm":"RSA-4096","publicKeyDerSha256":")" + std::string(64, 'A') +
           R"(","purpose":"cli-release-catalog"})",
       "embedded release trust pin is invalid"},
      {"pin without purpose", uninstall_command("/p", "1.0.0", "t"),
       R"({"algorithm":"RSA-4096","publicKeyDerSha256":")" + digest64 + R"("})", "embedded release trust pin is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BootstrapSettings s = root.settings();
    s.trust_pin = c.pin;
    auto r = run_release_bootstrap(c.command, false, s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.expected);
    EXPECT_TRUE(root.staged_leftovers().empty());
  }
}

TEST(ReleaseBootstrap, LegacyUninstallerRunsUnderBashWithAFixedEnvironment) {
  auto cmd = legacy_uninstall_command("/run/tessavirn-cli.bootstrap.1.2");
  EXPECT_EQ(cmd.program, "/bin/bash");
  ASSERT_EQ(cmd.args.size(), 1u);
  EXPECT_EQ(cmd.args[0], "/run/tessavirn-cli.bootstrap.1.2/scripts/uninstall-release.sh");
  EXPECT_EQ(cmd.cwd, std::optional<quor_base::Bytes>("/"));
  EXPECT_TRUE(cmd.clear_env);
  const std::vector<std::pair<quor_base::Bytes, quor_base::Bytes>> env = {
      {"HOME", "/root"}, {"LC_ALL", "C"}, {"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}};
  EXPECT_EQ(cmd.set_env, env);
  EXPECT_EQ(cmd.in, quor_base::proc::Stdio::Null);
}

// A release archive: payload with quor, the capability catalogue, source
// provenance and a Tcl runtime component, catalogued by the installer
// script itself and signed with a key made for the test.
struct Archive {
  std::string dist, catalog, signature, key, pins;
  std::vector<std::pair<std::string, std::string>> env;
};

Archive make_archive(const BootstrapRoot& root, const std::string& version) {
  Archive a;
  const std::string base = root.path + "/archive-" + version;
  a.dist = base + "/dist";
  const std::string registry = release_testing::registry_json(release_testing::RegistrySpec{});
  spit(a.dist + "/quor", "#!/bin/false\ninstalled quor " + version + "\n", 0755);
  spit(a.dist + "/contracts/engine-capabilities.v1.json", registry, 0644);
  spit(a.dist + "/SOURCE-PROVENANCE.json",
       R"({"cliTree":")" + std::string(40, 'c') + R"(","schema":"tessavirn.drell-cli-source.v1","sourcePath":"cli",)"
       R"("sourceRef":")" + std::string(40, 'a') + R"(","sourceRepository":"tessavirn/fenwax","sourceTree":")" +
           std::string(40, 'b') + R"(","target":"x86_64-unknown-linux-gnu","version":")" + version + "\"}\n",
       0644);
  const auto& key = release_testing::signing_key("ed25519");
  const auto& tcl_key = release_testing::signing_key("tcl-ed25519");
  a.pins = base + "/tcl-pins.json";
  auto made = quor_testing::run_path(
      "/usr/bin/python3", {quor_testing::source_path("cli/tests/data/release/make_tcl_component.py"),
                           tcl_key.private_pem_path, a.dist + "/components/tcl-runtime-component", a.pins});
  EXPECT_EQ(made.status, 0) << made.err;
  std::filesystem::permissions(a.dist + "/components", std::filesystem::perms(0755));
  auto der = quor_testing::run_path("/usr/bin/openssl",
                                    {"pkey", "-in", key.private_pem_path, "-pubout", "-outform", "DER"});
  std::string raw = der.out.substr(der.out.size() - 32);
  auto b64 = quor_testing::run_path("/usr/bin/base64", {"-w0"}, raw);
  a.env = {{"DRELL_SIGNING_KEY_B64", b64.out},
           {"DRELL_RUN_DIR", root.run_dir},
           {"DRELL_INSTALL_LOCK", root.run_dir + "/install.lock"},
           {"TESSAVIRN_TCL_RUNTIME_COMPONENT_DIR", root.path + "/usr-lib/tessavirn/tcl-runtime-component"},
           {"TESSAVIRN_TCL_RUNTIME_COMPONENT_PINS", a.pins}};
  a.catalog = base + "/RELEASE-CATALOG.json";
  quor_testing::RunOptions options;
  options.env = a.env;
  auto cat = quor_testing::run_path(
      "/usr/bin/python3", {"-I", quor_testing::source_path("scripts/drell-release.py"), "catalog", a.dist, a.catalog},
      {}, options);
  EXPECT_EQ(cat.status, 0) << cat.err;
  a.signature = base + "/RELEASE-CATALOG.json.sig";
  spit(a.signature, release_testing::sign(key, slurp(a.catalog)), 0644);
  a.key = base + "/TRUSTED-PUBLIC-KEY.pem";
  spit(a.key, key.public_pem, 0644);
  return a;
}

TEST(ReleaseBootstrap, InstallsAndUninstallsAReleaseInAPrivatePrefix) {
  if (!running_as_root()) GTEST_SKIP() << "installation runs as root";
  BootstrapRoot root;
  ::mkdir((root.path + "/usr-lib").c_str(), 0755);
  Archive a = make_archive(root, "1.4.0");
  BootstrapSettings s = root.settings();
  s.extra_env = a.env;
  const std::string prefix = root.path + "/prefix";

  auto installed = run_release_bootstrap(install_command(a.dist, a.catalog, a.signature, a.key, prefix), false, s);
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(*installed, 0) << root.take_err();
  EXPECT_EQ(root.take_out(), "release.install completed\n");
  EXPECT_TRUE(root.staged_leftovers().empty());

  const std::string release = prefix + "/share/tessavirn-cli/releases/1.4.0/x86_64-unknown-linux-gnu";
  EXPECT_EQ(slurp(prefix + "/bin/quor"), slurp(a.dist + "/quor"));
  EXPECT_TRUE(std::filesystem::exists(root.path + "/usr-lib/tessavirn/tcl-runtime-component/libtcl8.6.so"));

  // The installed release is the one quor verifies and lists.
  ReleaseSettings rs;
  rs.executable = prefix + "/bin/quor";
  auto listing = render_engine_capabilities(false, rs);
  ASSERT_TRUE(listing) << listing.error().text();
  EXPECT_NE(listing->find("[real] rtl.check (rtl): check\n"), std::string::npos) << *listing;

  auto again = run_release_bootstrap(install_command(a.dist, a.catalog, a.signature, a.key, prefix), true, s);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 1);
  EXPECT_EQ(root.take_out(),
            "{\"exitCode\":1,\"ok\":false,\"operation\":\"release.install\",\"schema\":\"tessavirn.cli.release-bootstrap."
            "v1\"}\n");
  EXPECT_EQ(root.take_err(), "DRELL CLI release: release is already installed\n");

  auto removed = run_release_bootstrap(uninstall_command(prefix, "1.4.0", "x86_64-unknown-linux-gnu"), true, s);
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(*removed, 0) << root.take_err();
  EXPECT_EQ(root.take_out(),
            "{\"exitCode\":0,\"ok\":true,\"operation\":\"release.uninstall\",\"schema\":\"tessavirn.cli.release-bootstrap."
            "v1\"}\n");
  EXPECT_FALSE(std::filesystem::exists(prefix + "/bin/quor"));
  EXPECT_FALSE(std::filesystem::exists(release));
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/tessavirn-cli/releases/1.4.0"));
  // Other releases share the Tcl runtime component: it stays.
  EXPECT_TRUE(std::filesystem::exists(root.path + "/usr-lib/tessavirn/tcl-runtime-component/libtcl8.6.so"));
  EXPECT_TRUE(root.staged_leftovers().empty());
}

}  // namespace
