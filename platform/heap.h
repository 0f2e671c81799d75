// Heap blocks taken and released by the program, from the host's memory;
// the host keeps the ledger, so that none can be lost unnoticed.
#pragma once

#include <cstddef>

#include "platform/source_site.h"

namespace zodaruv {

// A block of size bytes; when none can be had the program stops with
// run-time error 203 at the caller.
void* GetMem(std::size_t size, SourceSite site = SourceSite::Here());
void FreeMem(void* block);

}  // namespace zodaruv
