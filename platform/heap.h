// Heap blocks taken and released by the program, counted so that a test can
// see none are lost, and able to fail on demand.
#pragma once

#include <cstddef>
#include <source_location>

namespace zodaruv {

// A block of size bytes; when none can be had the program stops with
// run-time error 203 at the caller.
void* GetMem(std::size_t size, std::source_location site = std::source_location::current());
void FreeMem(void* block);

std::size_t LiveHeapBlocks();
// Test hook: while set, every GetMem fails.
void SetHeapExhausted(bool exhausted);

}  // namespace zodaruv
