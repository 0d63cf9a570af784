#include "cli/release/catalog_signature.hpp"

#include <atomic>
#include <vector>

#include "base/proc/proc.hpp"

namespace quor_cli::release {

namespace proc = quor_base::proc;

namespace {

std::string fd_path(const TrustedReleaseFile& f) { return "/proc/self/fd/" + std::to_string(f.descriptor.get()); }

struct RunOutcome {
  int status = 0;
  quor_base::Bytes out;
  bool over_limit = false;
};

// Starts openssl with the listed descriptors kept open and waits for it
// without a time limit. A failure to start or wait yields nothing.
std::optional<RunOutcome> run_openssl(std::string_view openssl, std::vector<std::string> args, std::vector<int> keep,
                                      bool capture) {
  proc::Command cmd;
  cmd.program = std::string(openssl);
  for (auto& a : args) cmd.args.push_back(std::move(a));
  cmd.in = proc::Stdio::Null;
  cmd.out = capture ? proc::Stdio::Pipe : proc::Stdio::Null;
  cmd.err = proc::Stdio::Null;
  cmd.keep_fds = std::move(keep);
  auto child = proc::spawn(cmd);
  if (!child) return std::nullopt;
  RunOutcome outcome;
  if (capture) {
    auto pipe = child->take_stdout();
    std::atomic<bool> over{false};
    auto got = proc::read_capped(pipe.get(), kMaxNormalizedKeyBytes, over);
    pipe.reset();
    if (got) outcome.out = std::move(*got);
    outcome.over_limit = over.load() || !got;
  }
  auto status = child->reap();
  if (!status) return std::nullopt;
  outcome.status = *status;
  return outcome;
}

}  // namespace

ReleaseResult<void> verify_catalog_signature(const TrustedReleaseFile& catalog, const TrustedReleaseFile& signature,
                                             const TrustedReleaseFile& key, std::string_view expected_key_sha256,
                                             std::string_view openssl) {
  if (auto r = rewind_trusted_release_file(key); !r) return r;
  auto normalized = run_openssl(openssl, {"pkey", "-pubin", "-in", fd_path(key), "-outform", "DER"},
                                {key.descriptor.get()}, true);
  if (!normalized) return fail("installed trusted public key could not be normalized");
  if (!proc::exited_with(normalized->status, 0) || normalized->over_limit || normalized->out.empty() ||
      normalized->out.size() > kMaxNormalizedKeyBytes || release_digest_hex(normalized->out) != expected_key_sha256) {
    return fail("installed trusted public key identity is invalid");
  }
  for (const TrustedReleaseFile* f : {&catalog, &signature, &key}) {
    if (auto r = rewind_trusted_release_file(*f); !r) return r;
  }
  const quor_base::Bytes& der = normalized->out;
  const bool ed25519 = der.size() == kEd25519SpkiBytes && der.starts_with(kEd25519SpkiPrefix);
  std::vector<std::string> args;
  if (ed25519) {
    args = {"pkeyutl", "-verify", "-pubin", "-inkey", fd_path(key), "-rawin", "-sigfile", fd_path(signature),
            "-in",     fd_path(catalog)};
  } else {
    args = {"dgst", "-sha256", "-verify", fd_path(key), "-signature", fd_path(signature), fd_path(catalog)};
  }
  auto verified = run_openssl(
      openssl, std::move(args), {catalog.descriptor.get(), signature.descriptor.get(), key.descriptor.get()}, false);
  if (!verified) return fail("installed release signature verifier is unavailable");
  if (!proc::exited_with(verified->status, 0)) return fail("installed release catalog signature is invalid");
  if (auto r = recheck_trusted_release_file(catalog, "installed release catalog"); !r) return r;
  if (auto r = recheck_trusted_release_file(signature, "installed release signature"); !r) return r;
  if (auto r = recheck_trusted_release_file(key, "installed trusted public key"); !r) return r;
  return {};
}

}  // namespace quor_cli::release
