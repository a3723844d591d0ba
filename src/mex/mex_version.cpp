// mexVersion: the query by which MATLAB's 32-bit Linux loader learns which
// interface a module was built for. Only zelrot.mexglx has it.
extern "C" __attribute__((visibility("default"))) const char *mexVersion() {
  return "MATLAB R14 native";
}
