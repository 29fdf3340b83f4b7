/*
 * Defines the curl functions under their own names, so the HTTP client calls them as usual while
 * the library is loaded only when first needed. A call goes to its forwarder, which on first use
 * gets the real address through Resolve and CurlLibrary::Function and keeps it in a static. If the
 * address is null, the forwarder returns a failure value its callers can handle, or does nothing
 * where there is no result. The signatures must match curl's header, as Resolve casts to the
 * declared type.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/DynamicLibrary.h"

// The forwarders are defined here under the curl names; curl's type-checking
// macros would rewrite their definitions.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>
#include <string>

namespace platform::net {

void* CurlLibrary::Function(const char* name) {
    // A function-local static is initialised once even when several threads arrive together, so
    // the forwarders all share one loaded library.
    static const DynamicLibrary library(kFileName, "HTTP");
    return library.Function(name);
}

}  // namespace platform::net

namespace {

template <class Signature>
Signature* Resolve(const char* name) {
    // A null address stays null through the cast, which is what the forwarders test for.
    return reinterpret_cast<Signature*>(platform::net::CurlLibrary::Function(name));
}

}  // namespace

// Each forwarder looks its function up once; without it, it gives what curl
// gives for a failure of that call.
#define SIVAROND_CURL_FUNCTION(name) static auto* const real = Resolve<decltype(name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags) {
    // The static is separate in each forwarder and is set once; a failed lookup is remembered too,
    // so the function is not searched for again.
    SIVAROND_CURL_FUNCTION(curl_global_init);
    return real ? real(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    SIVAROND_CURL_FUNCTION(curl_easy_init);
    // Null is also curl's own sign of failure here, and the HTTP client turns it into a transport
    // error.
    return real ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    SIVAROND_CURL_FUNCTION(curl_easy_cleanup);
    if (real) real(handle);
}

// The option's number tells the type of its one argument.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    SIVAROND_CURL_FUNCTION(curl_easy_setopt);
    if (!real) return CURLE_FAILED_INIT;
    // Variable arguments cannot be handed on as they are, so the single argument is read with its
    // right type and passed again. The bands start at 0 for long, 10000 for object pointers, 20000
    // for functions, 30000 for curl_off_t and 40000 for blobs: CURLOPT_URL is 10002 and so is read
    // as a pointer, CURLOPT_TIMEOUT_MS is 155 and so is read as a long. Callers must therefore
    // pass 1L, not 1.
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(handle, option, va_arg(args, curl_off_t));
    else
        result = real(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every item is read through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    SIVAROND_CURL_FUNCTION(curl_easy_getinfo);
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    // One pointer type serves for long, text and other items, because the real function decides
    // from info what to write there.
    const CURLcode result = real(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

const char* curl_easy_strerror(CURLcode code) {
    SIVAROND_CURL_FUNCTION(curl_easy_strerror);
    // Never null without the library, because callers build a std::string from it.
    return real ? real(code) : "libcurl is not available";
}

void curl_free(void* pointer) {
    SIVAROND_CURL_FUNCTION(curl_free);
    // Without the library there can be no curl memory to release.
    if (real) real(pointer);
}

CURLM* curl_multi_init(void) {
    SIVAROND_CURL_FUNCTION(curl_multi_init);
    // Null makes the CurlHttpClient constructor throw, so no client exists without a multi handle.
    return real ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    SIVAROND_CURL_FUNCTION(curl_multi_cleanup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    SIVAROND_CURL_FUNCTION(curl_multi_add_handle);
    // Any code other than CURLM_OK makes Run fail that transfer's task.
    return real ? real(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    SIVAROND_CURL_FUNCTION(curl_multi_remove_handle);
    return real ? real(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    SIVAROND_CURL_FUNCTION(curl_multi_perform);
    // Without the function, running is left as the caller set it.
    return real ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
    SIVAROND_CURL_FUNCTION(curl_multi_poll);
    return real ? real(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    SIVAROND_CURL_FUNCTION(curl_multi_wakeup);
    return real ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* remaining) {
    SIVAROND_CURL_FUNCTION(curl_multi_info_read);
    // Null also means that no messages are left, so a loop that reads until null ends.
    return real ? real(multi, remaining) : nullptr;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    SIVAROND_CURL_FUNCTION(curl_slist_append);
    // The result is the list to use from then on; for a null list the real function starts a new
    // one.
    return real ? real(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    SIVAROND_CURL_FUNCTION(curl_slist_free_all);
    if (real) real(list);
}

CURLU* curl_url(void) {
    SIVAROND_CURL_FUNCTION(curl_url);
    // CheckUrl reports null as being out of memory.
    return real ? real() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    SIVAROND_CURL_FUNCTION(curl_url_cleanup);
    if (real) real(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    SIVAROND_CURL_FUNCTION(curl_url_get);
    // On failure the text pointer is not written, so callers must check the code before reading
    // it.
    return real ? real(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    SIVAROND_CURL_FUNCTION(curl_url_set);
    return real ? real(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

const char* curl_url_strerror(CURLUcode code) {
    SIVAROND_CURL_FUNCTION(curl_url_strerror);
    // As with curl_easy_strerror, a fixed text stands in for null, since CheckUrl appends the
    // result to a string.
    return real ? real(code) : "libcurl is not available";
}

}  // extern "C"
