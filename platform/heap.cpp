#include "platform/heap.h"

#include <new>

#include "platform/program_end.h"

namespace zodaruv {
namespace {
std::size_t live_blocks = 0;
bool exhausted = false;
}  // namespace

void* GetMem(std::size_t size, std::source_location site) {
  void* block = exhausted ? nullptr : ::operator new(size, std::nothrow);
  if (block == nullptr) RunTimeError(203, site);
  ++live_blocks;
  return block;
}

void FreeMem(void* block) {
  if (block == nullptr) return;
  ::operator delete(block);
  --live_blocks;
}

std::size_t LiveHeapBlocks() { return live_blocks; }
void SetHeapExhausted(bool value) { exhausted = value; }

}  // namespace zodaruv
