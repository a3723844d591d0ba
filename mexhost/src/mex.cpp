// libmex of the stand-in host: the error and print operations, and the frame
// that calls a gateway.
//
// mexErrMsgTxt leaves the gateway with longjmp back to call_gateway, skipping
// the gateway's frames without unwinding them. That is the harshest way a host
// may end a call, it works for modules written in C as well as C++, and in the
// sanitizer build LeakSanitizer reports anything a gateway still held when it
// raised its message. Text copies the gateway did not give back with mxFree
// are counted in the call's result, then released.
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mexhost.h"

namespace {

struct CallState {
  std::jmp_buf error_exit;
  mexhost::CallResult result;
};

thread_local CallState *current_call = nullptr;

// Holds no object with a destructor, so the longjmp from mexErrMsgTxt skips
// nothing here; nothing it uses is modified after setjmp.
bool run_until_error(mexhost::Gateway gateway, int nlhs, mxArray *plhs[], int nrhs,
                     const mxArray *prhs[], CallState *state) {
  if (setjmp(state->error_exit) != 0) return false;
  gateway(nlhs, plhs, nrhs, prhs);
  return true;
}

}  // namespace

namespace mexhost {

CallResult call_gateway(Gateway gateway, int nlhs, mxArray *plhs[], int nrhs,
                        const mxArray *prhs[]) {
  CallState state;
  // The longjmp lands inside run_until_error, never beyond this frame, so this
  // guard always runs: on return and on an exception thrown by the gateway.
  struct EndOfCall {
    CallState *outer = current_call;
    ~EndOfCall() {
      current_call = outer;
      release_call_memory();
    }
  } end_of_call;
  current_call = &state;
  run_until_error(gateway, nlhs, plhs, nrhs, prhs, &state);
  // Counted here, on return and after a raised error alike; the guard then
  // releases them.
  state.result.unreleased_texts = unreleased_texts();
  return std::move(state.result);
}

}  // namespace mexhost

extern "C" {

void mexErrMsgTxt(const char *message) {
  CallState *const state = current_call;
  if (state == nullptr) {
    std::fprintf(stderr, "mexErrMsgTxt outside a call: %s\n", message ? message : "");
    std::abort();
  }
  state->result.error = true;
  state->result.message = message ? message : "";
  std::longjmp(state->error_exit, 1);
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  CallState *const state = current_call;
  if (state == nullptr) {
    std::fprintf(stderr, "mexErrMsgIdAndTxt outside a call: %s\n", format ? format : "");
    std::abort();
  }
  state->result.error = true;
  state->result.identifier = identifier ? identifier : "";
  state->result.message.clear();
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
      std::string &text = state->result.message;
      text.assign(static_cast<std::size_t>(length) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, again);
      text.pop_back();
    }
    va_end(again);
  }
  // The text lives in the call's result: nothing in this frame needs a
  // destructor when the longjmp leaves it.
  std::longjmp(state->error_exit, 1);
}

int mexPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    if (current_call != nullptr)
      current_call->result.printed += text;
    else
      std::fputs(text.c_str(), stdout);
  }
  va_end(again);
  return length;
}

}  // extern "C"
