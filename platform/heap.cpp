#include "platform/heap.h"

#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {
std::size_t live_blocks = 0;
}  // namespace

void* GetMem(std::size_t size, SourceSite site) {
  void* block = TheHost().AllocateBlock(size);
  if (block == nullptr) RunTimeError(203, site);
  ++live_blocks;
  return block;
}

void FreeMem(void* block) {
  if (block == nullptr) return;
  TheHost().FreeBlock(block);
  --live_blocks;
}

std::size_t LiveHeapBlocks() { return live_blocks; }

}  // namespace zodaruv
