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
#include <map>
#include <mutex>
#include <thread>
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
thread_local mexhost::Gateway current_gateway = nullptr;

// The functions gateways registered with mexAtExit, by gateway. Never
// destroyed: a module may be unloaded (and its function called) from a
// static object's destructor, after the host's own statics are gone.
std::mutex &exit_functions_lock() {
  static std::mutex *lock = new std::mutex;
  return *lock;
}
std::map<mexhost::Gateway, void (*)(void)> &exit_functions() {
  static auto *functions = new std::map<mexhost::Gateway, void (*)(void)>;
  return *functions;
}

// The functions mexCallMATLAB calls, by name.
std::map<std::string, mexhost::HostFunction> &host_functions() {
  static auto *functions = new std::map<std::string, mexhost::HostFunction>{
      {"maxNumCompThreads", [](int nlhs, mxArray *plhs[], int, mxArray *[]) {
         if (nlhs < 1) return true;
         plhs[0] = mexhost::create_array(mexhost::ClassId::Double, {1, 1});
         const unsigned n = std::thread::hardware_concurrency();
         *static_cast<double *>(mxGetData(plhs[0])) = n < 1 ? 1.0 : static_cast<double>(n);
         return true;
       }}};
  return *functions;
}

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
    Gateway outer_gateway = current_gateway;
    ~EndOfCall() {
      current_call = outer;
      current_gateway = outer_gateway;
      release_call_memory();
    }
  } end_of_call;
  current_call = &state;
  current_gateway = gateway;
  run_until_error(gateway, nlhs, plhs, nrhs, prhs, &state);
  // Counted here, on return and after a raised error alike; the guard then
  // releases them.
  state.result.unreleased_texts = unreleased_texts();
  return std::move(state.result);
}

void run_exit_function(Gateway gateway) {
  void (*function)(void) = nullptr;
  {
    const std::lock_guard<std::mutex> hold(exit_functions_lock());
    const auto found = exit_functions().find(gateway);
    if (found == exit_functions().end()) return;
    function = found->second;
    exit_functions().erase(found);
  }
  if (function != nullptr) function();
}

void define_function(const std::string &name, HostFunction function) {
  if (function) {
    host_functions()[name] = std::move(function);
  } else {
    host_functions().erase(name);
  }
}

bool has_exit_function(Gateway gateway) {
  const std::lock_guard<std::mutex> hold(exit_functions_lock());
  return exit_functions().count(gateway) != 0;
}

}  // namespace mexhost

extern "C" {

int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
  const auto found = host_functions().find(name != nullptr ? name : "");
  if (found == host_functions().end() || !found->second(nlhs, plhs, nrhs, prhs)) {
    // As MATLAB does by default: the error ends the module's call.
    mexErrMsgIdAndTxt("MATLAB:UndefinedFunction", "Undefined function '%s'.",
                      name != nullptr ? name : "");
  }
  return 0;
}

int mexAtExit(void (*exit_function)(void)) {
  if (current_gateway == nullptr) {
    std::fprintf(stderr, "mexAtExit outside a call\n");
    std::abort();
  }
  const std::lock_guard<std::mutex> hold(exit_functions_lock());
  exit_functions()[current_gateway] = exit_function;
  return 0;
}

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
