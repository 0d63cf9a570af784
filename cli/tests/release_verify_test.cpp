#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cli/release/installed_release.hpp"
#include "cli/tests/release_fixture.hpp"

namespace {

using namespace release_testing;
using quor_cli::release::InstalledRelease;
using quor_cli::release::verify_installed_release;

std::string locate_and_verify(const ReleaseTree& t) {
  auto located = InstalledRelease::locate(t.settings());
  if (!located) return "error: " + located.error().text();
  auto verified = verify_installed_release(*located, t.settings());
  if (!verified) return "error: " + verified.error().text();
  return "ok " + verified->catalog_sha256;
}

void write_file(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  ::chmod(path.c_str(), mode);
}

TEST(ReleaseVerify, AcceptsASignedReleaseWithEitherKeyKind) {
  for (const char* algorithm : {"ed25519", "rsa"}) {
    SCOPED_TRACE(algorithm);
    ReleaseTree t;
    t.algorithm = algorithm;
    t.build();
    EXPECT_EQ(locate_and_verify(t), "ok " + digest(t.catalog));
  }
}

TEST(ReleaseVerify, QuorMcpIsComparedWithItsOwnPayloadCopy) {
  ReleaseTree t;
  t.program_name = "quor-mcp";
  t.build();
  auto located = InstalledRelease::locate(t.settings());
  ASSERT_TRUE(located) << located.error().text();
  EXPECT_EQ(located->release_dir, t.release_dir());
}

struct Tamper {
  const char* name;
  std::function<void(ReleaseTree&)> change;
  std::string expected;
};

TEST(ReleaseVerify, RefusesTamperedReleases) {
  const std::vector<Tamper> cases = {
      {"catalogue byte changed after signing",
       [](ReleaseTree& t) {
         std::string c = t.catalog;
         c[c.size() - 2] = ' ';
         write_file(t.release_dir() + "/RELEASE-CATALOG.json", c);
       },
       "error: installed release signing receipt does not match its envelope"},
      {"catalogue changed and the receipt digest made to match",
       [](ReleaseTree& t) {
         t.catalog = t.make_catalog();
         t.catalog.insert(1, " ");
         std::string sig = sign(signing_key(t.algorithm), t.make_catalog());
         write_file(t.release_dir() + "/RELEASE-CATALOG.json", t.catalog);
         write_file(t.release_dir() + "/RELEASE-CATALOG.json.sig", sig);
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", t.make_receipt(t.catalog, sig, signing_key(t.algorithm)));
       },
       "error: installed release catalog signature is invalid"},
      {"another valid key in place of the signer's",
       [](ReleaseTree& t) { write_file(t.release_dir() + "/TRUSTED-PUBLIC-KEY.pem", signing_key("rsa").public_pem); },
       "error: installed trusted public key identity is invalid"},
      {"garbage key",
       [](ReleaseTree& t) { write_file(t.release_dir() + "/TRUSTED-PUBLIC-KEY.pem", "not a key\n"); },
       "error: installed trusted public key identity is invalid"},
      {"receipt behind a symbolic link",
       [](ReleaseTree& t) {
         std::string p = t.release_dir() + "/INSTALL-RECEIPT.json";
         std::filesystem::rename(p, t.prefix + "/receipt-copy");
         std::filesystem::create_symlink(t.prefix + "/receipt-copy", p);
       },
       "error: installation receipt is not a canonical regular file"},
      {"catalogue with a second hard link",
       [](ReleaseTree& t) {
         std::filesystem::create_hard_link(t.release_dir() + "/RELEASE-CATALOG.json", t.prefix + "/extra-link");
       },
       "error: installed release catalog ownership or mode is invalid"},
      {"receipt mode 0664",
       [](ReleaseTree& t) { ::chmod((t.release_dir() + "/INSTALL-RECEIPT.json").c_str(), 0664); },
       "error: installation receipt ownership or mode is invalid"},
      {"receipt mode 04644",
       [](ReleaseTree& t) { ::chmod((t.release_dir() + "/INSTALL-RECEIPT.json").c_str(), 04644); },
       "error: installation receipt ownership or mode is invalid"},
      {"empty signature",
       [](ReleaseTree& t) { write_file(t.release_dir() + "/RELEASE-CATALOG.json.sig", ""); },
       "error: installed release signature ownership or mode is invalid"},
      {"group-writable release directory",
       [](ReleaseTree& t) { ::chmod(t.release_dir().c_str(), 0775); },
       "error: installation receipt parent ownership is invalid"},
      {"group-writable bin directory",
       [](ReleaseTree& t) { ::chmod((t.prefix + "/bin").c_str(), 0775); },
       "error: current installed quor binary parent ownership is invalid"},
      {"receipt with an extra key",
       [](ReleaseTree& t) {
         std::string r = t.receipt;
         r.insert(1, "\"extra\":null,");
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", r);
       },
       "error: installation receipt is not valid JSON"},
      {"receipt schema 2.0",
       [](ReleaseTree& t) {
         std::string r = t.receipt;
         r.replace(r.find("\"schemaVersion\":2"), 17, "\"schemaVersion\":2.0");
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", r);
       },
       "error: installation receipt is not valid JSON"},
      {"receipt schema 3",
       [](ReleaseTree& t) {
         std::string r = t.receipt;
         r.replace(r.find("\"schemaVersion\":2"), 17, "\"schemaVersion\":3");
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", r);
       },
       "error: installation receipt contract is invalid"},
      {"receipt without bin/quor",
       [](ReleaseTree& t) {
         std::string r = t.receipt;
         r.replace(r.find("\"bin/quor\","), 11, "");
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", r);
       },
       "error: installation receipt contract is invalid"},
      {"upper-case digest in the receipt",
       [](ReleaseTree& t) {
         std::string r = t.receipt;
         std::size_t at = r.find("\"catalogSha256\":\"") + 17;
         for (std::size_t i = at; i < at + 64; ++i) r[i] = static_cast<char>(std::toupper(r[i]));
         write_file(t.release_dir() + "/INSTALL-RECEIPT.json", r);
       },
       "error: installation receipt contract is invalid"},
  };
  for (const Tamper& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseTree t;
    t.build();
    c.change(t);
    EXPECT_EQ(locate_and_verify(t), c.expected);
  }
}

TEST(ReleaseVerify, ReceiptMustNameItsOwnVersionAndTarget) {
  ReleaseTree t;
  t.build();
  std::string moved = t.prefix + "/share/tessavirn-cli/releases/1.2.3/other-target";
  std::filesystem::rename(t.release_dir(), moved);
  EXPECT_EQ(locate_and_verify(t), "error: installation receipt does not match its release path");
}

TEST(ReleaseVerify, BuildSuffixIsAllowedInTheVersionOnly) {
  ReleaseTree ok;
  ok.version = "1.2.3+build.5";
  ok.build();
  EXPECT_EQ(locate_and_verify(ok), "ok " + digest(ok.catalog));

  ReleaseTree bad;
  bad.target = "1.2.3+build.5";
  bad.build();
  EXPECT_EQ(locate_and_verify(bad), "error: installation receipt contract is invalid");
}

TEST(ReleaseLocate, FindsExactlyOneMatchingRelease) {
  struct Case {
    const char* name;
    std::function<void(ReleaseTree&)> change;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"second version with an identical payload",
       [](ReleaseTree& t) {
         std::string other = t.prefix + "/share/tessavirn-cli/releases/1.2.4/" + t.target;
         std::filesystem::create_directories(other + "/payload");
         write_file(other + "/payload/quor", t.quor_bytes, 0755);
       },
       "error: installed quor must match exactly one versioned signed release payload"},
      {"leftover staging directory without a payload",
       [](ReleaseTree& t) {
         std::filesystem::create_directories(t.prefix + "/share/tessavirn-cli/releases/1.2.3/.install-abc");
       },
       "error: installed release quor payload is missing"},
      {"symbolic link among the versions",
       [](ReleaseTree& t) {
         std::filesystem::create_directory_symlink(t.prefix + "/share/tessavirn-cli/releases/1.2.3",
                                                   t.prefix + "/share/tessavirn-cli/releases/9.9.9");
       },
       "error: installed release versions contain an unsafe entry"},
      {"running program differs from every payload",
       [](ReleaseTree& t) { write_file(t.executable(), t.quor_bytes + "x", 0755); },
       "error: installed quor must match exactly one versioned signed release payload"},
      {"running program not below bin",
       [](ReleaseTree& t) {
         std::filesystem::create_directories(t.prefix + "/sbin");
         write_file(t.prefix + "/sbin/quor", t.quor_bytes, 0755);
         t.program_name = "../sbin/quor";
       },
       "error: installed quor binary is not below PREFIX/bin"},
      {"running program with another name",
       [](ReleaseTree& t) {
         write_file(t.prefix + "/bin/quor-rtl", t.quor_bytes, 0755);
         t.program_name = "quor-rtl";
       },
       "error: capability discovery must run from the installed quor binary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseTree t;
    t.build();
    c.change(t);
    EXPECT_EQ(locate_and_verify(t), c.expected);
  }
}

TEST(ReleaseLocate, ResolvedNameDecidesForALinkedProgram) {
  ReleaseTree t;
  t.build();
  std::filesystem::create_symlink(t.executable(), t.prefix + "/qq");
  quor_cli::release::ReleaseSettings s;
  s.executable = t.prefix + "/qq";
  auto located = InstalledRelease::locate(s);
  ASSERT_TRUE(located) << located.error().text();
  EXPECT_EQ(located->executable, t.executable());
}

TEST(ReleaseLocate, BoundsTheNumberOfVersions) {
  for (int extra : {63, 64}) {
    SCOPED_TRACE(extra);
    ReleaseTree t;
    t.build();
    for (int i = 0; i < extra; ++i) {
      std::string v = t.prefix + "/share/tessavirn-cli/releases/0.0." + std::to_string(i);
      std::filesystem::create_directories(v);
    }
    EXPECT_EQ(locate_and_verify(t), extra == 63 ? "ok " + digest(t.catalog)
                                                : "error: installed release versions exceed the supported bound");
  }
}

TEST(ReleaseVerify, MissingOpensslCannotNormalizeTheKey) {
  ReleaseTree t;
  t.build();
  auto s = t.settings();
  s.openssl = t.prefix + "/no-such-openssl";
  auto located = InstalledRelease::locate(s);
  ASSERT_TRUE(located);
  auto verified = verify_installed_release(*located, s);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text(), "installed trusted public key could not be normalized");
}

}  // namespace
