#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/release/capabilities.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using namespace release_testing;
using quor_cli::release::PublicStatus;
using quor_cli::release::RegistryStatus;

std::string header(const ReleaseTree& t, int n, int real, int partial, int unavailable, int default_off) {
  return "Canonical engine user-CLI capabilities\nrelease: " + t.immutable_id + "\nmanifest sha256: " +
         digest(t.registry) + "\noperations: " + std::to_string(n) + " (real " + std::to_string(real) + ", partial " +
         std::to_string(partial) + ", unavailable " + std::to_string(unavailable) + ", default-off " +
         std::to_string(default_off) + ")\n" + std::string(quor_cli::release::kPublicCapabilitiesScope);
}

TEST(Capabilities, ListsUserFacingCliSurfacesSortedByEngineIdAndSurface) {
  RegistrySpec r;
  OperationSpec b;  // engine b, two listed surfaces named b then a, one operator surface
  b.id = "z.op";
  b.engine = "b";
  b.status = "partial";
  b.surfaces = {SurfaceSpec{}, SurfaceSpec{}, SurfaceSpec{}};
  b.surfaces[0].name = "b";
  b.surfaces[1].name = "a";
  b.surfaces[1].status = "unsupported";
  b.surfaces[1].evidence = "[]";
  b.surfaces[2].audience = "operator";
  OperationSpec a;
  a.id = "a.op";
  a.engine = "a";
  a.surfaces[0].status = "default-off";
  a.surfaces[0].evidence =
      R"([{"repository":"engines","path":"docs/x.md","role":"contract"},{"repository":"qj","path":"q","role":"qualification"}])";
  OperationSpec hidden;
  hidden.id = "h.op";
  hidden.engine = "a";
  hidden.user_facing = false;
  OperationSpec library;
  library.id = "l.op";
  library.engine = "a";
  library.surfaces[0].kind = "library";
  r.operations = {b, hidden, a, library};
  ReleaseTree t;
  t.registry = registry_json(r);
  t.build();
  EXPECT_EQ(t.run(false), header(t, 3, 0, 1, 1, 1) +
                              "\n[default-off] a.op (a): check"
                              "\n  evidence: docs/x.md (contract)"
                              "\n  evidence: q (qualification)"
                              "\n[unavailable] z.op (b): a"
                              "\n[partial] z.op (b): b"
                              "\n  evidence: src/lib.rs (implementation)\n");
}

TEST(Capabilities, JsonFormIsIndentedWithFixedMemberOrder) {
  RegistrySpec r;
  r.operations[0].gaps = R"(["needs \"work\""])";
  ReleaseTree t;
  t.registry = registry_json(r);
  t.build();
  const std::string expected = std::string("{\n") +
                               "  \"schema\": \"tessavirn.public-engine-capabilities.v1\",\n"
                               "  \"source\": {\n"
                               "    \"registrySchemaVersion\": \"tessavirn.engine-capabilities.v1\",\n"
                               "    \"installedPath\": \"payload/contracts/engine-capabilities.v1.json\",\n"
                               "    \"manifestSha256\": \"" +
                               digest(t.registry) +
                               "\",\n"
                               "    \"releaseCatalogSha256\": \"" +
                               digest(t.catalog) +
                               "\",\n"
                               "    \"immutableReleaseId\": \"" +
                               t.immutable_id +
                               "\"\n"
                               "  },\n"
                               "  \"scope\": \"" +
                               std::string(quor_cli::release::kPublicCapabilitiesScope) +
                               "\",\n"
                               "  \"counts\": {\n"
                               "    \"real\": 1,\n"
                               "    \"partial\": 0,\n"
                               "    \"unavailable\": 0,\n"
                               "    \"defaultOff\": 0\n"
                               "  },\n"
                               "  \"operations\": [\n"
                               "    {\n"
                               "      \"id\": \"rtl.check\",\n"
                               "      \"engine\": \"rtl\",\n"
                               "      \"title\": \"Title\",\n"
                               "      \"summary\": \"Summary\",\n"
                               "      \"status\": \"real\",\n"
                               "      \"operationRegistryStatus\": \"real\",\n"
                               "      \"surfaceRegistryStatus\": \"real\",\n"
                               "      \"surface\": \"check\",\n"
                               "      \"notes\": \"notes\",\n"
                               "      \"evidence\": [\n"
                               "        {\n"
                               "          \"repository\": \"engines\",\n"
                               "          \"path\": \"src/lib.rs\",\n"
                               "          \"role\": \"implementation\"\n"
                               "        }\n"
                               "      ],\n"
                               "      \"gaps\": [\n"
                               "        \"needs \\\"work\\\"\"\n"
                               "      ]\n"
                               "    }\n"
                               "  ]\n"
                               "}\n";
  EXPECT_EQ(t.run(true), expected);
}

TEST(Capabilities, NoUserFacingOperationGivesTheHeaderOnly) {
  RegistrySpec r;
  r.operations[0].user_facing = false;
  ReleaseTree t;
  t.registry = registry_json(r);
  t.build();
  EXPECT_EQ(t.run(false), header(t, 0, 0, 0, 0, 0) + "\n");
  const std::string json = t.run(true);
  EXPECT_NE(json.find("\"operations\": []\n}\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"defaultOff\": 0\n"), std::string::npos);
}

TEST(Capabilities, PublicStatusCombinesBothRegistryStatuses) {
  using S = RegistryStatus;
  struct Case {
    S op, surface;
    PublicStatus expected;
  };
  const std::vector<Case> cases = {
      {S::Real, S::DefaultOff, PublicStatus::DefaultOff}, {S::Partial, S::Unsupported, PublicStatus::Unavailable},
      {S::Partial, S::Real, PublicStatus::Partial},       {S::Demo, S::DefaultOff, PublicStatus::DefaultOff},
      {S::Real, S::Real, PublicStatus::Real},             {S::Internal, S::Partial, PublicStatus::Unavailable},
      {S::Scaffold, S::Real, PublicStatus::Unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(quor_base::enum_name(c.op)) + "/" + std::string(quor_base::enum_name(c.surface)));
    EXPECT_EQ(quor_cli::release::public_status(c.op, c.surface), c.expected);
  }
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(Capabilities, CatalogueFileMustBeTheSignedOne) {
  struct Case {
    const char* name;
    std::function<void(ReleaseTree&)> before, after;
    std::string expected;
  };
  auto cap_path = [](const ReleaseTree& t) { return t.release_dir() + "/payload/contracts/engine-capabilities.v1.json"; };
  const std::vector<Case> cases = {
      {"one byte changed, size unchanged", nullptr,
       [&](ReleaseTree& t) {
         std::string r = t.registry;
         r[r.size() - 1] = ' ';
         write_file(cap_path(t), r);
       },
       "error: installed engine capability catalog does not match the signed release catalog"},
      {"replaced by a link to an identical copy", nullptr,
       [&](ReleaseTree& t) {
         std::filesystem::rename(cap_path(t), t.prefix + "/copy.json");
         std::filesystem::create_symlink(t.prefix + "/copy.json", cap_path(t));
       },
       "error: installed engine capability catalog is not a canonical regular file"},
      {"removed", nullptr, [&](ReleaseTree& t) { std::filesystem::remove(cap_path(t)); },
       "error: installed engine capability catalog is missing"},
      {"empty", nullptr, [&](ReleaseTree& t) { write_file(cap_path(t), ""); },
       "error: installed engine capability catalog size is invalid"},
      {"1048577 bytes", nullptr,
       [&](ReleaseTree& t) { write_file(cap_path(t), std::string(1048577, ' ')); },
       "error: installed engine capability catalog size is invalid"},
      {"1048576 bytes of another content", nullptr,
       [&](ReleaseTree& t) { write_file(cap_path(t), std::string(1048576, ' ')); },
       "error: installed engine capability catalog does not match the signed release catalog"},
      {"receipt digest differs from the catalogue entry",
       [](ReleaseTree& t) { t.receipt_capability_sha = std::string(64, 'b'); }, nullptr,
       "error: engine capability catalog checksum differs between catalog and receipt"},
      {"catalogue signed with a broken registry",
       [](ReleaseTree& t) {
         RegistrySpec r;
         r.status_taxonomy = "[]";
         t.registry = registry_json(r);
       },
       nullptr, "error: engine capability taxonomy is invalid"},
      {"release catalogue without the capability entry",
       [](ReleaseTree& t) {
         t.catalog = t.make_catalog();
         auto at = t.catalog.find("contracts/engine-capabilities.v1.json");
         t.catalog.replace(at, 8, "other/xx");
       },
       nullptr, "error: signed engine capability catalog is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseTree t;
    if (c.before) c.before(t);
    t.build();
    if (c.after) c.after(t);
    EXPECT_EQ(t.run(false), c.expected);
    EXPECT_EQ(t.run(true), c.expected);
  }
}

TEST(Capabilities, FailurePrintsNothing) {
  ReleaseTree t;
  t.build();
  ::chmod((t.release_dir() + "/INSTALL-RECEIPT.json").c_str(), 0600);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  quor_cli::release::CapabilitiesOptions options;
  options.release = t.settings();
  options.out_fd = fds[1];
  auto r = quor_cli::release::print_engine_capabilities(true, options);
  ::close(fds[1]);
  char buf[16];
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 0);
  ::close(fds[0]);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "installation receipt ownership or mode is invalid");
}

}  // namespace
