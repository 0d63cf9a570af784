// The artifact commands: store a receipt, list the store, show one entry,
// and store a GDS receipt together with the source it was made from after
// the store has inspected that source again.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/err/error.hpp"
#include "base/text/text.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/command.hpp"
#include "qj/qj_io/bin/quor_eda_artifact_inspect/scoped_input.hpp"
#include "qj/qj_io/eda_artifact_inspect_store/store.hpp"

namespace quor_eda_artifact_inspect {
namespace {

namespace st = qj_io::eda_artifact_inspect_store;
using quor_base::Bytes;
using quor_base::ByteView;

CommandError usage() { return command_error(category::kUsage, std::string(kUsageText)); }
CommandError store_error(const st::EdaArtifactInspectStoreError& e) {
  return command_error(category::kArtifactStore, e.message());
}

CommandResult<void> write_json_text(int fd, std::string text) { return write_raw_result(fd, std::move(text)); }

CommandResult<std::vector<std::string>> validate_gds_source_replay_path(ByteView path) {
  if (!quor_base::text::valid_utf8(path))
    return std::unexpected(command_error(category::kInputPathInvalid, "GDS source replay path must be valid UTF-8"));
  bool drive = path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
               path[1] == ':';
  if (path.find('\\') != ByteView::npos || drive)
    return std::unexpected(command_error(category::kInputPathInvalid,
                                         "GDS source replay path must use portable project-relative components"));
  return validate_scoped_input_path(path);
}

CommandResult<void> preflight_gds_source_replay(const ScopedInput& receipt, const ScopedInput& source) {
  auto r = static_cast<std::uint64_t>(receipt.snapshot.size);
  auto s = static_cast<std::uint64_t>(source.snapshot.size);
  auto fail = [](const char* m) { return std::unexpected(command_error(category::kInputPathInvalid, m)); };
  if (r > UINT64_MAX - s) return fail("GDS source replay aggregate byte length overflow");
  if (r + s > st::kReplayAggregateLimit) return fail("GDS source replay aggregate exceeds 134217728 bytes");
  if (r == 0) return fail("receipt file is empty");
  if (r > st::kReceiptFileLimit) return fail("receipt exceeds 67108865 bytes");
  if (s == 0) return fail("GDS source file is empty");
  if (s > st::kResultLimit) return fail("GDS source exceeds 67108864 bytes");
  return {};
}

CommandResult<st::EdaArtifactInspectManifestV1> store_scoped_gds_source_replay(const Bytes& receipt_path,
                                                                              const Bytes& source_path) {
  auto r_parts = validate_gds_source_replay_path(receipt_path);
  if (!r_parts) return std::unexpected(std::move(r_parts.error()));
  auto s_parts = validate_gds_source_replay_path(source_path);
  if (!s_parts) return std::unexpected(std::move(s_parts.error()));
  auto root = ScopedRoot::open();
  if (!root) return std::unexpected(std::move(root.error()));
  int dup = ::fcntl(root->fd.get(), F_DUPFD_CLOEXEC, 0);
  if (dup < 0)
    return std::unexpected(command_error(category::kInputSnapshotChanged,
                                         "cannot retain workspace root for artifact store: " + quor_base::os_error_text(errno)));
  auto store = st::EdaArtifactInspectStore::open_from_workspace_file(".", quor_base::fs::UniqueFd(dup));
  if (!store) return std::unexpected(store_error(store.error()));
  // Opening the store may have created its directories in the root.
  auto fresh = snapshot_of(root->fd.get());
  if (!fresh)
    return std::unexpected(command_error(category::kInputSnapshotChanged,
                                         "cannot refresh workspace root snapshot: " + fresh.error().message));
  root->snapshot = *fresh;
  auto receipt = ScopedInput::open_validated(root->fd.get(), *r_parts);
  if (!receipt) return std::unexpected(std::move(receipt.error()));
  auto source = ScopedInput::open_validated(root->fd.get(), *s_parts);
  if (!source) return std::unexpected(std::move(source.error()));
  CommandResult<st::VerifiedGdsSourceReplay> held;
  if (auto p = preflight_gds_source_replay(*receipt, *source); !p) {
    held = std::unexpected(std::move(p.error()));
  } else if (auto rb = receipt->read_bytes(st::kReceiptFileLimit); !rb) {
    held = std::unexpected(std::move(rb.error()));
  } else if (auto sb = source->read_bytes(st::kResultLimit); !sb) {
    held = std::unexpected(std::move(sb.error()));
  } else {
    auto v = st::EdaArtifactInspectStore::verify_gds_source_replay(*rb, std::move(*sb));
    if (v) {
      held = std::move(*v);
    } else {
      held = std::unexpected(store_error(v.error()));
    }
  }
  if (auto v = receipt->verify(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = source->verify(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = receipt->verify_transaction_fence(*root); !v) return std::unexpected(std::move(v.error()));
  if (auto v = source->verify_transaction_fence(*root); !v) return std::unexpected(std::move(v.error()));
  if (!held) return std::unexpected(std::move(held.error()));
  auto manifest = store->store_verified_gds_source_replay(*held);
  if (!manifest) return std::unexpected(store_error(manifest.error()));
  return std::move(*manifest);
}

}  // namespace

CommandResult<void> run_artifact(const std::vector<Bytes>& a, quor_base::io::StdFds fds) {
  // artifact store --workspace DIR --input RECEIPT
  if (a.size() == 6 && a[1] == "store" && a[2] == "--workspace" && a[4] == "--input") {
    auto store = st::EdaArtifactInspectStore::open(a[3]);
    if (!store) return std::unexpected(store_error(store.error()));
    auto manifest = store->store_receipt_path(a[5]);
    if (!manifest) return std::unexpected(store_error(manifest.error()));
    return write_json_text(fds.out, quor_json::to_compact(*manifest));
  }
  // artifact show --workspace DIR --entry-id ID
  if (a.size() == 6 && a[1] == "show" && a[2] == "--workspace" && a[4] == "--entry-id") {
    if (!quor_base::text::valid_utf8(a[5])) return std::unexpected(usage());
    auto store = st::EdaArtifactInspectStore::open(a[3]);
    if (!store) return std::unexpected(store_error(store.error()));
    auto bytes = store->load_receipt_json(a[5]);
    if (!bytes) return std::unexpected(store_error(bytes.error()));
    return write_raw_result(fds.out, std::move(*bytes));
  }
  // artifact list --workspace DIR
  if (a.size() == 4 && a[1] == "list" && a[2] == "--workspace") {
    auto store = st::EdaArtifactInspectStore::open(a[3]);
    if (!store) return std::unexpected(store_error(store.error()));
    auto manifests = store->list();
    if (!manifests) return std::unexpected(store_error(manifests.error()));
    return write_json_text(fds.out, quor_json::to_compact(*manifests));
  }
  // artifact store --workspace-root . --input RECEIPT --gds-source SOURCE
  if (a.size() == 8 && a[1] == "store" && a[2] == "--workspace-root" && a[3] == "." && a[4] == "--input" &&
      a[6] == "--gds-source") {
    auto manifest = store_scoped_gds_source_replay(a[5], a[7]);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    return write_json_text(fds.out, quor_json::to_compact(*manifest));
  }
  return std::unexpected(usage());
}

}  // namespace quor_eda_artifact_inspect
