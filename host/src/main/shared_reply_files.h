// The memory files of shared replies (see shared_bytes.h), kept for the next reply once the page
// has read them.
//
// The first write to a fresh page of memory costs more than the copy itself on this kind of
// machine (see kept_buffers.h), and a new memory file is all fresh pages: writing 5 MiB into one
// took 1-75 ms, into one written before about 1 ms. So a file goes to the page under its reply's
// token and comes back when the page's module says it has read it and closed its copy; only then
// is it written again. Its bytes past the next reply's end are an older reply of the same page
// load, which the page reads only up to the size it is sent with.
//
// Files count for the page load they were written for: once a newer load is current, those of
// older ones are closed and never written again, so that a file holds only replies for the one
// document that has been sent it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "main/command.h"

namespace pemra {

class SharedReplyFiles {
 public:
  struct File {
    int fd = -1;  // -1: none
    std::size_t capacity = 0;
    std::uint64_t load = 0;
  };

  SharedReplyFiles() = default;
  SharedReplyFiles(const SharedReplyFiles&) = delete;
  SharedReplyFiles& operator=(const SharedReplyFiles&) = delete;
  ~SharedReplyFiles();

  // A file holding `data` from its start, for page load `load`: a free one of that load written
  // over, else a new one (fd -1 when none could be made). The caller lends or closes it.
  File fill(const Bytes& data, std::uint64_t load);
  // `file` went to the page under `token`; it stays out until returned.
  void lend(const std::string& token, File file);
  // The page read the file lent under `token` and closed its copy: free for a later reply of the
  // same load while that is `current_load`, else closed. An unknown token does nothing.
  void returned(const std::string& token, std::uint64_t current_load);

  // Free and lent files now (for the tests).
  std::size_t free_count();
  std::size_t lent_count();

 private:
  void drop_before(std::uint64_t load);  // mutex held
  std::mutex mutex_;
  std::vector<File> free_;
  std::map<std::string, File> lent_;
};

}  // namespace pemra
