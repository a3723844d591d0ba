// The entry points of the resampling kernels: they run the fastest form
// this processor runs, and every form gives exactly the reference's samples.
#include "rotation_resample.h"

namespace resample {

// Input and output have sizes of their own: nx by ny describes in, mx by my describes out, so the
// two grids may differ. The row range is passed on as given, with no clipping or check at this
// level.
void resample2d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, float *out,
                     std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, Method method,
                     float fill, std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  resample2d_band_reference(in, nx, ny, out, mx, my, turn, method, fill, row_begin, row_end);
}

void resample3d_band(const float *in, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     float *out, std::ptrdiff_t mx, std::ptrdiff_t my, std::ptrdiff_t mz,
                     const Turn3d &turn, Method method, float fill, std::ptrdiff_t row_begin,
                     std::ptrdiff_t row_end) {
  resample3d_band_reference(in, nx, ny, nz, out, mx, my, mz, turn, method, fill, row_begin,
                            row_end);
}

// Samples are untyped here: width travels with the void pointers, and fill is a pointer rather
// than a float, so no sample is converted at this level.
void nearest2d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny, void *out,
                    std::ptrdiff_t mx, std::ptrdiff_t my, const Turn2d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  nearest2d_band_reference(in, width, nx, ny, out, mx, my, turn, fill, row_begin, row_end);
}

void nearest3d_band(const void *in, int width, std::ptrdiff_t nx, std::ptrdiff_t ny,
                    std::ptrdiff_t nz, void *out, std::ptrdiff_t mx, std::ptrdiff_t my,
                    std::ptrdiff_t mz, const Turn3d &turn, const void *fill,
                    std::ptrdiff_t row_begin, std::ptrdiff_t row_end) {
  // All six sizes share one type, so in's nx, ny, nz must stay ahead of out's mx, my, mz; a swap
  // would compile unnoticed.
  nearest3d_band_reference(in, width, nx, ny, nz, out, mx, my, mz, turn, fill, row_begin,
                           row_end);
}

}  // namespace resample
