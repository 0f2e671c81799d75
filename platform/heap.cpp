/*
 * Passes block requests to the current host, turning a failed allocation into run-time error 203
 * at the caller's site.
 */
#include "platform/heap.h"

#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {

void* GetMem(std::size_t size, SourceSite site) {
  void* block = TheHost().AllocateBlock(size);
  if (block == nullptr) RunTimeError(203, site);
  return block;
}

void FreeMem(void* block) {
  if (block == nullptr) return;
  TheHost().FreeBlock(block);
}

}  // namespace zodaruv
