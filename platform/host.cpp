#include "platform/host.h"

namespace zodaruv {
namespace {
Host* current = nullptr;
}

void UseHost(Host& host) { current = &host; }
Host& TheHost() { return *current; }

}  // namespace zodaruv
