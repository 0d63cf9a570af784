// Pinned inputs notice changes made while a command holds them. The changes
// are made in-process between open and verification.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/testing/testing.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/scoped_input.hpp"
#include "qj/qj_io/eda_artifact_inspect/documents.hpp"
#include "base/hash/sha256.hpp"

namespace {

using namespace quor_eda_artifact_inspect;

// Runs the test body with the workspace as the current directory.
class InWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    ws_.write("d/in.txt", "abc");
    std::filesystem::current_path(ws_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  struct Held {
    ScopedRoot root;
    ScopedInput input;
  };
  Held open(std::string_view path) {
    auto parts = validate_scoped_input_path(path);
    EXPECT_TRUE(parts);
    auto root = ScopedRoot::open();
    EXPECT_TRUE(root);
    auto in = ScopedInput::open_validated(root->fd.get(), *parts);
    EXPECT_TRUE(in) << in.error().message;
    return Held{std::move(*root), std::move(*in)};
  }
  quor_testing::TempWorkspace ws_;
  std::filesystem::path old_;
};

TEST_F(InWorkspace, UnchangedInputVerifies) {
  auto h = open("d/in.txt");
  EXPECT_EQ(*h.input.read_bytes(3), "abc");
  EXPECT_TRUE(h.input.verify(h.root));
  EXPECT_TRUE(h.input.verify_transaction_fence(h.root));
  EXPECT_EQ(h.input.read_bytes(2).error().message, "input exceeds 2 bytes");
}

TEST_F(InWorkspace, TouchedFileFailsVerification) {
  auto h = open("d/in.txt");
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "d/in.txt", times, 0), 0);
  auto v = h.input.verify(h.root);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().category, "input_snapshot_changed");
  EXPECT_EQ(v.error().exit_code, 3);
  EXPECT_EQ(v.error().message, "input file changed while it was being inspected");
}

TEST_F(InWorkspace, NewFileInTheRootFailsVerification) {
  auto h = open("d/in.txt");
  std::filesystem::create_directory("new");
  auto v = h.input.verify(h.root);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "workspace root changed while the input was being inspected");
}

TEST_F(InWorkspace, ReplacedFileWithEqualBytesFailsVerification) {
  auto h = open("d/in.txt");
  std::filesystem::rename("d/in.txt", "d/old.txt");
  ws_.write("d/in.txt", "abc");
  auto v = h.input.verify(h.root);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "input file changed while it was being inspected");
}

TEST_F(InWorkspace, PathLimitsAreInclusive) {
  std::string longest;
  for (int i = 0; i < 16; ++i) longest += std::string(254, 'a') + "/";
  longest += std::string(16, 'a');
  ASSERT_EQ(longest.size(), 4096u);
  EXPECT_TRUE(validate_scoped_input_path(longest));
  EXPECT_FALSE(validate_scoped_input_path(std::string(4097, 'a')));
  std::string deep = "a";
  for (int i = 0; i < 63; ++i) deep += "/a";
  EXPECT_TRUE(validate_scoped_input_path(deep));
  EXPECT_TRUE(validate_scoped_input_path(std::string(255, 'b')));
}

TEST(RequestIdentity, StreamedDigestEqualsTheWrittenRequest) {
  namespace ins = qj_io::eda_artifact_inspect;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>((i * 131) & 0xFF));
  auto req = ins::EdaArtifactInspectRequestV1::create(ins::EdaArtifactInspectFormatV1::KicadPcb, bytes);
  std::string text = "{\"schema\":\"eda.artifact-inspect.request.v1\",\"format\":\"kicad_pcb\",\"input_bytes\":[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  text += "]}";
  EXPECT_EQ(ins::request_sha256(req), quor_base::hash::sha256_hex(text));
  auto other = ins::EdaArtifactInspectRequestV1::create(ins::EdaArtifactInspectFormatV1::Sdc, bytes);
  EXPECT_NE(ins::request_sha256(other), ins::request_sha256(req));
}

}  // namespace
