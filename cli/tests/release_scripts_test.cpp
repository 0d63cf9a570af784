#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/testing.hpp"
#include "cli/tests/protected_test_dir.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using release_testing::real_path;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(path.c_str(), mode);
}

bool running_as_root() { return ::getuid() == 0 && ::geteuid() == 0; }

// A private root whose ancestry is root-owned and not writable by others, as
// the release tooling demands.
struct ScriptRoot {
  ScriptRoot() {
    path = make_protected_test_dir("release-script-test");
    ::chmod(path.c_str(), 0755);
    ::mkdir((path + "/run").c_str(), 0755);
    ::mkdir((path + "/usr-lib").c_str(), 0755);
  }
  ~ScriptRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

struct Release {
  std::string dist, catalog, signature, key, pins;
  std::vector<std::pair<std::string, std::string>> env;
};

// A current-line release archive whose catalogue the installer script
// itself builds; `edit` may change the payload first.
Release make_release(const ScriptRoot& root, const std::string& name,
                     const std::function<void(const std::string& dist)>& edit = nullptr) {
  Release r;
  const std::string base = root.path + "/" + name;
  r.dist = base + "/dist";
  spit(r.dist + "/quor", "#!/bin/false\nquor " + name + "\n", 0755);
  spit(r.dist + "/contracts/engine-capabilities.v1.json",
       release_testing::registry_json(release_testing::RegistrySpec{}));
  spit(r.dist + "/SOURCE-PROVENANCE.json",
       R"({"cliTree":")" + std::string(40, 'c') + R"(","schema":"tessavirn.drell-cli-source.v1","sourcePath":"cli",)"
       R"("sourceRef":")" + std::string(40, 'a') + R"(","sourceRepository":"tessavirn/fenwax","sourceTree":")" +
           std::string(40, 'b') + R"(","target":"x86_64-unknown-linux-gnu","version":"2.0.0"})");
  const auto& tcl_key = release_testing::signing_key("tcl-ed25519");
  r.pins = base + "/pins.json";
  auto made = quor_testing::run_path(
      "/usr/bin/python3", {quor_testing::source_path("cli/tests/data/release/make_tcl_component.py"),
                           tcl_key.private_pem_path, r.dist + "/components/tcl-runtime-component", r.pins});
  EXPECT_EQ(made.status, 0) << made.err;
  ::chmod((r.dist + "/components").c_str(), 0755);
  if (edit) edit(r.dist);
  const auto& key = release_testing::signing_key("ed25519");
  auto der = quor_testing::run_path("/usr/bin/openssl", {"pkey", "-in", key.private_pem_path, "-pubout", "-outform", "DER"});
  auto b64 = quor_testing::run_path("/usr/bin/base64", {"-w0"}, der.out.substr(der.out.size() - 32));
  r.env = {{"DRELL_SIGNING_KEY_B64", b64.out},
           {"DRELL_RUN_DIR", root.path + "/run"},
           {"DRELL_INSTALL_LOCK", root.path + "/run/install.lock"},
           {"TESSAVIRN_TCL_RUNTIME_COMPONENT_DIR", root.path + "/usr-lib/tessavirn/tcl-runtime-component"},
           {"TESSAVIRN_TCL_RUNTIME_COMPONENT_PINS", r.pins}};
  r.catalog = base + "/RELEASE-CATALOG.json";
  r.signature = base + "/RELEASE-CATALOG.json.sig";
  r.key = base + "/TRUSTED-PUBLIC-KEY.pem";
  return r;
}

quor_testing::ProgramRun drell(const Release& r, const std::vector<std::string>& args) {
  std::vector<std::string> full = {"-I", quor_testing::source_path("scripts/drell-release.py")};
  full.insert(full.end(), args.begin(), args.end());
  quor_testing::RunOptions options;
  options.env = r.env;
  return quor_testing::run_path("/usr/bin/python3", full, {}, options);
}

void sign_release(Release& r) {
  const auto& key = release_testing::signing_key("ed25519");
  spit(r.signature, release_testing::sign(key, slurp(r.catalog)));
  spit(r.key, key.public_pem);
}

TEST(ReleaseInstallerScript, CatalogueRefusesUnsafePayloads) {
  ScriptRoot root;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> edit;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"legacy version in the provenance",
       [](const std::string& d) {
         std::string p = slurp(d + "/SOURCE-PROVENANCE.json");
         p.replace(p.find("2.0.0"), 5, "0.1.8");
         spit(d + "/SOURCE-PROVENANCE.json", p);
       },
       "DRELL CLI release: DRELL release version must be newer than the immutable legacy release\n"},
      {"top-level quor file without the execute mode",
       [](const std::string& d) { spit(d + "/quor-helper", "x"); }, "DRELL CLI release: payload mode mismatch\n"},
      {"symbolic link in the payload",
       [](const std::string& d) { std::filesystem::create_symlink("quor", d + "/quor-link"); },
       "DRELL CLI release: payload contains a symlink\n"},
      {"no capability catalogue",
       [](const std::string& d) { std::filesystem::remove(d + "/contracts/engine-capabilities.v1.json"); },
       "DRELL CLI release: invalid payload inventory\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Release r = make_release(root, "case" + std::to_string(i++), c.edit);
    auto run = drell(r, {"catalog", r.dist, r.catalog});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(ReleaseInstallerScript, AuthenticationRefusesForeignOrMalformedInput) {
  ScriptRoot root;
  Release r = make_release(root, "auth");
  ASSERT_EQ(drell(r, {"catalog", r.dist, r.catalog}).status, 0);
  sign_release(r);
  EXPECT_EQ(drell(r, {"verify", r.dist, r.catalog, r.signature, r.key}).status, 0);

  struct Case {
    const char* name;
    std::function<void()> change;
    std::string err;
  };
  const std::string good_catalog = slurp(r.catalog);
  const std::string good_signature = slurp(r.signature);
  const std::vector<Case> cases = {
      {"signature of 63 bytes", [&] { spit(r.signature, good_signature.substr(0, 63)); },
       "DRELL CLI release: invalid Ed25519 signature size\n"},
      {"signature of 65 bytes", [&] { spit(r.signature, good_signature + "x"); },
       "DRELL CLI release: input must be a bounded single-link regular file\n"},
      {"foreign key", [&] { spit(r.key, release_testing::signing_key("tcl-ed25519").public_pem); },
       "DRELL CLI release: public key differs from the embedded DRELL trust key\n"},
      {"catalogue without its final line feed, signed",
       [&] {
         spit(r.catalog, good_catalog.substr(0, good_catalog.size() - 1));
         sign_release(r);
       },
       "DRELL CLI release: catalog must use canonical bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spit(r.catalog, good_catalog);
    spit(r.signature, good_signature);
    spit(r.key, release_testing::signing_key("ed25519").public_pem);
    c.change();
    auto run = drell(r, {"authenticate", r.catalog, r.signature, r.key});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  auto relative = drell(r, {"authenticate", "RELEASE-CATALOG.json", r.signature, r.key});
  EXPECT_EQ(relative.err, "DRELL CLI release: input path must be absolute and canonical\n");
}

TEST(ReleaseInstallerScript, RootActionsRefuseOverwritesAndChangedBinaries) {
  if (!running_as_root()) GTEST_SKIP() << "installation runs as root";
  ScriptRoot root;
  Release r = make_release(root, "root");
  ASSERT_EQ(drell(r, {"catalog", r.dist, r.catalog}).status, 0);
  sign_release(r);
  const std::string prefix = root.path + "/prefix";

  auto unknown = drell(r, {"frobnicate"});
  EXPECT_EQ(unknown.err, "DRELL CLI release: unknown DRELL release operation\n");

  spit(prefix + "/bin/quor", "someone else's quor", 0755);
  ::chmod(prefix.c_str(), 0755);
  ::chmod((prefix + "/bin").c_str(), 0755);
  auto overwrite = drell(r, {"install", r.dist, r.catalog, r.signature, r.key, prefix});
  EXPECT_EQ(overwrite.err, "DRELL CLI release: installation would overwrite an existing binary\n");
  EXPECT_FALSE(std::filesystem::exists(prefix + "/share/tessavirn-cli/releases/2.0.0/x86_64-unknown-linux-gnu"));
  std::filesystem::remove(prefix + "/bin/quor");

  auto installed = drell(r, {"install", r.dist, r.catalog, r.signature, r.key, prefix});
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, "");

  spit(prefix + "/bin/quor", "#!/bin/false\nreplaced\n", 0755);
  auto refused = drell(r, {"uninstall", prefix, "2.0.0", "x86_64-unknown-linux-gnu"});
  EXPECT_EQ(refused.err, "DRELL CLI release: installed binary changed; refusing removal\n");
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/tessavirn-cli/releases/2.0.0/x86_64-unknown-linux-gnu"));

  auto bad_identity = drell(r, {"uninstall", prefix, "2.0", "x86_64-unknown-linux-gnu"});
  EXPECT_EQ(bad_identity.err, "DRELL CLI release: invalid uninstall identity\n");
}

quor_testing::ProgramRun tcl_helper(const Release& r, const std::vector<std::string>& args) {
  std::vector<std::string> full = {quor_testing::source_path("scripts/tcl-runtime-component.sh")};
  full.insert(full.end(), args.begin(), args.end());
  quor_testing::RunOptions options;
  options.env = r.env;
  return quor_testing::run_path("/bin/bash", full, {}, options);
}

TEST(TclRuntimeComponentHelper, ChecksBundlesAndTheInstalledCopy) {
  if (!running_as_root()) GTEST_SKIP() << "the component is installed as root";
  ScriptRoot root;
  Release r = make_release(root, "tcl");
  const std::string bundle = r.dist + "/components/tcl-runtime-component";
  const std::string fixed = root.path + "/usr-lib/tessavirn/tcl-runtime-component";
  EXPECT_EQ(tcl_helper(r, {"verify-bundle", bundle}).status, 0);
  EXPECT_EQ(tcl_helper(r, {"verify-bundle"}).status, 2);

  auto installed = tcl_helper(r, {"install-bundle", bundle});
  ASSERT_EQ(installed.status, 0) << installed.err;
  auto again = tcl_helper(r, {"install-bundle", bundle});
  EXPECT_EQ(again.err, "fixed Tcl runtime component directory already exists\n");

  ::chmod((fixed + "/NOTICE").c_str(), 0664);
  auto loose = tcl_helper(r, {"verify-installed", bundle});
  EXPECT_EQ(loose.err, "installed Tcl runtime component file is invalid: " + fixed + "/NOTICE\n");
  ::chmod((fixed + "/NOTICE").c_str(), 0644);

  spit(root.path + "/usr-lib/tessavirn/other/keep", "x");
  auto removed = tcl_helper(r, {"uninstall-bundle", bundle});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::exists(fixed));
  EXPECT_TRUE(std::filesystem::exists(root.path + "/usr-lib/tessavirn/other/keep"));

  spit(bundle + "/payload/extra", "x");
  auto twelve = tcl_helper(r, {"verify-bundle", bundle});
  EXPECT_EQ(twelve.err, "Tcl runtime component bundle is not the exact eleven-file set\n");
}

TEST(EarlierReleaseLineScripts, UsageAndOperandRefusals) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string digest_upper(64, 'A');
  const std::vector<Case> cases = {
      {"uninstaller usage", {"uninstall-release.sh", "/p"}, 2,
       "usage: uninstall-release.sh PREFIX VERSION TARGET EXPECTED_PUBLIC_KEY_SHA256\n"},
      {"verifier usage", {"verify-release.sh"}, 2,
       "usage: verify-release.sh DIST_DIR CATALOG SIGNATURE TRUSTED_PUBLIC_KEY EXPECTED_PUBLIC_KEY_SHA256\n"},
      {"catalogue usage", {"release-catalog.sh", "a"}, 2, "usage: release-catalog.sh DIST_DIR OUTPUT_PATH\n"},
      {"eligibility of a missing manifest", {"validate-release-eligibility.sh", "/nonexistent/manifest.json"}, 1,
       "release manifest must be a regular non-symlink file\n"},
      {"engine lock", {"engine-dependency.sh", "check-lock"}, 0, ""},
      {"Tcl component default lock", {"tcl-runtime-component.sh", "check-lock"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {quor_testing::source_path("scripts/" + c.args[0])};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    auto run = quor_testing::run_path("/bin/bash", args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  if (running_as_root()) {
    // The uninstaller refuses to run from a directory others can write to, and
    // a checkout may well sit below one: run a copy from a protected place.
    ScriptRoot root;
    for (const char* dir : {"scripts", "contracts", "trust"}) {
      for (const auto& entry : std::filesystem::directory_iterator(quor_testing::source_path(dir))) {
        if (entry.is_regular_file()) {
          const std::string to = root.path + "/" + dir + "/" + entry.path().filename().string();
          spit(to, slurp(entry.path().string()), std::string_view(dir) == "scripts" ? 0755 : 0644);
        }
      }
    }
    spit(root.path + "/dependencies.lock.json", slurp(quor_testing::source_path("dependencies.lock.json")), 0644);
    const std::string copy = root.path + "/scripts/uninstall-release.sh";
    auto upper = quor_testing::run_path(
        "/bin/bash", {copy, "/nonexistent-prefix", "0.1.8", "x86_64-unknown-linux-gnu", digest_upper});
    EXPECT_EQ(upper.status, 1);
    EXPECT_EQ(upper.err, "expected trusted public-key SHA-256 must be lowercase hexadecimal\n");
  }
  auto provenance = quor_testing::run_path(
      "/usr/bin/python3", {"-I", quor_testing::source_path("scripts/cli-build-contract.py"),
                           "validate-source-provenance", quor_testing::source_path("dependencies.lock.json")});
  EXPECT_EQ(provenance.status, 1);
  EXPECT_EQ(provenance.err,
            "CLI build contract verification failed: source-provenance keys differ: missing=['buildContract', "
            "'inputs', 'provenanceType', 'source'] extra=['artifacts', 'capabilityManifest', 'dependency', "
            "'releaseBuilder', 'repository', 'resolution', 'target']\n");
}

}  // namespace
