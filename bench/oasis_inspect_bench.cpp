// Whole OASIS inspection in-process (digests, framing walk, semantic decode,
// document validator, canonical receipt) on files at the reader's caps and at
// half size, to show the time is linear: (a) 4,000 cells of 60 rectangles,
// (b) three paths of 250,000 deltas, (c) 999,998 body records. With
// QUOR_OASIS_FIXTURE_DIR set, the files are also written there, for timing
// KLayout's reader on the same bytes (bench/klayout_read_time.py).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "qj/qj_io/eda_artifact_inspect/inspect.hpp"

namespace {

namespace ins = qj_io::eda_artifact_inspect;

std::string uv(std::uint64_t v) {
  std::string out;
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out += static_cast<char>(b);
  } while (v);
  return out;
}
std::string sv(std::int64_t v) {
  const std::uint64_t m = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
  return uv((m << 1) | (v < 0 ? 1 : 0));
}
std::string str(std::string_view s) { return uv(s.size()) + std::string(s); }
std::string byte(std::uint8_t b) { return std::string(1, static_cast<char>(b)); }

std::string file(const std::string& body) {
  std::string s("%SEMI-OASIS\r\n", 13);
  s += byte(1) + str("1.0") + byte(0) + uv(1000) + uv(0);
  for (int i = 0; i < 12; ++i) s += uv(0);
  s += body;
  s += byte(2) + uv(252) + std::string(252, '\0') + byte(0);
  return s;
}

std::string cells_of_rectangles(int cells) {
  std::string body;
  for (int c = 0; c < cells; ++c) {
    body += byte(14) + str("CELL" + std::to_string(c));
    for (int r = 0; r < 60; ++r)
      body += byte(20) + byte(0x7B) + uv(1 + r % 4) + uv(0) + uv(100 + r) + uv(50) + sv(r * 200) + sv(c * 10);
  }
  return file(body);
}

std::string long_paths(int deltas) {
  std::string body = byte(14) + str("PATHS");
  for (int p = 0; p < 3; ++p) {
    body += byte(22) + byte(0xFB) + uv(1) + uv(0) + uv(5) + byte(0x05) + uv(0) + uv(static_cast<std::uint64_t>(deltas));
    for (int d = 0; d < deltas; ++d) body += sv(d % 2 == 0 ? 10 : -10 + (d % 7));
    body += sv(p * 1000) + sv(0);
  }
  return file(body);
}

std::string many_records(std::uint64_t records) {
  std::string body = byte(14) + str("PADS");
  body.append(records - 1, '\0');
  return file(body);
}

void write_fixture(const char* name, const std::string& bytes) {
  const char* dir = std::getenv("QUOR_OASIS_FIXTURE_DIR");
  if (dir == nullptr) return;
  std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
}

void inspect(benchmark::State& state, const std::string& bytes) {
  std::size_t out = 0;
  for (auto _ : state) {
    auto r = ins::inspect_eda_artifact_json_v1(
        ins::EdaArtifactInspectRequestV1::create(ins::EdaArtifactInspectFormatV1::Oasis, bytes));
    if (!r) {
      state.SkipWithError(r.error().message().c_str());
      return;
    }
    out = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["input_bytes"] = static_cast<double>(bytes.size());
  state.counters["receipt_bytes"] = static_cast<double>(out);
}

void BM_CellsOfRectangles(benchmark::State& s) {
  const auto bytes = cells_of_rectangles(static_cast<int>(s.range(0)));
  if (s.range(0) == 4000) write_fixture("cells_of_rectangles.oas", bytes);
  inspect(s, bytes);
}
void BM_LongPaths(benchmark::State& s) {
  const auto bytes = long_paths(static_cast<int>(s.range(0)));
  if (s.range(0) == 250000) write_fixture("long_paths.oas", bytes);
  inspect(s, bytes);
}
void BM_ManyRecords(benchmark::State& s) {
  const auto bytes = many_records(static_cast<std::uint64_t>(s.range(0)));
  if (s.range(0) == 999998) write_fixture("many_records.oas", bytes);
  inspect(s, bytes);
}

}  // namespace

BENCHMARK(BM_CellsOfRectangles)->Arg(4000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongPaths)->Arg(250000)->Arg(125000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyRecords)->Arg(999998)->Arg(499999)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
