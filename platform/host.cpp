#include "platform/host.h"

#include <new>

namespace zodaruv {
namespace {
Host* current = nullptr;
}

void* Host::AllocateBlock(std::size_t size) { return ::operator new(size, std::nothrow); }
void Host::FreeBlock(void* block) { ::operator delete(block); }

void UseHost(Host& host) { current = &host; }
Host& TheHost() { return *current; }

}  // namespace zodaruv
