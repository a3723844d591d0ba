// The loader: opens a built module and finds its entry point, as MATLAB does.
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "mexhost.h"

namespace mexhost {

namespace {
std::string loader_message() {
  const char *text = dlerror();
  return text != nullptr ? text : "unknown loader error";
}
}  // namespace

Module::Module(const std::string &path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("cannot load " + path + ": " + loader_message());
  dlerror();
  void *symbol = dlsym(handle_, "mexFunction");
  if (symbol == nullptr) {
    const std::string message = "no mexFunction in " + path + ": " + loader_message();
    dlclose(handle_);
    throw std::runtime_error(message);
  }
  entry_ = reinterpret_cast<Gateway>(symbol);
}

Module::~Module() {
  run_exit_function(entry_);
  dlclose(handle_);
}

}  // namespace mexhost
