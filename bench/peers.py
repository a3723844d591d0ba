#!/usr/bin/python3
"""zelrot beside other libraries: ns per output sample, single thread.

Runs our benchmark program (or reads its JSON output), times SciPy's
ndimage.affine_transform (order 1, no prefilter, float32 output, constant 0
fill) and OpenCV's warpAffine (INTER_LINEAR, float32, one thread, constant 0
border) on the same sizes, angles and centres, and prints one table of ns per
sample with the ratios we aim for:

  2-D 4096^2: fast form at least 3.5x faster than OpenCV, within 2.5x of a copy
  3-D 256^3:  fast form at least 20x faster than SciPy, within 5x of a copy
  growth:     fast form per sample, 8192^2 within 1.2x of 1024^2 and 512^3
              within 1.3x of 128^3
  angles:     the fast form on 4096^2 and 256^3 at the other angles users turn
              by most (quarter turns, small angles near 0, angles of the
              exact-angle table) at least as fast as at the main angles

2-D is turned by 30 degrees, 3-D by the z-x-z angles (30, 20, 40), each about
the middle, (n - 1) / 2 on every axis. OpenCV has no 3-D warp.

Usage (Debian's /usr/bin/python3 with python3-numpy, -scipy, -opencv):
  bench/peers.py --bench build-bench/bench/zelrot_bench
  bench/peers.py --results bench.json      # JSON the benchmark already wrote
By default the peers skip the largest volume (512^3, which SciPy takes tens of
seconds for); --all-peers times them there too.
"""
import argparse
import json
import math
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
BIG_PEER_SAMPLES = 1 << 26      # above this the peers run only with --all-peers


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


def opencv_2d(img, phi, cx, cy):
    s, c = sincos_deg(phi)
    # WARP_INVERSE_MAP: dst(x, y) = src(m[0] . (x, y, 1), m[1] . (x, y, 1)).
    m = np.array([[c, s, cx - c * cx - s * cy], [-s, c, cy + s * cx - c * cy]])
    ny, nx = img.shape
    return cv2.warpAffine(img, m, (nx, ny), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_CONSTANT, borderValue=0.0)


def check_conventions():
    """A lone sample, turned by a quarter turn, must land where ours puts it:
    +x carried towards +y about z; about x, +y towards +z."""
    n, c, d = 33, 16.0, 5
    img = np.zeros((n, n), np.float32)
    img[16, 16 + d] = 1.0                      # (x, y) = (c + d, c)
    want = (16 + d, 16)                        # lands at (x, y) = (c, c + d): [y, x]
    got_cv = np.unravel_index(np.argmax(opencv_2d(img, 90.0, c, c)), img.shape)
    out = np.empty_like(img)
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

def best_time(fn, repeats):
    best = math.inf
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best


def our_figures(args):
    """{(kernel, form, n): ns per sample} from the benchmark's JSON."""
    if args.results:
        with open(args.results) as f:
            data = json.load(f)
    else:
        run = subprocess.run([args.bench, '--benchmark_format=json'], check=True,
                             stdout=subprocess.PIPE, text=True)
        data = json.loads(run.stdout)
    # With --benchmark_repetitions the median of the repetitions stands for
    # each benchmark; otherwise its one run.
    figures, medians = {}, {}
    for b in data['benchmarks']:
        if 'per_sample' not in b:
            continue
        run_type = b.get('run_type', 'iteration')
        if run_type == 'aggregate' and b.get('aggregate_name') != 'median':
            continue
        parts = b['name'].split('/')
        kernel, form = parts[0].split('_', 1)
        key = (kernel, form, int(parts[1]))
        if run_type == 'aggregate':
            medians[key] = b['per_sample'] * 1e9
        else:
            figures[key] = b['per_sample'] * 1e9
    figures.update(medians)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument('--bench', help='the zelrot_bench program to run')
    source.add_argument('--results', help='JSON written by zelrot_bench')
    parser.add_argument('--all-peers', action='store_true',
                        help='also time the peers on the largest volume (slow)')
    parser.add_argument('--repeats', type=int, default=3,
                        help='peer timings: best of this many runs (1 on the large sizes)')
    args = parser.parse_args()

    cv2.setNumThreads(1)
    # NumPy asks for transparent huge pages for large arrays; our benchmark's
    # arrays come from plain malloc, as MATLAB's and Octave's do. Give the
    # peers the same kind of memory.
    set_hugepage = getattr(np.core.multiarray, '_set_madvise_hugepage', None)
    if set_hugepage is not None:
        set_hugepage(False)
    ok, where = check_conventions()
    if not ok:
        print('peers: the peers do not map samples as we do: %s' % (where,), file=sys.stderr)
        return 1

    ours = our_figures(args)
    rng = np.random.default_rng(1)
    rows = []
    for n in SIZES_2D:
        samples = n * n
        mid = (n - 1) / 2.0
        img = rng.random((n, n), dtype=np.float32)
        out = np.empty_like(img)
        big = samples > BIG_PEER_SAMPLES and not args.all_peers
        reps = 1 if samples >= BIG_PEER_SAMPLES else args.repeats
        cv_ns = sp_ns = None
        if not big:
            cv_ns = best_time(lambda: opencv_2d(img, ANGLE_2D, mid, mid), reps) * 1e9 / samples
            sp_ns = best_time(lambda: scipy_2d(img, ANGLE_2D, mid, mid, out), reps) * 1e9 / samples
        rows.append(('rot2d', n, '%d^2' % n, cv_ns, sp_ns))
        del img, out
    for n in SIZES_3D:
        samples = n ** 3
        mid = (n - 1) / 2.0
        big = samples > BIG_PEER_SAMPLES and not args.all_peers
        sp_ns = None
        if not big:
            vol = rng.random((n, n, n), dtype=np.float32)
            out = np.empty_like(vol)
            reps = 1 if samples >= BIG_PEER_SAMPLES else args.repeats
            sp_ns = best_time(lambda: scipy_3d(vol, ANGLES_3D, mid, mid, mid, out),
                              reps) * 1e9 / samples
            del vol, out
        rows.append(('rot3d', n, '%d^3' % n, None, sp_ns))

    def fmt(v):
        return '%9.2f' % v if v is not None else '%9s' % '-'

    print('ns per output sample, one thread, median of the repetitions (2-D: 30 deg; 3-D: (30, 20, 40) deg;'
          ' about the middle)')
    print('%-8s %-8s %9s %9s %9s %9s %9s' % ('kernel', 'size', 'reference', 'fast', 'copy',
                                              'OpenCV', 'SciPy'))
    for kernel, n, label, cv_ns, sp_ns in rows:
        print('%-8s %-8s %s %s %s %s %s' % (kernel, label, fmt(ours.get((kernel, 'reference', n))),
                                            fmt(ours.get((kernel, 'fast', n))),
                                            fmt(ours.get((kernel, 'copy', n))), fmt(cv_ns),
                                            fmt(sp_ns)))

    def row(kernel, n):
        return next(r for r in rows if r[0] == kernel and r[1] == n)

    # The other angles: forms named fast_<angle> (2-D) or fast_<phi>_<psi>_<theta>.
    others = sorted(((k, f[len('fast_'):], n) for (k, f, n) in ours if f.startswith('fast_')),
                    key=lambda t: (t[0], t[2]))
    print()
    print('other angles, fast form, ns per output sample and ratio to the main angles'
          ' (target <= 1.00)')
    for kernel, angle, n in others:
        ns = ours[(kernel, 'fast_' + angle, n)]
        main_ns = ours.get((kernel, 'fast', n))
        label = ('%s %s' % (kernel, angle.replace('_', ', ')))
        size = '%d^%d' % (n, 2 if kernel == 'rot2d' else 3)
        print('%-8s %-8s %-22s %9.2f %8s' % (kernel, size, angle.replace('_', ', ') + ' deg', ns,
                                             '%.2fx' % (ns / main_ns) if main_ns else '-'))

    print()
    print('targets')
    fast2, copy2 = ours.get(('rot2d', 'fast', 4096)), ours.get(('rot2d', 'copy', 4096))
    fast3, copy3 = ours.get(('rot3d', 'fast', 256)), ours.get(('rot3d', 'copy', 256))
    cv2_ns, sp3_ns = row('rot2d', 4096)[3], row('rot3d', 256)[4]
    targets = [
        ('2-D 4096^2: OpenCV / fast', cv2_ns, fast2, '>=', 3.5),
        ('2-D 4096^2: fast / copy', fast2, copy2, '<=', 2.5),
        ('3-D 256^3:  SciPy / fast', sp3_ns, fast3, '>=', 20.0),
        ('3-D 256^3:  fast / copy', fast3, copy3, '<=', 5.0),
        ('2-D 8192^2 / 1024^2 per sample', ours.get(('rot2d', 'fast', 8192)),
         ours.get(('rot2d', 'fast', 1024)), '<=', 1.2),
        ('3-D 512^3 / 128^3 per sample', ours.get(('rot3d', 'fast', 512)),
         ours.get(('rot3d', 'fast', 128)), '<=', 1.3),
    ]
    for kernel, n in (('rot2d', 4096), ('rot3d', 256)):
        main_ns = ours.get((kernel, 'fast', n))
        worst = max((ours[(k, 'fast_' + a, m)] for (k, a, m) in others if k == kernel),
                    default=None)
        targets.append(('%s slowest other angle / main' % ('2-D' if kernel == 'rot2d' else '3-D'),
                        worst, main_ns, '<=', 1.0))
    for label, num, den, sense, goal in targets:
        if num is None or den is None:
            print('  %-34s   (not measured)' % label)
            continue
        ratio = num / den
        met = ratio >= goal if sense == '>=' else ratio <= goal
        print('  %-34s %6.2fx  (target %s %.1fx: %s)' % (label, ratio, sense, goal,
                                                        'met' if met else 'not met'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
