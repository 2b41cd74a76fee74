// pemra-harness: the host's router and its window-less plugins behind stdin/stdout frames, for
// the page's tests in Node. Log lines go to standard error; standard output carries frames only.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "main/harness.h"
#include "main/log.h"
#include "main/plugins.h"

int main() {
  // Keep a private descriptor for the frames, and send anything else printed to stdout to stderr.
  const int frames_fd = ::dup(STDOUT_FILENO);
  if (frames_fd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::perror("pemra-harness");
    return 101;
  }
  pemra::log::init_stdout();  // now standard error
  // A pull page or a batch's statement is a few hundred KiB: through the default 64 KiB pipes it
  // crossed in several writes and reads, each side waking the other for every one. Where the
  // size cannot be set (not a pipe, or over the system's limit) the default stays.
  constexpr int kPipeBytes = 512 * 1024;
  ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, kPipeBytes);
  ::fcntl(frames_fd, F_SETPIPE_SZ, kPipeBytes);

  pemra::HostSetup setup;
  setup.test_seams = true;
  setup.log.to_file = false;
  pemra::Router router;
  pemra::register_plugins(router, setup);
  pemra::install_transaction_service(router);
  if (auto err = router.initialise_plugins()) {
    std::fprintf(stderr, "pemra-harness: %s\n", err->c_str());
    return 101;
  }
  const int code = pemra::harness::serve(router, STDIN_FILENO, frames_fd);
  pemra::close_transaction_service(router);
  return code;
}
