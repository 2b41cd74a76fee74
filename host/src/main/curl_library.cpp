// libcurl, opened the first time the host calls it instead of when the process starts: the library
// and the TLS, LDAP and SSH libraries it pulls in took about 20 ms to load and set up before the
// window could be made, and no HTTP request is needed before the page's first screen is up.
// These definitions stand in for the library functions the host calls (the executables do not
// link libcurl): the first call opens the library and initialises it (`curl_global_init` with the
// default flags), and each forwards to the library's own. They are hidden, so the library, once
// open, still binds to its own functions.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#pragma GCC visibility pop

// The header's three-argument guards would rewrite the definitions below.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_share_setopt

namespace {

// The library's major version 4 has kept its interface since 2006.
constexpr const char* kLibrary = "libcurl.so.4";

[[noreturn]] void missing(const char* what) {
  std::fprintf(stderr, "pemra: %s: %s\n", what, dlerror());
  std::abort();
}

void* library() {
  static void* const handle = [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) missing(kLibrary);
    auto* init = reinterpret_cast<decltype(&curl_global_init)>(dlsym(h, "curl_global_init"));
    if (init == nullptr) missing("curl_global_init");
    init(CURL_GLOBAL_DEFAULT);
    return h;
  }();
  return handle;
}

template <typename Function>
Function* real(const char* name) {
  void* symbol = dlsym(library(), name);
  if (symbol == nullptr) missing(name);
  return reinterpret_cast<Function*>(symbol);
}

// The type of the one argument after an option, as libcurl reads it.
enum class Argument { Int, Long, Offset, Pointer, Function };

Argument easy_argument(CURLoption option) {
  if (option < CURLOPTTYPE_OBJECTPOINT) return Argument::Long;
  if (option < CURLOPTTYPE_FUNCTIONPOINT || option >= CURLOPTTYPE_BLOB) return Argument::Pointer;
  return option < CURLOPTTYPE_OFF_T ? Argument::Function : Argument::Offset;
}

Argument share_argument(CURLSHoption option) {
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) return Argument::Int;
  if (option == CURLSHOPT_LOCKFUNC || option == CURLSHOPT_UNLOCKFUNC) return Argument::Function;
  return Argument::Pointer;
}

template <typename Type, typename Function, typename Handle, typename Option>
auto with_argument(Function* function, Handle* handle, Option option, va_list& args) {
  return function(handle, option, va_arg(args, Type));
}

// Calls `function` with `handle`, `option` and the next argument in `args`, read as `argument`.
template <typename Function, typename Handle, typename Option>
auto forward(Function* function, Handle* handle, Option option, Argument argument, va_list& args) {
  switch (argument) {
    case Argument::Int:
      return with_argument<int>(function, handle, option, args);
    case Argument::Long:
      return with_argument<long>(function, handle, option, args);
    case Argument::Offset:
      return with_argument<curl_off_t>(function, handle, option, args);
    case Argument::Function:
      return with_argument<void (*)()>(function, handle, option, args);
    case Argument::Pointer:
      break;
  }
  return with_argument<void*>(function, handle, option, args);
}

#define PEMRA_CURL_REAL(name) static auto* const real_function = real<decltype(name)>(#name)

}  // namespace

extern "C" {

CURL* curl_easy_init() {
  PEMRA_CURL_REAL(curl_easy_init);
  return real_function();
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  PEMRA_CURL_REAL(curl_easy_setopt);
  va_list args;
  va_start(args, option);
  const CURLcode rc = forward(real_function, curl, option, easy_argument(option), args);
  va_end(args);
  return rc;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  PEMRA_CURL_REAL(curl_easy_getinfo);
  va_list args;
  va_start(args, info);
  const CURLcode rc = forward(real_function, curl, info, Argument::Pointer, args);
  va_end(args);
  return rc;
}

CURLcode curl_easy_perform(CURL* curl) {
  PEMRA_CURL_REAL(curl_easy_perform);
  return real_function(curl);
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
  PEMRA_CURL_REAL(curl_easy_pause);
  return real_function(handle, bitmask);
}

void curl_easy_cleanup(CURL* curl) {
  PEMRA_CURL_REAL(curl_easy_cleanup);
  real_function(curl);
}

const char* curl_easy_strerror(CURLcode code) {
  PEMRA_CURL_REAL(curl_easy_strerror);
  return real_function(code);
}

void curl_free(void* p) {
  PEMRA_CURL_REAL(curl_free);
  real_function(p);
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  PEMRA_CURL_REAL(curl_slist_append);
  return real_function(list, data);
}

void curl_slist_free_all(curl_slist* list) {
  PEMRA_CURL_REAL(curl_slist_free_all);
  real_function(list);
}

CURLM* curl_multi_init() {
  PEMRA_CURL_REAL(curl_multi_init);
  return real_function();
}

CURLMcode curl_multi_add_handle(CURLM* multi_handle, CURL* curl_handle) {
  PEMRA_CURL_REAL(curl_multi_add_handle);
  return real_function(multi_handle, curl_handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi_handle, CURL* curl_handle) {
  PEMRA_CURL_REAL(curl_multi_remove_handle);
  return real_function(multi_handle, curl_handle);
}

CURLMcode curl_multi_perform(CURLM* multi_handle, int* running_handles) {
  PEMRA_CURL_REAL(curl_multi_perform);
  return real_function(multi_handle, running_handles);
}

CURLMcode curl_multi_poll(CURLM* multi_handle, curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* ret) {
  PEMRA_CURL_REAL(curl_multi_poll);
  return real_function(multi_handle, extra_fds, extra_nfds, timeout_ms, ret);
}

CURLMcode curl_multi_wakeup(CURLM* multi_handle) {
  PEMRA_CURL_REAL(curl_multi_wakeup);
  return real_function(multi_handle);
}

CURLMsg* curl_multi_info_read(CURLM* multi_handle, int* msgs_in_queue) {
  PEMRA_CURL_REAL(curl_multi_info_read);
  return real_function(multi_handle, msgs_in_queue);
}

CURLMcode curl_multi_cleanup(CURLM* multi_handle) {
  PEMRA_CURL_REAL(curl_multi_cleanup);
  return real_function(multi_handle);
}

CURLSH* curl_share_init() {
  PEMRA_CURL_REAL(curl_share_init);
  return real_function();
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  PEMRA_CURL_REAL(curl_share_setopt);
  va_list args;
  va_start(args, option);
  const CURLSHcode rc = forward(real_function, share, option, share_argument(option), args);
  va_end(args);
  return rc;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  PEMRA_CURL_REAL(curl_share_cleanup);
  return real_function(share);
}

CURLU* curl_url() {
  PEMRA_CURL_REAL(curl_url);
  return real_function();
}

CURLU* curl_url_dup(CURLU* in) {
  PEMRA_CURL_REAL(curl_url_dup);
  return real_function(in);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
  PEMRA_CURL_REAL(curl_url_set);
  return real_function(handle, what, part, flags);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
  PEMRA_CURL_REAL(curl_url_get);
  return real_function(handle, what, part, flags);
}

void curl_url_cleanup(CURLU* handle) {
  PEMRA_CURL_REAL(curl_url_cleanup);
  real_function(handle);
}

}  // extern "C"
