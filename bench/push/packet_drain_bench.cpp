// Append + Drain of the push reassembly buffer: packets per second and bytes per second
// for small and typical bodies, one packet per websocket message and 50 per message.
#include <benchmark/benchmark.h>

#include <string>

#include "qrtvassit/push/packet_codec.h"

using namespace qr;

namespace {

std::string Body(size_t size) {
  std::string body = R"({"code":"100001","msg":")";
  while (body.size() + 2 < size) body += 'x';
  return body + "\"}";
}

void BM_AppendDrain(benchmark::State& state) {
  const size_t body_size = static_cast<size_t>(state.range(0));
  const int per_message = static_cast<int>(state.range(1));
  std::string payload;
  for (int i = 0; i < per_message; ++i) payload += qrba::BuildPacket(qrba::kOpMessage, Body(body_size));
  qrba::PushPacketBuffer buffer;
  size_t bodies = 0;
  for (auto _ : state) {
    buffer.Append(payload);
    buffer.Drain([&](const qrba::PushPacket& p) { bodies += p.body.size() > 0; });
  }
  benchmark::DoNotOptimize(bodies);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * per_message);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

BENCHMARK(BM_AppendDrain)->ArgNames({"body", "per_msg"})->Args({60, 1})->Args({600, 1})->Args({60, 50})->Args({600, 50});

}  // namespace

BENCHMARK_MAIN();
