// libmat of the stand-in host. Modules link the MAT-file library whether or
// not they use it; nothing here reads or writes MAT-files.
extern "C" const char *mexhost_mat_library() { return "stand-in MAT-file library, no file support"; }
