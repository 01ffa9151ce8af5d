/*
 * Allocation wrappers around malloc that keep counters in the host state; every allocation request
 * is counted, and the one whose count equals failAt returns null so tests can reach out-of-memory
 * paths.
 */
#include "host/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host/app.h"
#include "state.h"

namespace host {

bool allocationAllowed() {
  HostState& s = state();
  ++s.allocations;
  // A failAt of 0 disables failure.
  return !(s.failAt != 0 && s.allocations == s.failAt);
}

void noteAllocationSize(size_t bytes) {
  HostState& s = state();
  if (bytes > uint64_t(s.largestAllocation)) s.largestAllocation = int64_t(std::min<size_t>(bytes, INT64_MAX));
}

void* memAlloc(size_t bytes) {
  noteAllocationSize(bytes);
  if (!allocationAllowed()) return nullptr;
  // Asking for at least one byte keeps a zero-byte request from returning null, which would look
  // like failure.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p) ++state().liveAllocations;
  return p;
}

void* memRealloc(void* p, size_t bytes) {
  if (!p) return memAlloc(bytes);
  noteAllocationSize(bytes);
  if (!allocationAllowed()) return nullptr;
  return std::realloc(p, bytes == 0 ? 1 : bytes);
}

void memFree(void* p) {
  if (!p) return;
  --state().liveAllocations;
  std::free(p);
}

namespace app {

void failAllocationAt(int64_t n) {
  HostState& s = state();
  // With 10 allocations so far and n = 3, failAt is 13: the third next allocation fails.
  s.failAt = n == 0 ? 0 : s.allocations + n;
}

int64_t allocationCount() {
  return state().allocations;
}
int64_t liveAllocations() {
  return state().liveAllocations;
}
int64_t largestAllocation() {
  return state().largestAllocation;
}
void resetLargestAllocation() {
  state().largestAllocation = 0;
}

}  // namespace app
}  // namespace host
