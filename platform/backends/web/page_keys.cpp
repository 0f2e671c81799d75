// The page asks here, as each key comes, whether the PC had anything for
// it: a translation only, which touches nothing of the program's, so it
// answers at once even while the program is suspended in a wait, and uses
// no memory it does not give back.
#include <emscripten.h>

#include <cstring>

#include "platform/backends/web/dom_keys.h"

namespace {
// The page writes the event's code and key here, NUL-terminated.
struct KeyNames {
  char code[32];
  char key[32];
};
KeyNames names;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE KeyNames* zodaruv_key_names() { return &names; }

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGraph. Returns the key's page
// number (see dom_keys.h), 0 when the browser may have it.
EMSCRIPTEN_KEEPALIVE int zodaruv_translate_key(int modifiers) {
  const auto name = [](const char* text, std::size_t size) { return std::string_view(text, strnlen(text, size)); };
  const zodaruv::DomKeyEvent event{name(names.code, sizeof names.code),
                                   name(names.key, sizeof names.key),
                                   (modifiers & 1) != 0,
                                   (modifiers & 2) != 0,
                                   (modifiers & 4) != 0,
                                   (modifiers & 8) != 0};
  return zodaruv::PageKeyNumber(zodaruv::TranslateDomKey(event));
}

}  // extern "C"
