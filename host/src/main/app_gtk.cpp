// Placeholder start-up until the window lands.
#include "main/log.h"

int pemra_main(int, char**) {
  pemra::log::init_stdout();
  pemra::log::info(pemra::log::kHostTarget, "Qira desktop starting");
  return 0;
}
