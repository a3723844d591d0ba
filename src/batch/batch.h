// The batch rotation: one image or volume turned to K orientations at once,
// on threads that wait between calls. Every output is sample
// for sample the result of the module's raw rot2d / rot3d (kernels/rotation.h) with
// that orientation's angles. Nothing here knows anything of MATLAB or Octave:
// the functions never raise, allocate nothing the caller sees, and return
// only when every thread that helped has finished its share.
//
// Sizes are as in kernels/rotation.h (x fastest, then y, then z). The K outputs lie
// back to back in `out`: output j starts at out + j * nx * ny (2-D) or
// out + j * nx * ny * nz (3-D). `in` and `out` must not overlap, and `out`
// must hold k * nx * ny (* nz) samples (the caller checks that this product
// does not overflow). `threads` is the most threads that work at once,
// counting the calling thread; 1 (or less) runs everything on the calling
// thread. Fewer are used when there is too little work for them.
#ifndef ZELROT_BATCH_H
#define ZELROT_BATCH_H

#include <cstddef>

// 2-D: phi[j] (degrees) is orientation j's angle, about (cx, cy).
void rotate_batch_2d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     const float *phi, std::ptrdiff_t k, float cx, float cy, int threads);

// 3-D: `angles` is a K-by-3 matrix stored column after column, as the host
// holds it: orientation j turns by phi = angles[j], psi = angles[k + j],
// theta = angles[2*k + j] (the order of rot3d's three angles), about
// (cx, cy, cz).
void rotate_batch_3d(const float *in, float *out, std::ptrdiff_t nx, std::ptrdiff_t ny,
                     std::ptrdiff_t nz, const float *angles, std::ptrdiff_t k, float cx, float cy,
                     float cz, int threads);

// How a call shares out its work: `threads` threads at once (the calling
// one included), each output cut into `bands` bands of rows (of whole
// slices when `slices`). For a 2-D image, nz is 1. Exposed for the tests and
// the benchmarks.
struct BatchPlan {
  int threads;
  std::ptrdiff_t bands;
  bool slices;
};
BatchPlan batch_plan(std::ptrdiff_t k, std::ptrdiff_t nx, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     int threads);

// The most threads one call uses, and the least work (output samples) worth
// a thread of its own: a plan never gives a thread less.
constexpr int batch_max_threads = 256;
constexpr std::ptrdiff_t batch_min_samples_per_thread = std::ptrdiff_t{1} << 13;

// The rows of band b (0 <= b < plan.bands) of one output of ny * nz rows (a
// 2-D image: nz 1), from row `first` to row `end` - 1: the units (rows, or
// whole slices of ny rows) shared out as evenly as they go, band after band
// in the order of the rows.
struct BatchBand {
  std::ptrdiff_t first, end;
};
BatchBand batch_band(const BatchPlan &plan, std::ptrdiff_t ny, std::ptrdiff_t nz,
                     std::ptrdiff_t b);

// Runs work(context, item) exactly once for every item in [0, items), on at
// most `threads` threads counting the calling one, and returns when all are
// done. `samples_per_item` (the output samples one item writes) lets it use
// fewer threads when there is too little work to pay for them; one thread
// runs everything on the calling thread, and so does a call made while
// another thread's call has the helpers. Never calls the host, never
// throws; work must not either.
void run_items(std::ptrdiff_t items, std::ptrdiff_t samples_per_item,
               void (*work)(void *context, std::ptrdiff_t item), void *context, int threads);

// Ends the threads that wait between calls (the next call that wants them
// starts them anew). The gateways call it from the host's exit hook, before
// the module is unloaded; unloading ends them too. Waits for a call that is
// running on another thread.
void stop_batch_threads();

#endif
