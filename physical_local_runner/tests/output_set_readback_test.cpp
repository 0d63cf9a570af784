#include "physical_local_runner/readback/output_set_readback.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/testing.hpp"
#include "physical_local_runner/tests/output_set_fixture.hpp"

namespace {

namespace fx = output_set_fixture;
namespace rb = quor_physical_local_runner::readback;
using rb::ReadbackError;

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ReadbackRun {
  quor_testing::TempWorkspace ws;
  fx::SetFiles files;
  std::string set_dir;

  explicit ReadbackRun(fx::SetFiles f) : files(std::move(f)) { set_dir = fx::write_set(ws, files); }
  std::string path(std::string_view name) const { return set_dir + std::string(name); }
  rb::ReadbackResult<rb::PhysicalLocalOutputSetReadbackV0> read(
      const rb::OutputSetDocumentDecoders& decoders = fx::decoders()) const {
    return rb::read_physical_local_output_set(ws.path(), files.job, files.set_sha256(), decoders);
  }
};

TEST(OutputSetReadback, ReadsAHandWrittenSetIntoItsSummary) {
  const auto docs = fx::unit_site_documents();
  ReadbackRun run(fx::files_of(docs));
  auto readback = run.read();
  ASSERT_TRUE(readback) << static_cast<int>(readback.error());
  EXPECT_EQ(readback->manifest, run.files.manifest);
  EXPECT_EQ(readback->run_envelope.facts, docs.envelope);
  EXPECT_EQ(readback->layout_ir, docs.layout);
  EXPECT_FALSE(readback->placed_pin_access);

  auto summary = rb::read_physical_local_output_set_summary(run.ws.path(), run.files.job, run.files.set_sha256(),
                                                            fx::decoders());
  ASSERT_TRUE(summary);
  EXPECT_EQ(quor_json::to_compact(*summary),
            "{\"schema\":\"tessavirn.physical.local-readback-summary.v0\",\"job_sha256\":\"" + fx::kJob +
                "\",\"set_sha256\":\"" + run.files.set_sha256() +
                "\",\"run_kind\":\"synthetic_unit_site_placement.v0\","
                "\"layout_producer_id\":\"quor_physical_synthetic_unit_site_placement\","
                "\"layout_producer_version\":\"0.1.0\","
                "\"numeric_policy_id\":\"physical-synthetic-unit-site-placement-exact.v0\",\"layout_sha256\":\"" +
                fx::sha(run.files.layout) + "\",\"geometry_sha256\":\"" + docs.layout.geometry_sha256 +
                "\",\"connectivity_sha256\":\"" + docs.layout.connectivity_sha256 +
                "\",\"stage_count\":2,\"capability_count\":2,\"instance_count\":2}");
}

TEST(OutputSetReadback, ReadsBothPinDocumentsOfAPinTrackSet) {
  const auto docs = fx::pin_track_documents();
  ReadbackRun run(fx::files_of(docs));
  auto readback = run.read();
  ASSERT_TRUE(readback) << static_cast<int>(readback.error());
  ASSERT_TRUE(readback->placed_pin_access && readback->pin_track_access_qualification);
  EXPECT_EQ(readback->placed_pin_access->facts, *docs.pin_access);
  EXPECT_EQ(readback->pin_track_access_qualification->facts, *docs.pin_track);
}

TEST(OutputSetReadback, RefusesMalformedIdentitiesBeforeOpeningAnything) {
  ReadbackRun run(fx::files_of(fx::unit_site_documents()));
  const std::string set = run.files.set_sha256();
  std::string upper = set;
  upper[0] = 'A';
  for (const auto& [job, s] : std::vector<std::pair<std::string, std::string>>{
           {run.files.job, upper}, {run.files.job, set.substr(1)}, {run.files.job + "0", set}}) {
    EXPECT_EQ(rb::read_physical_local_output_set(run.ws.path(), job, s, fx::decoders()).error(),
              ReadbackError::InvalidSha256);
  }
  // Even an invalid root comes second.
  EXPECT_EQ(rb::read_physical_local_output_set("relative", run.files.job, upper, fx::decoders()).error(),
            ReadbackError::InvalidSha256);
  EXPECT_EQ(rb::read_physical_local_output_set("relative", run.files.job, set, fx::decoders()).error(),
            ReadbackError::InvalidWorkspaceRoot);
}

// One damaged variant of the set per failure kind, each built from the good
// files by one change.
TEST(OutputSetReadback, EachDamagedSetFailsWithItsKind) {
  struct Case {
    const char* name;
    std::function<void(fx::SetFiles&)> edit_files;          // before writing
    std::function<void(const std::string& set_dir)> edit_dir;  // after writing
    ReadbackError expected;
  };
  const std::vector<Case> cases = {
      {"an extra empty file", nullptr, [](const std::string& d) { write_file(d + "notes.txt", ""); },
       ReadbackError::NotExactFileSet},
      {"an editor's backup", nullptr,
       [](const std::string& d) { write_file(d + "layout-ir.json~", "x"); },
       ReadbackError::NotExactFileSet},
      {"a subdirectory", nullptr, [](const std::string& d) { ::mkdir((d + "sub").c_str(), 0700); },
       ReadbackError::NotExactFileSet},
      {"a link under another name", nullptr,
       [](const std::string& d) { ASSERT_EQ(::symlink("layout-ir.json", (d + "other").c_str()), 0); },
       ReadbackError::NotExactFileSet},
      {"the run envelope missing", nullptr,
       [](const std::string& d) { ::unlink((d + "physical-run-envelope.json").c_str()); },
       ReadbackError::NotExactFileSet},
      {"a pin-track file without pin access", nullptr,
       [](const std::string& d) {
         write_file(d + "placed-standard-cell-pin-track-access-qualification.json", "{}");
       },
       ReadbackError::NotExactFileSet},
      {"a pin access file in a unit-site set", nullptr,
       [](const std::string& d) { write_file(d + "placed-standard-cell-pin-access.json", "{}"); },
       ReadbackError::NotExactFileSet},
      {"the layout as a link", nullptr,
       [](const std::string& d) {
         ASSERT_EQ(::rename((d + "layout-ir.json").c_str(), (d + "../real-layout").c_str()), 0);
         ASSERT_EQ(::symlink("../real-layout", (d + "layout-ir.json").c_str()), 0);
       },
       ReadbackError::Io},
      {"the layout as a named pipe", nullptr,
       [](const std::string& d) {
         ::unlink((d + "layout-ir.json").c_str());
         ASSERT_EQ(::mkfifo((d + "layout-ir.json").c_str(), 0600), 0);
       },
       ReadbackError::Io},
      {"a manifest over its limit",
       [](fx::SetFiles& f) { f.manifest_bytes += std::string(65537 - f.manifest_bytes.size(), ' '); }, nullptr,
       ReadbackError::LimitExceeded},
      {"a manifest that is not the set identity", nullptr,
       [](const std::string& d) { write_file(d + ".tessavirn-output-set.json", "{}"); },
       ReadbackError::DigestMismatch},
      {"a manifest that does not parse", [](fx::SetFiles& f) { f.manifest_bytes = "{\"schema\":"; }, nullptr,
       ReadbackError::InvalidManifest},
      {"an entry of size zero",
       [](fx::SetFiles& f) {
         f.manifest.outputs[1].size_bytes = 0;
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidManifest},
      {"another job in the manifest",
       [](fx::SetFiles& f) {
         f.manifest.job_sha256 = std::string(64, 'e');
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidManifest},
      {"a runner version of another build",
       [](fx::SetFiles& f) {
         f.manifest.runner_version = "0.1.0-qualified-release";
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidManifest},
      {"a pin access policy over two files",
       [](fx::SetFiles& f) {
         f.manifest.numeric_policy_id = "physical-synthetic-standard-cell-pin-access-projection-exact.v0";
         f.manifest.outputs.push_back(fx::entry(2, "{}"));
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::NotExactFileSet},
      {"a newline after the manifest", [](fx::SetFiles& f) { f.manifest_bytes += "\n"; }, nullptr,
       ReadbackError::NonCanonicalManifest},
      {"a pretty-printed manifest", [](fx::SetFiles& f) { f.manifest_bytes = quor_json::to_indented(f.manifest); },
       nullptr, ReadbackError::NonCanonicalManifest},
      {"a run envelope one byte longer than recorded", [](fx::SetFiles& f) { f.envelope += " "; }, nullptr,
       ReadbackError::SizeMismatch},
      {"a run envelope with other bytes of its size",
       [](fx::SetFiles& f) { f.envelope[f.envelope.size() - 2] = '"'; }, nullptr, ReadbackError::DigestMismatch},
      {"a run envelope that does not parse",
       [](fx::SetFiles& f) {
         f.envelope = "[]";
         f.manifest.outputs[1] = fx::entry(1, f.envelope);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidRunEnvelope},
      {"a run envelope of an unknown run kind",
       [](fx::SetFiles& f) {
         auto e = *quor_eda_artifacts::PhysicalRunEnvelopeV0::read_json(f.envelope);
         e.run_kind = "synthetic_unit_site_placement.v9";
         f.envelope = quor_json::to_compact(e);
         f.manifest.outputs[1] = fx::entry(1, f.envelope);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidRunEnvelope},
      {"a run envelope with blanks",
       [](fx::SetFiles& f) {
         f.envelope = " " + f.envelope;
         f.manifest.outputs[1] = fx::entry(1, f.envelope);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::NonCanonicalRunEnvelope},
      {"a layout that does not validate",
       [](fx::SetFiles& f) {
         auto layout = *quor_eda_artifacts::layout_ir::LayoutIrV0::read_json(f.layout);
         layout.geometry_sha256 = std::string(64, '0');
         f.layout = layout.write_json();
         f.manifest.outputs[0] = fx::entry(0, f.layout);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::InvalidLayoutIr},
      {"a layout with a trailing newline",
       [](fx::SetFiles& f) {
         f.layout += "\n";
         f.manifest.outputs[0] = fx::entry(0, f.layout);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::NonCanonicalLayoutIr},
      {"an envelope of another job",
       [](fx::SetFiles& f) {
         auto e = *quor_eda_artifacts::PhysicalRunEnvelopeV0::read_json(f.envelope);
         e.job_sha256 = std::string(64, 'e');
         f.envelope = *e.canonical_json_bytes();
         f.manifest.outputs[1] = fx::entry(1, f.envelope);
         f.rewrite_manifest();
       },
       nullptr, ReadbackError::IdentityMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx::SetFiles files = fx::files_of(fx::unit_site_documents());
    if (c.edit_files) c.edit_files(files);
    ReadbackRun run(files);
    if (c.edit_dir) c.edit_dir(run.set_dir);
    auto r = run.read();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST(OutputSetReadback, DamagedPinDocumentsFailWithTheirKinds) {
  struct Case {
    const char* name;
    std::function<void(fx::SetFiles&)> edit;
    ReadbackError expected;
  };
  auto reentry = [](fx::SetFiles& f) {
    f.manifest.outputs[2] = fx::entry(2, *f.pin_access);
    f.manifest.outputs[3] = fx::entry(3, *f.pin_track);
    f.rewrite_manifest();
  };
  const std::vector<Case> cases = {
      {"pin access that does not parse", [&](fx::SetFiles& f) { *f.pin_access = "{}", reentry(f); },
       ReadbackError::InvalidPlacedPinAccess},
      {"pin access with blanks", [&](fx::SetFiles& f) { *f.pin_access += " ", reentry(f); },
       ReadbackError::NonCanonicalPlacedPinAccess},
      {"pin-track access that does not parse", [&](fx::SetFiles& f) { *f.pin_track = "{}", reentry(f); },
       ReadbackError::InvalidPinTrackAccessQualification},
      {"pin-track access with blanks", [&](fx::SetFiles& f) { *f.pin_track += "\n", reentry(f); },
       ReadbackError::NonCanonicalPinTrackAccessQualification},
      {"pin-track access over another process target",
       [&](fx::SetFiles& f) {
         auto t = *quor_json::read<rb::PinTrackAccessQualificationFacts>(*f.pin_track);
         t.routing_layer_process_target_sha256 = std::string(64, '8');
         *f.pin_track = quor_json::to_compact(t);
         reentry(f);
       },
       ReadbackError::IdentityMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx::SetFiles files = fx::files_of(fx::pin_track_documents());
    c.edit(files);
    ReadbackRun run(files);
    EXPECT_EQ(run.read().error(), c.expected);
  }
}

TEST(OutputSetReadback, MissingDirectoriesAndLinkedOutputsAreIo) {
  ReadbackRun run(fx::files_of(fx::unit_site_documents()));
  EXPECT_EQ(rb::read_physical_local_output_set(run.ws.path(), std::string(64, 'c'), run.files.set_sha256(),
                                               fx::decoders())
                .error(),
            ReadbackError::Io);
  EXPECT_EQ(rb::read_physical_local_output_set(run.ws.path(), run.files.job, std::string(64, 'c'), fx::decoders())
                .error(),
            ReadbackError::Io);
  ASSERT_EQ(::rename(run.ws.file("outputs").c_str(), run.ws.file("real-outputs").c_str()), 0);
  ASSERT_EQ(::symlink("real-outputs", run.ws.file("outputs").c_str()), 0);
  EXPECT_EQ(run.read().error(), ReadbackError::Io);
}

TEST(OutputSetReadback, WithoutTheDocumentDecodersTheSetIsUnsupported) {
  ReadbackRun run(fx::files_of(fx::unit_site_documents()));
  EXPECT_EQ(run.read(rb::OutputSetDocumentDecoders{}).error(), ReadbackError::Unsupported);
}

// A change between the first and the second pass: a file touched, given a
// second link, or another file renamed over it.
TEST(OutputSetReadback, NoticesASetChangedWhileItIsRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& set_dir)> change;
  };
  const std::vector<Case> cases = {
      {"layout touched",
       [](const std::string& d) {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (d + "layout-ir.json").c_str(), times, 0), 0);
       }},
      {"layout linked twice",
       [](const std::string& d) { ASSERT_EQ(::link((d + "layout-ir.json").c_str(), (d + "../extra").c_str()), 0); }},
      {"envelope renamed over by a copy",
       [](const std::string& d) {
         const std::string bytes = read_file(d + "physical-run-envelope.json");
         write_file(d + "../copy", bytes);
         ASSERT_EQ(::rename((d + "../copy").c_str(), (d + "physical-run-envelope.json").c_str()), 0);
       }},
      {"manifest mode changed",
       [](const std::string& d) { ASSERT_EQ(::chmod((d + ".tessavirn-output-set.json").c_str(), 0400), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadbackRun run(fx::files_of(fx::unit_site_documents()));
    const std::string dir = run.set_dir;
    fx::during_readback() = [&] { c.change(dir); };
    EXPECT_EQ(run.read().error(), ReadbackError::Changed);
    fx::during_readback() = nullptr;
  }
}

TEST(OutputSetReadback, AFileGrownAfterItsSnapshotIsChanged) {
  fx::SetFiles files = fx::files_of(fx::unit_site_documents());
  ReadbackRun run(files);
  auto set = rb::open_physical_workspace_root(run.set_dir.substr(0, run.set_dir.size() - 1));
  ASSERT_TRUE(set);
  auto pinned = rb::PinnedOutputFile::open(set->get(), "layout-ir.json", rb::kLayoutIrLimit, rb::kPinStrictness);
  ASSERT_TRUE(pinned);
  {
    const int fd = ::open(run.path("layout-ir.json").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, " ", 1), 1);
    ::close(fd);
  }
  EXPECT_EQ(rb::pinning_error(pinned->read_bounded().error()), ReadbackError::Changed);
  auto small = rb::PinnedOutputFile::open(set->get(), "layout-ir.json", 8, rb::kPinStrictness);
  EXPECT_EQ(rb::pinning_error(small.error()), ReadbackError::LimitExceeded);
}

}  // namespace

namespace {

// The readback and committed-identities commands over a hand-written set:
// the summary, one damaged variant per category, and the identity list.
TEST(ReadbackCommands, PrintTheSummaryOrTheCategoryOfTheDamage) {
  const auto docs = fx::unit_site_documents();
  ReadbackRun run(fx::files_of(docs));
  auto expected = rb::read_physical_local_output_set_summary(run.ws.path(), run.files.job, run.files.set_sha256());
  ASSERT_TRUE(expected) << static_cast<int>(expected.error());
  const std::vector<std::string> args{"readback",     "--workspace-root", run.ws.path(), "--job-sha256",
                                      run.files.job, "--set-sha256",     run.files.set_sha256()};
  auto printed = quor_testing::run_program("quor-physical-runner", args);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out, quor_json::to_compact(*expected) + "\n");

  struct Case {
    const char* name;
    std::function<void(const std::string& set_dir)> damage;
    int status;
    std::string category;
  };
  const std::vector<Case> cases = {
      {"a changed envelope byte",
       [](const std::string& d) {
         std::string bytes = read_file(d + "physical-run-envelope.json");
         bytes[bytes.size() - 2] = ']';
         write_file(d + "physical-run-envelope.json", bytes);
       },
       30, "readback_digest_mismatch"},
      {"a longer layout",
       [](const std::string& d) { write_file(d + "layout-ir.json", read_file(d + "layout-ir.json") + " "); }, 29,
       "readback_size_mismatch"},
      {"an extra file", [](const std::string& d) { write_file(d + "extra", ""); }, 25, "readback_inexact_file_set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadbackRun damaged(fx::files_of(docs));
    c.damage(damaged.set_dir);
    auto r = quor_testing::run_program(
        "quor-physical-runner", {"readback", "--workspace-root", damaged.ws.path(), "--job-sha256",
                                 damaged.files.job, "--set-sha256", damaged.files.set_sha256()});
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find("\"category\":\"" + c.category + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  auto missing = quor_testing::run_program("quor-physical-runner",
                                           {"readback", "--workspace-root", run.ws.path(), "--job-sha256",
                                            std::string(64, 'c'), "--set-sha256", run.files.set_sha256()});
  EXPECT_EQ(missing.status, 23);
}

}  // namespace
