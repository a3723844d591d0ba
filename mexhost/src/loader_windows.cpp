// The loader on Windows: opens a built module with LoadLibrary and finds its
// entry point with GetProcAddress, as MATLAB does. Windows (and Wine) load a
// module even when one of the functions it imports is missing from its DLL,
// and fail only when that function is called; so the loader first checks
// every import of the module against the DLLs it was bound to.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

#include "mexhost.h"

namespace mexhost {

namespace {

std::string system_message(DWORD code) {
  char *text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message;
}

// Walks the loaded image's import directory. Empty when every function it
// imports by name or ordinal is there in its DLL; otherwise names the first
// one that is not.
std::string missing_import(HMODULE module) {
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return {};
  for (const auto *entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    const char *dll_name = reinterpret_cast<const char *>(base + entry->Name);
    const HMODULE dll = GetModuleHandleA(dll_name);
    if (dll == nullptr) return std::string(dll_name) + " is not loaded";
    // The lookup table keeps the names; the address table was overwritten
    // when the imports were bound.
    if (entry->OriginalFirstThunk == 0) continue;
    for (const auto *thunk =
             reinterpret_cast<const IMAGE_THUNK_DATA *>(base + entry->OriginalFirstThunk);
         thunk->u1.AddressOfData != 0; ++thunk) {
      if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
        const WORD ordinal = static_cast<WORD>(IMAGE_ORDINAL(thunk->u1.Ordinal));
        if (GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)) == nullptr)
          return std::string(dll_name) + " has no ordinal " + std::to_string(ordinal);
        continue;
      }
      const auto *by_name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + thunk->u1.AddressOfData);
      const char *function = reinterpret_cast<const char *>(by_name->Name);
      if (GetProcAddress(dll, function) == nullptr)
        return std::string(dll_name) + " has no " + function;
    }
  }
  return {};
}

}  // namespace

Module::Module(const std::string &path) {
  const HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr)
    throw std::runtime_error("cannot load " + path + ": " + system_message(GetLastError()));
  const std::string missing = missing_import(module);
  if (!missing.empty()) {
    FreeLibrary(module);
    throw std::runtime_error("cannot use " + path + ": " + missing);
  }
  const FARPROC symbol = GetProcAddress(module, "mexFunction");
  if (symbol == nullptr) {
    const std::string message = "no mexFunction in " + path + ": " + system_message(GetLastError());
    FreeLibrary(module);
    throw std::runtime_error(message);
  }
  handle_ = module;
  entry_ = reinterpret_cast<Gateway>(reinterpret_cast<void (*)()>(symbol));
}

Module::~Module() {
  run_exit_function(entry_);
  FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace mexhost
