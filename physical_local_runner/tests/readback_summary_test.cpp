#include "physical_local_runner/readback_summary.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "physical_local_runner/tests/fd_fixture.hpp"

namespace pr = quor_physical_local_runner;
using E = pr::PhysicalLocalRunnerError;
using pr::testing::MemoryFile;

namespace {

pr::OutputSetSummarySource source() {
  pr::OutputSetSummarySource s;
  s.job_sha256 = "j";
  s.set_sha256 = "s";
  s.manifest.numeric_policy_id = "policy";
  s.manifest.outputs.push_back({"physical-layout-ir", "layout_ir", "layout-ir-0", "layout-digest", 10,
                                "layout-ir.json"});
  s.manifest.outputs.push_back({"physical-run-envelope", "run_evidence", "physical-run-envelope.v0",
                                "envelope-digest", 5, "physical-run-envelope.json"});
  return s;
}

// Runs the reader in `dir` so relative source paths resolve there.
struct InDirectory {
  explicit InDirectory(const std::string& dir) : previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~InDirectory() {
    EXPECT_EQ(::fchdir(previous), 0);
    ::close(previous);
  }
  int previous;
};

}  // namespace

TEST(ReadbackSummary, CopiesTheManifestsLayoutDigestAndCountsLists) {
  auto s = source();
  s.stage_evidence_count = 0;
  s.instance_count = 4294967295;
  auto summary = pr::summary_from_readback(s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->layout_sha256, "layout-digest");
  EXPECT_EQ(summary->numeric_policy_id, "policy");
  EXPECT_EQ(summary->stage_count, 0u);
  EXPECT_EQ(summary->instance_count, 4294967295u);
  EXPECT_EQ(summary->schema, "tessavirn.physical.local-readback-summary.v0");

  auto empty = source();
  empty.manifest.outputs.clear();
  EXPECT_EQ(pr::summary_from_readback(empty).error(), E::ReadbackIdentityMismatch);
  auto wide = source();
  wide.declared_capability_count = 4294967296;
  EXPECT_EQ(pr::summary_from_readback(wide).error(), E::ReadbackIdentityMismatch);
}

TEST(StoredResultReader, TakesStandardInputOnlyForAHyphen) {
  quor_testing::TempWorkspace ws;
  ws.write("-", "file");
  InDirectory here(ws.path());
  MemoryFile in("stdin");
  for (const char* stdin_path : {"-", "-/", "-//"}) {
    SCOPED_TRACE(stdin_path);
    ::lseek(in.fd(), 0, SEEK_SET);
    EXPECT_EQ(pr::read_physical_artifact_result(stdin_path, in.fd()).value(), "stdin");
  }
  EXPECT_EQ(pr::read_physical_artifact_result("./-", in.fd()).value(), "file");
}

TEST(StoredResultReader, RefusesAnythingButAPlainBoundedFile) {
  quor_testing::TempWorkspace ws;
  ws.write("result.json", "{}");
  ws.write("blank.json", "\n\n\n");
  ws.write("vtab.json", "\v");
  ASSERT_EQ(::symlink(ws.file("result.json").c_str(), ws.file("link.json").c_str()), 0);
  ASSERT_EQ(::mkfifo(ws.file("fifo").c_str(), 0600), 0);
  {
    int fd = ::open(ws.file("huge.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::ftruncate(fd, 67108865), 0);
    ::close(fd);
    fd = ::open(ws.file("limit.json").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::write(fd, "{", 1), 1);
    ASSERT_EQ(::ftruncate(fd, 67108864), 0);
    ::close(fd);
  }
  struct Case {
    const char* name;
    std::string path;
    std::optional<E> error;
  };
  const std::vector<Case> cases = {
      {"regular file", ws.file("result.json"), std::nullopt},
      {"vertical tab is not blank", ws.file("vtab.json"), std::nullopt},
      {"exactly the limit", ws.file("limit.json"), std::nullopt},
      {"symbolic link", ws.file("link.json"), E::InvalidJob},
      {"directory", ws.path(), E::InvalidJob},
      {"named pipe", ws.file("fifo"), E::InvalidJob},
      {"one byte over the limit", ws.file("huge.json"), E::InvalidJob},
      {"blank", ws.file("blank.json"), E::EmptyInput},
      {"missing", ws.file("missing.json"), E::InputIo},
  };
  MemoryFile in("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = pr::read_physical_artifact_result(c.path, in.fd());
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), *c.error);
    } else {
      EXPECT_TRUE(r);
    }
  }
  MemoryFile big(std::string(67108865, ' '));
  EXPECT_EQ(pr::read_physical_artifact_result("-", big.fd()).error(), E::InputTooLarge);
}
