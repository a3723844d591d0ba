#!/usr/bin/python3
"""zelrot beside other libraries, on one thread and on every thread.

One run measures, on the same sizes, angles and centres:
  zelrot     the raw call (one thread) and the batch call at 1, 2, 4, 8 and
             every thread (bench/zelrot_threads), the reference and fast
             forms on one thread with the other angles (bench/zelrot_bench),
             the cost of one call on the smallest arrays in C++ and, with
             --octave, through Octave (bench/octave_calls.m)
  OpenCV     warpAffine, INTER_LINEAR, float32, constant 0 border, at one and
             at every thread (cv2.setNumThreads), into a preallocated dst
  ITK        ResampleImageFilter, linear, at one and at every thread, into a
             preallocated output (bench/zelrot_itk)
  SciPy      ndimage.affine_transform, order 1, no prefilter, float32,
             constant 0, into a preallocated output (one thread: it has no
             other)
  copy       memcpy of the same array into a preallocated one, on one thread
             and split over every thread: the memory floor
and prints the tables with the ratios we aim for, each marked met or missed.
With --runs N it makes N runs one after the other and prints every figure as
the median over the runs, with its spread (highest over lowest) and each
target's lowest and highest ratio in any one run. --save writes the runs'
figures to a file; --load prints the tables of saved runs again.

Every peer writes into an output allocated once, before its timing, as
zelrot's callers do. 2-D is turned by 30 degrees, 3-D by the z-x-z angles
(30, 20, 40), each about the middle, (n - 1) / 2 on every axis. OpenCV has no
3-D warp. Each figure of a run is the median of its timed calls, after one
untimed call (SciPy on 8192^2 and larger: one call).

Usage (Debian's /usr/bin/python3 with python3-numpy, -scipy, -opencv):
  bench/peers.py --build build-bench [--runs 3] [--octave build-bench/octave]
  bench/peers.py --build build-bench --load runs.json [more.json ...]
By default SciPy skips the largest volume (512^3, tens of seconds a call);
--all-peers times it there too.
"""
import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy as np
import scipy.ndimage as ndimage
import cv2

SIZES_2D = [1024, 4096, 8192]
SIZES_3D = [64, 128, 256, 512]
ANGLE_2D = 30.0
ANGLES_3D = (30.0, 20.0, 40.0)  # phi, psi, theta
BIG_PEER_SAMPLES = 1 << 26      # from here SciPy makes one call; above it only with --all-peers
SMALL_SHAPES = ['1x1', '64^2', '1^3', '8^3', '16^3']
ORIENTATIONS = 1000
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ----------------------------------------------------------------------------
# Our mapping, written for the peers. Arrays are numpy C-order: a 2-D image is
# img[y, x] and a volume vol[z, y, x], so x is the last (fastest) index, as in
# our sample arrays. Output (x, y) takes the input at
#   sx = cx + cos*dx + sin*dy,  sy = cy - sin*dx + cos*dy   (d = output - centre)
# and in 3-D s = M d + c with M the transpose of Rz(psi) Rx(theta) Rz(phi).

def sincos_deg(a):
    r = math.radians(a)
    return math.sin(r), math.cos(r)


def matrix_3d(phi, psi, theta):
    sph, cph = sincos_deg(phi)
    sps, cps = sincos_deg(psi)
    sth, cth = sincos_deg(theta)
    m11 = cps * cph - (cth * sps) * sph
    m12 = (cth * cps) * sph + sps * cph
    m13 = sth * sph
    m21 = -(cps * sph) - (cth * sps) * cph
    m22 = (cth * cps) * cph - sps * sph
    m23 = sth * cph
    m31 = sth * sps
    m32 = -(sth * cps)
    m33 = cth
    # Rows (sz, sy, sx), columns (dz, dy, dx): numpy's axis order.
    return np.array([[m33, m32, m31], [m23, m22, m21], [m13, m12, m11]])


def scipy_2d(img, phi, cx, cy, out):
    s, c = sincos_deg(phi)
    m = np.array([[c, -s], [s, c]])  # (sy, sx) from (dy, dx)
    centre = np.array([cy, cx])
    ndimage.affine_transform(img, m, offset=centre - m @ centre, output=out, order=1,
                             mode='constant', cval=0.0, prefilter=False)


def scipy_3d(vol, angles, cx, cy, cz, out):
    m = matrix_3d(*angles)
    centre = np.array([cz, cy, cx])
    ndimage.affine_transform(vol, m, offset=centre - m @ centre, output=out, order=1,
                             mode='constant', cval=0.0, prefilter=False)


def opencv_2d(img, phi, cx, cy, out):
    s, c = sincos_deg(phi)
    # WARP_INVERSE_MAP: dst(x, y) = src(m[0] . (x, y, 1), m[1] . (x, y, 1)).
    m = np.array([[c, s, cx - c * cx - s * cy], [-s, c, cy + s * cx - c * cy]])
    ny, nx = img.shape
    done = cv2.warpAffine(img, m, (nx, ny), dst=out, flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_CONSTANT, borderValue=0.0)
    if done is not out:
        raise RuntimeError('OpenCV wrote its result elsewhere than the given output')


def check_conventions():
    """A lone sample, turned by a quarter turn, must land where ours puts it:
    +x carried towards +y about z; about x, +y towards +z."""
    n, c, d = 33, 16.0, 5
    img = np.zeros((n, n), np.float32)
    img[16, 16 + d] = 1.0                      # (x, y) = (c + d, c)
    want = (16 + d, 16)                        # lands at (x, y) = (c, c + d): [y, x]
    out = np.empty_like(img)
    opencv_2d(img, 90.0, c, c, out)
    got_cv = np.unravel_index(np.argmax(out), img.shape)
    scipy_2d(img, 90.0, c, c, out)
    got_sp = np.unravel_index(np.argmax(out), img.shape)
    vol = np.zeros((n, n, n), np.float32)
    vol[16, 16 + d, 16] = 1.0                  # (x, y, z) = (c, c + d, c)
    outv = np.empty_like(vol)
    scipy_3d(vol, (0.0, 0.0, 90.0), c, c, c, outv)
    got_3d = np.unravel_index(np.argmax(outv), vol.shape)
    want_3d = (16 + d, 16, 16)                 # lands at (x, y, z) = (c, c, c + d): [z, y, x]
    ok = tuple(got_cv) == want and tuple(got_sp) == want and tuple(got_3d) == want_3d
    return ok, (got_cv, got_sp, got_3d)


# ----------------------------------------------------------------------------
# Measuring

def time_median(fn, one_call=False, min_seconds=0.3, min_calls=3):
    """Seconds per call: the median of the timed calls after an untimed one."""
    if one_call:
        t0 = time.perf_counter()
        fn()
        return time.perf_counter() - t0
    fn()
    times = []
    start = time.perf_counter()
    while True:
        t0 = time.perf_counter()
        fn()
        t1 = time.perf_counter()
        times.append(t1 - t0)
        if len(times) >= min_calls and t1 - start >= min_seconds:
            return statistics.median(times)


def json_lines(cmd, cwd=None):
    run = subprocess.run(cmd, check=True, stdout=subprocess.PIPE, text=True, cwd=cwd)
    return [json.loads(line) for line in run.stdout.splitlines() if line.startswith('{')]


def every_thread():
    return os.cpu_count() or 1


def measure_ours(build, fig):
    """zelrot's figures and the copy, from our C++ programs."""
    run = subprocess.run([os.path.join(build, 'bench', 'zelrot_bench'), '--benchmark_format=json'],
                         check=True, stdout=subprocess.PIPE, text=True)
    for b in json.loads(run.stdout)['benchmarks']:
        if 'per_sample' not in b or b.get('run_type', 'iteration') != 'iteration':
            continue
        parts = b['name'].split('/')
        kernel, form = parts[0].split('_', 1)
        fig[('one', kernel, form, int(parts[1]))] = b['per_sample'] * 1e9
    for r in json_lines([os.path.join(build, 'bench', 'zelrot_threads')]):
        what = r['what']
        if what in ('raw', 'batch', 'copy'):
            fig[(what, r['dims'], r['n'], r['threads'])] = r['ns_per_sample']
        elif what == 'orientations':
            fig[('orientations', r['call'], r['threads'])] = r['ms_per_orientation']
        elif what == 'small':
            fig[('small', r['shape'], r['call'], r['threads'])] = r['us_per_call']


def measure_itk(build, fig, threads):
    prog = os.path.join(build, 'bench', 'zelrot_itk')
    for dims, sizes in ((2, SIZES_2D), (3, SIZES_3D)):
        for n in sizes:
            for t in sorted({1, threads}):
                r = json_lines([prog, 'time', '%dd' % dims, str(n), str(t)])[0]
                if not r['into_given_output']:
                    raise RuntimeError('ITK wrote its result elsewhere than the given output')
                if r['threader_threads'] != t:
                    raise RuntimeError('ITK ran on %d threads, not %d' % (r['threader_threads'], t))
                fig[('ITK', dims, n, t)] = r['ns_per_sample']


def measure_python_peers(fig, threads, all_peers):
    rng = np.random.default_rng(1)
    for n in SIZES_2D:
        samples = n * n
        mid = (n - 1) / 2.0
        img = rng.random((n, n), dtype=np.float32)
        out = np.empty_like(img)
        for t in sorted({1, threads}):
            cv2.setNumThreads(t)
            fig[('OpenCV', 2, n, t)] = time_median(
                lambda: opencv_2d(img, ANGLE_2D, mid, mid, out)) * 1e9 / samples
        if samples <= BIG_PEER_SAMPLES or all_peers:
            fig[('SciPy', 2, n)] = time_median(
                lambda: scipy_2d(img, ANGLE_2D, mid, mid, out),
                one_call=samples >= BIG_PEER_SAMPLES) * 1e9 / samples
        del img, out
    cv2.setNumThreads(1)
    for n in SIZES_3D:
        samples = n ** 3
        mid = (n - 1) / 2.0
        if samples > BIG_PEER_SAMPLES and not all_peers:
            continue
        vol = rng.random((n, n, n), dtype=np.float32)
        out = np.empty_like(vol)
        fig[('SciPy', 3, n)] = time_median(
            lambda: scipy_3d(vol, ANGLES_3D, mid, mid, mid, out),
            one_call=samples >= BIG_PEER_SAMPLES) * 1e9 / samples
        del vol, out


def measure_octave(octave_dir, fig):
    cmd = ['octave-cli', '--no-gui', '--norc', '--eval',
           "addpath('%s'); addpath('%s'); octave_calls" % (os.path.abspath(octave_dir),
                                                            os.path.join(ROOT, 'bench'))]
    # Not from the repository root: its zelrot.m (help only) would stand in
    # front of the module.
    for r in json_lines(cmd, cwd=os.path.abspath(octave_dir)):
        if 'shape' in r:
            fig[('octave', r['shape'], r['call'], r['threads'])] = r['us_per_call']


def measure(args, threads):
    fig = {}
    measure_ours(args.build, fig)
    measure_itk(args.build, fig, threads)
    measure_python_peers(fig, threads, args.all_peers)
    if args.octave:
        measure_octave(args.octave, fig)
    return fig


# ----------------------------------------------------------------------------
# Tables and targets

def targets(fig, T):
    """(label, numerator, denominator, sense, goal); the ratio is num / den."""
    g = fig.get
    return [
        ('2-D 4096^2: OpenCV %d thr / zelrot %d thr' % (T, T), g(('OpenCV', 2, 4096, T)),
         g(('batch', 2, 4096, T)), '>=', 2.0),
        ('2-D 4096^2: zelrot 1 thr / %d thr' % T, g(('batch', 2, 4096, 1)),
         g(('batch', 2, 4096, T)), '>=', 5.0),
        ('3-D 256^3: ITK %d thr / zelrot %d thr' % (T, T), g(('ITK', 3, 256, T)),
         g(('batch', 3, 256, T)), '>=', 5.0),
        ('3-D 512^3: ITK %d thr / zelrot %d thr' % (T, T), g(('ITK', 3, 512, T)),
         g(('batch', 3, 512, T)), '>=', 5.0),
        ('3-D 256^3: zelrot 1 thr / %d thr' % T, g(('batch', 3, 256, 1)),
         g(('batch', 3, 256, T)), '>=', 6.0),
        ('3-D 512^3: zelrot 1 thr / %d thr' % T, g(('batch', 3, 512, 1)),
         g(('batch', 3, 512, T)), '>=', 8.0),
        ('1000 x 64^3: loop of raw calls / batch %d thr' % T, g(('orientations', 'loop', 1)),
         g(('orientations', 'batch', T)), '>=', 8.0),
        ('fixed cost: 1x1 raw call, us', g(('small', '1x1', 'raw', 1)), 1.0, '<=', 0.3),
        ('fixed cost: 1^3 raw call, us', g(('small', '1^3', 'raw', 1)), 1.0, '<=', 0.3),
        ('stretch: 3-D 64^3 raw call, ns per voxel', g(('raw', 3, 64, 1)), 1.0, '<=', 2.0),
    ]


def single_thread_targets(fig):
    """The one-thread ratios of the kernel work, with the corrected peers."""
    g = fig.get
    rows = [
        ('2-D 4096^2: OpenCV 1 thr / fast', g(('OpenCV', 2, 4096, 1)), g(('one', 'rot2d', 'fast', 4096)),
         '>=', 3.5),
        ('2-D 4096^2: fast / copy', g(('one', 'rot2d', 'fast', 4096)), g(('one', 'rot2d', 'copy', 4096)),
         '<=', 2.5),
        ('3-D 256^3:  SciPy / fast', g(('SciPy', 3, 256)), g(('one', 'rot3d', 'fast', 256)), '>=', 20.0),
        ('3-D 256^3:  fast / copy', g(('one', 'rot3d', 'fast', 256)), g(('one', 'rot3d', 'copy', 256)),
         '<=', 5.0),
        ('2-D 8192^2 / 1024^2 per sample', g(('one', 'rot2d', 'fast', 8192)),
         g(('one', 'rot2d', 'fast', 1024)), '<=', 1.2),
        ('3-D 512^3 / 128^3 per sample', g(('one', 'rot3d', 'fast', 512)),
         g(('one', 'rot3d', 'fast', 128)), '<=', 1.3),
    ]
    for kernel, label in (('rot2d', '2-D'), ('rot3d', '3-D')):
        others = [v for k, v in fig.items() if k[0] == 'one' and k[1] == kernel
                  and k[2].startswith('fast_')]
        main = [v for k, v in fig.items() if k[:3] == ('one', kernel, 'fast')
                and k[3] == (4096 if kernel == 'rot2d' else 256)]
        rows.append(('%s slowest other angle / main' % label, max(others) if others else None,
                     main[0] if main else None, '<=', 1.0))
    return rows


class Figures:
    """The runs' figures: the median of each over the runs and its spread."""

    def __init__(self, runs):
        self.runs = runs

    def values(self, key):
        return [r[key] for r in self.runs if r.get(key) is not None]

    def get(self, key):
        v = self.values(key)
        return statistics.median(v) if v else None

    def items(self):
        keys = {k for r in self.runs for k in r}
        return [(k, self.get(k)) for k in keys]

    def spread(self, key):
        v = self.values(key)
        return (min(v), max(v)) if len(v) > 1 else None


def cell(f, key, width=8, digits=2, spread=False):
    """The median over the runs, or with `spread` the highest over the lowest."""
    if spread:
        v = f.spread(key)
        if v is None or not v[0]:
            return '%*s' % (width, '-')
        return '%*.2f' % (width, v[1] / v[0])
    v = f.get(key)
    return ('%*.*f' % (width, digits, v)) if v is not None else '%*s' % (width, '-')


def print_tables(f, T, itk_check):
    runs = len(f.runs)
    how = 'median over %d runs' % runs if runs > 1 else 'one run'
    counts = sorted({1, 2, 4, 8, T})
    views = [False, True] if runs > 1 else [False]
    spread_title = '  highest / lowest over the %d runs:' % runs
    print('ns per output sample (%s; 2-D: 30 deg; 3-D: (30, 20, 40) deg; about the middle)' % how)
    for dims, sizes, label in ((2, SIZES_2D, '2-D'), (3, SIZES_3D, '3-D')):
        head = ('%-7s %7s' % (label, 'raw') + ''.join('%8s' % ('z %d' % t) for t in counts)
                + ('%10s%10s' % ('OpenCV 1', 'OpenCV %d' % T) if dims == 2 else '')
                + '%8s%8s%8s%8s%8s' % ('ITK 1', 'ITK %d' % T, 'SciPy', 'copy 1', 'copy %d' % T))
        for spread in views:
            print()
            if spread:
                print(spread_title)
            print(head)
            for n in sizes:
                row = [('raw', dims, n, 1)] + [('batch', dims, n, t) for t in counts]
                if dims == 2:
                    row += [('OpenCV', 2, n, 1), ('OpenCV', 2, n, T)]
                row += [('ITK', dims, n, 1), ('ITK', dims, n, T), ('SciPy', dims, n),
                        ('copy', dims, n, 1), ('copy', dims, n, T)]
                line = '%-7s' % ('%d^%d' % (n, dims))
                for k in row:
                    line += (' ' if k[0] != 'OpenCV' else '   ') + cell(f, k, 7, spread=spread)
                print(line)
    print('  raw: the raw call; z t: the batch call (one orientation) at t threads; '
          'OpenCV, ITK t: at t threads')

    print()
    print('%d orientations of 64^3, ms per orientation (%s)' % (ORIENTATIONS, how))
    keys = [('orientations', 'loop', 1)] + [('orientations', 'batch', t) for t in counts]
    def spread_text(k):
        return '  highest / lowest %s' % cell(f, k, 1, spread=True).strip() if runs > 1 else ''

    print('  %-18s %s  %-16s%s' % ('loop of raw calls', cell(f, keys[0]), '', spread_text(keys[0])))
    for t, k in zip(counts, keys[1:]):
        loop, b = f.get(keys[0]), f.get(k)
        print('  %-18s %s  %-16s%s' % ('batch, %d threads' % t, cell(f, k),
                                       '%.2fx the loop' % (loop / b) if loop and b else '',
                                       spread_text(k)))

    print()
    print('one call on the smallest arrays, us per call (%s)' % how)
    for spread in views:
        if spread:
            print(spread_title)
        print('%-7s %9s %9s %9s %11s %11s %11s' % ('size', 'C++ raw', 'batch 1', 'batch %d' % T,
                                                  'Octave raw', 'O. batch 1', 'O. batch %d' % T))
        for s in SMALL_SHAPES:
            row = [('small', s, 'raw', 1), ('small', s, 'batch', 1), ('small', s, 'batch', T)]
            orow = [('octave', s, 'raw', 1), ('octave', s, 'batch', 1), ('octave', s, 'batch', T)]
            print('%-7s %s %s %s %s %s %s' % ((s,) + tuple(cell(f, k, 9, 3, spread) for k in row)
                                              + tuple(cell(f, k, 11, 2, spread) for k in orow)))
    print('  C++: the entry points of the kernels and the batch call (one orientation);'
          ' Octave: zelrot and zelrot_batch')

    if itk_check:
        print()
        print('ITK against zelrot, interior samples (source at least one sample inside on every axis):')
        for c in itk_check:
            print('  %-42s max abs difference %.2g (samples in [0, 1)), over %d samples'
                  % (c['check'], c['max_abs_difference'], c['interior_samples']))

    print()
    print('one thread, ns per output sample (%s)' % how)
    print('%-8s %-8s %9s %9s %9s %9s %9s' % ('kernel', 'size', 'reference', 'fast', 'copy',
                                              'OpenCV', 'SciPy'))
    for kernel, dims, sizes in (('rot2d', 2, SIZES_2D), ('rot3d', 3, SIZES_3D)):
        for n in sizes:
            print('%-8s %-8s %s %s %s %s %s' % (
                kernel, '%d^%d' % (n, dims), cell(f, ('one', kernel, 'reference', n), 9),
                cell(f, ('one', kernel, 'fast', n), 9), cell(f, ('one', kernel, 'copy', n), 9),
                cell(f, ('OpenCV', 2, n, 1), 9) if dims == 2 else '%9s' % '-',
                cell(f, ('SciPy', dims, n), 9)))
    others = sorted({k for r in f.runs for k in r if k[0] == 'one' and k[2].startswith('fast_')},
                    key=lambda k: (k[1], k[3], k[2]))
    print()
    print('other angles, fast form, ns per output sample and ratio to the main angles'
          ' (target <= 1.00)')
    for k in others:
        main = f.get(('one', k[1], 'fast', k[3]))
        v = f.get(k)
        print('%-8s %-8s %-22s %9.2f %8s' % (k[1], '%d^%d' % (k[3], 2 if k[1] == 'rot2d' else 3),
                                              k[2][len('fast_'):].replace('_', ', ') + ' deg', v,
                                              '%.2fx' % (v / main) if main else '-'))


def print_targets(title, rows_per_run, median_rows):
    print()
    print(title)
    runs = len(rows_per_run)
    for i, (label, num, den, sense, goal) in enumerate(median_rows):
        ratios = [r[i][1] / r[i][2] for r in rows_per_run
                  if r[i][1] is not None and r[i][2] is not None]
        if num is None or den is None or not ratios:
            print('  %-46s   (not measured)' % label)
            continue
        ratio = num / den
        met = (lambda x: x >= goal) if sense == '>=' else (lambda x: x <= goal)
        unit = 'x' if den != 1.0 else ''
        spread = ''
        if runs > 1:
            spread = '  runs %.2f to %.2f, met in %d of %d' % (
                min(ratios), max(ratios), sum(1 for x in ratios if met(x)), runs)
        print('  %-46s %7.2f%-1s (target %s %g%s: %s)%s' % (
            label, ratio, unit, sense, goal, unit, 'met' if met(ratio) else 'MISSED', spread))


def print_bounds(f, T):
    """What a missed threaded target runs into: the copy on every thread is
    the memory floor (each sample read once and written once)."""
    print()
    print('against the memory floor, every thread (%d here), ns per output sample' % T)
    for dims, n in ((2, 4096), (2, 8192), (3, 256), (3, 512)):
        z, c = f.get(('batch', dims, n, T)), f.get(('copy', dims, n, T))
        if z is None or c is None:
            continue
        one = f.get(('batch', dims, n, 1))
        print('  %-7s zelrot %5.2f  copy %5.2f  zelrot / copy %5.2fx   (zelrot 1 thread / copy %d'
              ' threads %5.1fx)' % ('%d^%d' % (n, dims), z, c, z / c, T, one / c if one else 0))
    loop, b = f.get(('orientations', 'loop', 1)), f.get(('orientations', 'batch', T))
    if loop and b:
        print('  %d x 64^3: batch %.3f ms per orientation, loop of raw calls / %d = %.3f'
              % (ORIENTATIONS, b, T, loop / T))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', required=True,
                        help='the build tree with the benchmarks (-DZELROT_BENCH=ON)')
    parser.add_argument('--octave', help='folder with the Octave module (build_zelrot(folder))')
    parser.add_argument('--runs', type=int, default=1, help='runs one after the other (spread)')
    parser.add_argument('--all-peers', action='store_true',
                        help='also time SciPy on the largest volume (slow)')
    parser.add_argument('--save', help='also write the runs\' figures to this JSON file')
    parser.add_argument('--load', nargs='+',
                        help='print the tables of runs saved with --save (measures nothing)')
    args = parser.parse_args()
    if args.load:
        saved = []
        for name in args.load:
            with open(name) as fh:
                saved.append(json.load(fh))
        runs = [{tuple(k): v for k, v in run} for s in saved for run in s['runs']]
        T = saved[0]['threads']
        report(Figures(runs), T, saved[0]['itk_check'])
        return 0

    # NumPy asks for transparent huge pages for large arrays; our benchmark's
    # arrays come from plain malloc, as MATLAB's and Octave's do. Give the
    # peers the same kind of memory.
    set_hugepage = getattr(np.core.multiarray, '_set_madvise_hugepage', None)
    if set_hugepage is not None:
        set_hugepage(False)
    cv2.setNumThreads(1)
    ok, where = check_conventions()
    if not ok:
        print('peers: the peers do not map samples as we do: %s' % (where,), file=sys.stderr)
        return 1
    itk_check = json_lines([os.path.join(args.build, 'bench', 'zelrot_itk'), 'check'])

    T = every_thread()
    runs = []
    for i in range(args.runs):
        t0 = time.time()
        runs.append(measure(args, T))
        runs[-1][('load',)] = os.getloadavg()[0]
        print('peers: run %d of %d took %.0f s (load average %.1f)' % (
            i + 1, args.runs, time.time() - t0, os.getloadavg()[0]), file=sys.stderr)
    if args.save:
        with open(args.save, 'w') as fh:
            json.dump({'threads': T, 'itk_check': itk_check,
                       'runs': [[[list(k), v] for k, v in r.items()] for r in runs]}, fh)
    report(Figures(runs), T, itk_check)
    return 0


def report(f, T, itk_check):
    print('%d run%s; load average (1 minute) after each: %s' % (
        len(f.runs), 's' if len(f.runs) > 1 else '',
        ', '.join('%.1f' % v for v in f.values(('load',)))))
    print()
    print_tables(f, T, itk_check)
    print_bounds(f, T)
    print_targets('targets, every thread (%d here)' % T,
                  [targets(r, T) for r in f.runs], targets(f, T))
    print_targets('targets, one thread', [single_thread_targets(r) for r in f.runs],
                  single_thread_targets(f))


if __name__ == '__main__':
    sys.exit(main())
