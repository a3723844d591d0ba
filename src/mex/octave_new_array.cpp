// __zelrot_new_array__(DIMS, CLASS, HUGE): a new Octave array whose
// storage nobody has touched yet, for zelrot's compiled functions to fill
// (mex/new_output.h) on the threads that compute it. Octave only: built by
// mkoctfile as an .oct file into the module folder's private/ folder.
//
// Why: Octave's zeros() writes every page of a new array on one thread, and
// an array a MEX function creates itself is copied when it returns. On these
// machines faulting in a fresh 4 KiB page costs about a microsecond, so a
// 1 GiB output made either way costs about half a second before a sample is
// computed. Storage adopted by Array<T> is handed to Octave as it is: its
// pages are first touched by whichever thread writes them. HUGE (true or
// false) asks Linux for transparent huge pages on it, which the caller does
// when each of its threads will write enough of it for that to pay.
//
// The samples are not set: the caller writes every one before anyone else
// can see the array. The leading and trailing double underscores mark it,
// as Octave's own, as nothing for users to call.
#include <octave/oct.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "mex/huge_pages.h"


namespace {

// An array of `dims` whose elements (of type T, as ArrayType holds them)
// are allocated and left as they are.
template <typename ArrayType, typename T>
octave_value unfilled(const dim_vector &dims, bool huge) {
  const octave_idx_type count = dims.safe_numel();
  T *data = std::allocator<T>().allocate(static_cast<std::size_t>(count));
  if (huge) zelrot::advise_huge_pages(data, static_cast<std::size_t>(count) * sizeof(T));
  return octave_value(ArrayType(Array<T>(data, dims)));
}

}  // namespace

DEFUN_DLD(__zelrot_new_array__, args, ,
          "-*- texinfo -*-\n"
          "@deftypefn {} {@var{a} =} __zelrot_new_array__ (@var{dims}, @var{class}, "
          "@var{huge})\n"
          "Undocumented internal function of zelrot.\n"
          "@end deftypefn")
{
  if (args.length() != 3) print_usage();
  const NDArray sizes = args(0).xarray_value("__zelrot_new_array__: DIMS must be numeric");
  const std::string cls = args(1).xstring_value("__zelrot_new_array__: CLASS must be a text");
  const bool huge = args(2).xbool_value("__zelrot_new_array__: HUGE must be true or false");
  if (sizes.numel() < 2) error("__zelrot_new_array__: DIMS needs two sizes or more");

  dim_vector dims = dim_vector::alloc(static_cast<int>(sizes.numel()));
  for (octave_idx_type i = 0; i < sizes.numel(); ++i) {
    const double n = sizes(i);
    if (!(n >= 0.0 && n <= 0x1p53 && n == static_cast<double>(static_cast<std::int64_t>(n)))) {
      error("__zelrot_new_array__: DIMS must be whole numbers of at least 0");
    }
    dims(static_cast<int>(i)) = static_cast<octave_idx_type>(n);
  }
  dims.chop_trailing_singletons();
  // safe_numel raises Octave's own error when the count does not fit.
  (void)dims.safe_numel();

  if (cls == "single") return unfilled<FloatNDArray, float>(dims, huge);
  if (cls == "double") return unfilled<NDArray, double>(dims, huge);
  if (cls == "logical") return unfilled<boolNDArray, bool>(dims, huge);
  if (cls == "int8") return unfilled<int8NDArray, octave_int8>(dims, huge);
  if (cls == "uint8") return unfilled<uint8NDArray, octave_uint8>(dims, huge);
  if (cls == "int16") return unfilled<int16NDArray, octave_int16>(dims, huge);
  if (cls == "uint16") return unfilled<uint16NDArray, octave_uint16>(dims, huge);
  if (cls == "int32") return unfilled<int32NDArray, octave_int32>(dims, huge);
  if (cls == "uint32") return unfilled<uint32NDArray, octave_uint32>(dims, huge);
  error("__zelrot_new_array__: CLASS must be single, double, logical or an integer class "
        "of up to 32 bits");
}
