/*
 * Records each block handed out, so that the destructor can release those still held, and keeps
 * the pointer to the host in use.
 */
#include "platform/host.h"

#include <new>

namespace zodaruv {
namespace {
Host* current = nullptr;
}

Host::~Host() {
  for (void* block : blocks_) ::operator delete(block);
}

void* Host::AllocateBlock(std::size_t size) {
  void* block = ::operator new(size, std::nothrow);
  if (block) blocks_.insert(block);
  return block;
}

void Host::FreeBlock(void* block) {
  blocks_.erase(block);
  ::operator delete(block);
}

void UseHost(Host& host) { current = &host; }
// UseHost must have run first.
Host& TheHost() { return *current; }

}  // namespace zodaruv
