// The updater's public key, compiled into each executable from the compile definition
// PEMRA_UPDATER_PUBKEY. Nothing at run time can change it.
#include "app_config.h"

namespace pemra {

std::string_view updater_pubkey() {
  return PEMRA_UPDATER_PUBKEY;
}

}  // namespace pemra
