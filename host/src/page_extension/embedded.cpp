// The built module's bytes, linked into the application (see page_extension_gtk.h).
#include "main/page_extension_gtk.h"

// The path comes from the build (PEMRA_PAGE_EXTENSION_FILE); .incbin copies the file as it is.
asm(".section .rodata\n"
    ".balign 16\n"
    "pemra_page_extension_start:\n"
    ".incbin \"" PEMRA_PAGE_EXTENSION_FILE
    "\"\n"
    "pemra_page_extension_end:\n"
    ".previous\n");

extern "C" const unsigned char pemra_page_extension_start[];
extern "C" const unsigned char pemra_page_extension_end[];

namespace pemra {

std::span<const unsigned char> embedded_page_extension() {
  return {pemra_page_extension_start, pemra_page_extension_end};
}

}  // namespace pemra
