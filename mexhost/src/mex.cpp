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

// The call under way, for an operation that raises its error; raised outside
// any call, the text is printed and the process ends.
CallState *raising_call(const char *operation, const char *text) {
  CallState *const state = current_call;
  if (state == nullptr) {
    std::fprintf(stderr, "%s outside a call: %s\n", operation, text ? text : "");
    std::abort();
  }
  return state;
}

// Sets text to what printf writes for format and args (empty for nothing or
// an encoding error) and returns vsnprintf's count.
int format_text(std::string &text, const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  text.clear();
  if (length > 0) {
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
  }
  va_end(again);
  return length;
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
  CallState *const state = raising_call("mexErrMsgTxt", message);
  state->result.error = true;
  state->result.message = message ? message : "";
  std::longjmp(state->error_exit, 1);
}

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  CallState *const state = raising_call("mexErrMsgIdAndTxt", format);
  state->result.error = true;
  state->result.identifier = identifier ? identifier : "";
  state->result.message.clear();
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    format_text(state->result.message, format, args);
    va_end(args);
  }
  // The text lives in the call's result: nothing in this frame needs a
  // destructor when the longjmp leaves it.
  std::longjmp(state->error_exit, 1);
}

int mexPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text;
  const int length = format_text(text, format, args);
  va_end(args);
  if (length > 0) {
    if (current_call != nullptr)
      current_call->result.printed += text;
    else
      std::fputs(text.c_str(), stdout);
  }
  return length;
}

}  // extern "C"
