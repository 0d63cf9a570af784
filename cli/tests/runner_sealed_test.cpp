// Required siblings: file tests, the authentication decision, and the sealed
// in-memory snapshot that runs instead of the file on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/hash/sha256.hpp"
#include "cli/runner/launch.hpp"
#include "cli/runner/required_sibling.hpp"
#include "cli/runner/sealed_snapshot.hpp"
#include "cli/tests/runner_support.hpp"

namespace {

using namespace quor_cli::runner;
using runner_test::EnvGuard;
using runner_test::Install;
using runner_test::invocation;

LocalEngineExecutionReceipt run_required(const Install& inst, const std::string& program,
                                         std::vector<std::string> args = {}) {
  return run_packaged_local_engine(inst.host(), invocation(program, std::move(args)), runner_test::null_input(), true,
                                   false);
}

TEST(RunnerSealed, RequiredSiblingRunsFromItsSealedSnapshot) {
  Install inst;
  // $0 is the path the kernel was given: the snapshot's descriptor path.
  std::string engine = inst.engine("quor-physical-runner", "echo \"$0\" \"$@\"");
  auto r = run_required(inst, "quor-physical-runner", {"--x"});
  EXPECT_EQ(r.status(), "completed");
  EXPECT_EQ(r.resolution(), "sibling");
  EXPECT_EQ(r.executable(), engine);
  EXPECT_EQ(r.stdout_bytes().rfind("/proc/self/fd/", 0), 0u) << r.stdout_bytes();
  EXPECT_NE(r.stdout_bytes().find(" run --x\n"), std::string::npos);

  // A real program copied beside quor runs the same way.
  std::string echo = inst.engine_copy("quor-eda-artifact-inspect", "/bin/echo");
  auto copied = run_required(inst, "quor-eda-artifact-inspect", {"hello"});
  EXPECT_EQ(copied.status(), "completed") << copied.stderr_bytes();
  EXPECT_EQ(copied.stdout_bytes(), "run hello\n");
  EXPECT_EQ(copied.executable(), echo);
}

TEST(RunnerSealed, SiblingFileTestsRefuseInOrder) {
  Install inst;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string status;
    int exit_code;
    std::string message;
  };
  const std::string p = "quor-physical-runner";
  const std::string script = "#!/bin/sh\necho ok\n";
  auto plain = [&](mode_t mode) {
    return [&, mode](const std::string& path) {
      inst.write("prefix/bin/" + p, script, mode);
      (void)path;
    };
  };
  Case cases[] = {
      {"missing", [](const std::string&) {}, "unavailable", 127,
       "required packaged local engine sibling quor-physical-runner was not found beside quor"},
      {"symbolic link to a program",
       [&](const std::string& path) {
         inst.write("elsewhere", script, 0755);
         std::filesystem::create_symlink(inst.root() + "/elsewhere", path);
       },
       "failed", 126, "required packaged local engine sibling quor-physical-runner is not a regular file"},
      {"second hard link",
       [&](const std::string& path) {
         inst.write("prefix/bin/" + p, script, 0755);
         std::filesystem::create_hard_link(path, inst.root() + "/second-link");
       },
       "failed", 126, "required packaged local engine sibling quor-physical-runner must have exactly one hard link"},
      {"set-group-ID alone", plain(02755), "failed", 126,
       "required packaged local engine sibling quor-physical-runner must not have set-user-ID or set-group-ID bits"},
      {"set-user-ID", plain(04755), "failed", 126,
       "required packaged local engine sibling quor-physical-runner must not have set-user-ID or set-group-ID bits"},
      {"no execute bit", plain(0644), "failed", 126,
       "required packaged local engine sibling quor-physical-runner is not executable"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = inst.engine_path(p);
    c.make(path);
    auto r = run_required(inst, p);
    EXPECT_EQ(r.status(), c.status);
    EXPECT_EQ(r.resolution(), "sibling");
    EXPECT_EQ(r.executable(), p);
    EXPECT_EQ(r.exit_code(), c.exit_code);
    EXPECT_EQ(r.stderr_bytes(), c.message);
    EXPECT_EQ(r.stdout_bytes(), "");
    std::filesystem::remove(path);
    std::filesystem::remove(inst.root() + "/second-link");
  }
  // Owner execute alone is enough.
  inst.write("prefix/bin/" + p, script, 0100 | 0400);
  EXPECT_EQ(run_required(inst, p).stdout_bytes(), "ok\n");
}

TEST(RunnerSealed, UnsignedEnginesAreAllowedOnlyWithoutAReleaseTree) {
  Install inst;
  inst.place_quor();
  inst.engine("quor-xls", "echo xls");
  const std::string refused_missing_root =
      "installed local engine quor-xls authentication failed: installed release root is missing";
  struct Case {
    const char* name;
    std::optional<std::string> value;
    bool release_tree;
    std::string out, err;
  };
  const Case cases[] = {
      {"allowed without a release tree", "1", false, "run\n", ""},
      {"unset", std::nullopt, false, "", refused_missing_root},
      {"true", "true", false, "", refused_missing_root},
      {"01", "01", false, "", refused_missing_root},
      {"1 and a blank", "1 ", false, "", refused_missing_root},
      {"empty", "", false, "", refused_missing_root},
      {"allowed but a release tree exists", "1", true, "",
       "installed local engine quor-xls authentication failed: installed quor must match exactly one versioned "
       "signed release payload"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvGuard allow(kAllowUnsignedVariable, c.value);
    if (c.release_tree) std::filesystem::create_directories(inst.root() + "/prefix/share/tessavirn-cli/releases");
    inst.engine("quor-xls", "echo \"$@\"");
    auto r = run_required(inst, "quor-xls");
    EXPECT_EQ(r.stdout_bytes(), c.out);
    EXPECT_EQ(r.stderr_bytes(), c.err);
    EXPECT_EQ(r.exit_code(), c.err.empty() ? 0 : 126);
    std::filesystem::remove(inst.engine_path("quor-xls"));
  }
}

TEST(RunnerSealed, OnlyTheSevenNamesAreAuthenticated) {
  for (auto name : {"quor-cx", "quor-xls", "quor-compute", "quor-rtl-cuda", "quor-qj-runner", "quor-packed-cuda",
                    "quor-ide-workspace"})
    EXPECT_TRUE(is_authenticated_engine_program(name)) << name;
  for (auto name : {"quor-physical-runner", "Quor-xls", "quor-xl", "quor-xlss", "quor-eda-artifact-inspect"})
    EXPECT_FALSE(is_authenticated_engine_program(name)) << name;

  // Outside the set the variable is not consulted at all.
  Install inst;
  inst.engine("quor-physical-runner", "echo ok");
  EnvGuard allow(kAllowUnsignedVariable, std::nullopt);
  EXPECT_EQ(run_required(inst, "quor-physical-runner").stdout_bytes(), "ok\n");
}

TEST(RunnerSealed, ReleaseTreePresenceCountsEveryFailureButAbsence) {
  Install inst;
  EXPECT_FALSE(release_tree_present(inst.root() + "/none"));
  std::filesystem::create_directories(inst.root() + "/locked/inner");
  EXPECT_TRUE(release_tree_present(inst.root() + "/locked/inner"));
  inst.write("file", "x");
  EXPECT_TRUE(release_tree_present(inst.root() + "/file/below"));  // not a directory: present
}

TEST(RunnerSealed, ChangeOfTheSiblingDuringTheRunDropsItsOutput) {
  Install inst;
  std::string path = inst.engine_path("quor-physical-runner");
  inst.engine("quor-physical-runner", "echo output; touch -d '2001-01-01' '" + path + "'");
  auto touched = run_required(inst, "quor-physical-runner");
  EXPECT_EQ(touched.status(), "failed");
  EXPECT_EQ(touched.exit_code(), 126);
  EXPECT_EQ(touched.stdout_bytes(), "");
  EXPECT_EQ(touched.executable(), path);
  EXPECT_EQ(touched.stderr_bytes(),
            "required packaged local engine sibling quor-physical-runner changed during execution: required packaged "
            "local engine sibling changed during execution");

  // Reading the file only moves its access time.
  std::filesystem::remove(path);
  inst.engine("quor-physical-runner", "cat '" + path + "' >/dev/null; echo fine");
  auto read = run_required(inst, "quor-physical-runner");
  EXPECT_EQ(read.status(), "completed");
  EXPECT_EQ(read.stdout_bytes(), "fine\n");
}

quor_base::fs::FileStat lstat_of(const std::string& path) {
  auto st = quor_base::fs::lstat_at(AT_FDCWD, path);
  EXPECT_TRUE(st.has_value());
  return st.value_or(quor_base::fs::FileStat{});
}

TEST(RunnerSealed, SealingChecksTheFileAgainstItsResolutionStatus) {
  Install inst;
  const std::string p = "quor-physical-runner";
  std::string path = inst.engine(p, "echo one");
  quor_base::fs::FileStat seen = lstat_of(path);

  // A symbolic link swapped in after resolution fails at the open.
  std::filesystem::rename(path, inst.root() + "/moved");
  std::filesystem::create_symlink(inst.root() + "/moved", path);
  auto linked = seal_required_sibling(path, p, seen);
  ASSERT_FALSE(linked.has_value());
  EXPECT_EQ(linked.error().message,
            "required packaged local engine sibling quor-physical-runner changed before launch: Too many levels of "
            "symbolic links (os error 40)");
  EXPECT_EQ(linked.error().exit_code, 126);
  std::filesystem::remove(path);
  std::filesystem::rename(inst.root() + "/moved", path);

  // A rewrite in place moves the modification time.
  seen = lstat_of(path);
  inst.write("prefix/bin/" + p, "#!/bin/sh\necho two\n", 0755);
  auto rewritten = seal_required_sibling(path, p, seen);
  ASSERT_FALSE(rewritten.has_value());
  EXPECT_EQ(rewritten.error().message, "required packaged local engine sibling quor-physical-runner changed before launch");

  // Over the byte limit nothing is opened.
  quor_base::fs::FileStat huge = lstat_of(path);
  huge.size = kSiblingMaxBytes + 1;
  auto over = seal_required_sibling(path, p, huge);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "required packaged local engine sibling quor-physical-runner exceeds its byte limit");
}

TEST(RunnerSealed, SnapshotIsImmutableAndHashed) {
  Install inst;
  std::string empty = inst.write("prefix/bin/quor-empty", "", 0755);
  auto sealed_empty = seal_required_sibling(empty, "quor-empty", lstat_of(empty));
  ASSERT_TRUE(sealed_empty.has_value()) << sealed_empty.error().message;
  EXPECT_EQ(quor_base::hash::hex_lower(std::string_view(
                reinterpret_cast<const char*>(sealed_empty->sealed->digest.data()), 32)),
            quor_base::hash::sha256_hex(""));

  std::string path = inst.engine("quor-physical-runner", "echo sealed");
  auto engine = seal_required_sibling(path, "quor-physical-runner", lstat_of(path));
  ASSERT_TRUE(engine.has_value()) << engine.error().message;
  const auto& s = *engine->sealed;
  const std::uint64_t size = s.identity.size;
  EXPECT_EQ(size, 22u);  // "#!/bin/sh\necho sealed\n"
  struct stat st;
  ASSERT_EQ(::fstat(s.snapshot.get(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0500u);
  EXPECT_EQ(::write(s.snapshot.get(), "x", 1), -1);
  EXPECT_EQ(::ftruncate(s.snapshot.get(), 0), -1);
  EXPECT_TRUE(verify_sealed_snapshot(s.snapshot.get(), size, s.digest).has_value());
  auto wrong = s.digest;
  wrong[0] ^= 1;
  auto mismatch = verify_sealed_snapshot(s.snapshot.get(), size, wrong);
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().text, kSnapshotDigestMismatch);
  auto short_size = verify_sealed_snapshot(s.snapshot.get(), size - 1, s.digest);
  ASSERT_FALSE(short_size.has_value());
  EXPECT_EQ(short_size.error().text, kSnapshotInvalid);

  // An in-memory copy with the same bytes but only some seals.
  int partial = ::memfd_create("partial", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(partial, 0);
  std::string bytes = "#!/bin/sh\necho sealed\n";
  ASSERT_EQ(::write(partial, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::fchmod(partial, 0500), 0);
  ASSERT_EQ(::fcntl(partial, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK), 0);
  auto unsealed = verify_sealed_snapshot(partial, size, s.digest);
  ::close(partial);
  ASSERT_FALSE(unsealed.has_value());
  EXPECT_EQ(unsealed.error().text, kSnapshotNotImmutable);

  // The file on disk is no snapshot (whether or not its file system can
  // carry seals at all).
  int plain = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(verify_sealed_snapshot(plain, size, s.digest).has_value());
  ::close(plain);

  EXPECT_TRUE(verify_sibling_unchanged(*engine).has_value());
  ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
  EXPECT_FALSE(verify_sibling_unchanged(*engine).has_value());
}

TEST(RunnerSealed, HashingNoticesAFileOfAnotherLength) {
  Install inst;
  std::string path = inst.write("data", "0123456789");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto whole = hash_executable_descriptor(fd, 10);
  ASSERT_TRUE(whole.has_value());
  auto longer = hash_executable_descriptor(fd, 11);
  ASSERT_FALSE(longer.has_value());
  EXPECT_EQ(longer.error().kind, IoKind::UnexpectedEof);
  EXPECT_EQ(longer.error().text, kSiblingChangedWhileHashing);
  auto shorter = hash_executable_descriptor(fd, 9);
  ASSERT_FALSE(shorter.has_value());
  EXPECT_EQ(shorter.error().kind, IoKind::InvalidData);
  auto huge = hash_executable_descriptor(fd, kSiblingMaxBytes + 1);
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().text, kSiblingExceedsLimit);
  ::close(fd);
}

}  // namespace

namespace {

TEST(RunnerSealed, SiblingOfExactlyTheByteLimitIsSealed) {
  Install inst;
  // A sparse file: the bytes are zeros, only the size matters here.
  std::string path = inst.write("prefix/bin/quor-big", "", 0755);
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kSiblingMaxBytes)), 0);
  auto sealed = seal_required_sibling(path, "quor-big", lstat_of(path));
  ASSERT_TRUE(sealed.has_value()) << sealed.error().message;
  EXPECT_EQ(sealed->sealed->identity.size, kSiblingMaxBytes);
  EXPECT_TRUE(verify_sibling_unchanged(*sealed).has_value());
}

}  // namespace
