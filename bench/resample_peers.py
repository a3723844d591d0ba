#!/usr/bin/python3
"""zelrot_rotate's resampling methods beside SciPy and OpenCV, one thread.

Runs bench/zelrot_resample_bench (zelrot's kernels: nearest, linear with a
fractional shift, cubic, beside the default linear turn, on a 128^3 volume
turned by (30, 20, 40) and a 1024^2 image turned by 30 degrees), then times
on the same work
  SciPy   ndimage.map_coordinates, order 0 and order 3 (prefilter off: the
          interpolation alone; its cubic is a B-spline, not Keys' kernel),
          float32, constant 0, into a preallocated output, with the source
          coordinates computed beforehand and not timed
  OpenCV  warpAffine, INTER_NEAREST and INTER_CUBIC, float32, constant 0
          border, cv2.setNumThreads(1), into a preallocated dst (2-D only)
and prints ns per output sample and each peer's time over zelrot's for the
same method. Every figure is the fastest of the timed calls (at least 0.5 s
of them): on a shared machine the least disturbed one. Prints figures;
never fails on a time.

Usage: bench/resample_peers.py BUILD   (BUILD configured with -DZELROT_BENCH=ON)
"""
import math
import os
import re
import subprocess
import sys
import time

import numpy as np
import scipy.ndimage as ndimage
import cv2


def best_time(fn, min_seconds=0.5, min_calls=3):
    fn()
    times = []
    start = time.perf_counter()
    while len(times) < min_calls or time.perf_counter() - start < min_seconds:
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


def sincos(a):
    r = math.radians(a)
    return math.sin(r), math.cos(r)


def coefficients_3d(phi, psi, theta):
    """zelrot's source coefficients (rows sx, sy, sz; columns dx, dy, dz)."""
    sph, cph = sincos(phi)
    sps, cps = sincos(psi)
    sth, cth = sincos(theta)
    return np.array([[cps * cph - cth * sps * sph, cth * cps * sph + sps * cph, sth * sph],
                     [-cps * sph - cth * sps * cph, cth * cps * cph - sps * sph, sth * cph],
                     [sth * sps, -sth * cps, cth]])


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.join(sys.argv[1], 'bench', 'zelrot_resample_bench')
    ours_text = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    print(ours_text, end='')
    ours = {}
    section = None
    for line in ours_text.splitlines():
        if line.startswith('128^3'):
            section = '3d'
        elif line.startswith('1024^2'):
            section = '2d'
        m = re.match(r'\s+(nearest|linear\+shift|cubic)\s+fastest form\s+([0-9.]+)', line)
        if m:
            ours[(section, m.group(1))] = float(m.group(2))

    cv2.setNumThreads(1)
    rng = np.random.default_rng(1)
    rows = []

    # 3-D: SciPy on zelrot's own source positions (numpy order z, y, x).
    n = 128
    vol = rng.random((n, n, n), dtype=np.float32)
    c = 64.0
    m = coefficients_3d(30.0, 20.0, 40.0)
    z, y, x = np.meshgrid(np.arange(n) - c, np.arange(n) - c, np.arange(n) - c, indexing='ij')
    d = np.stack([x.ravel(), y.ravel(), z.ravel()])
    s = m @ d + c
    coords = np.stack([s[2], s[1], s[0]]).reshape(3, n, n, n).astype(np.float32)
    out = np.empty_like(vol)
    for order, method in ((0, 'nearest'), (3, 'cubic')):
        t = best_time(lambda: ndimage.map_coordinates(vol, coords, output=out, order=order,
                                                      mode='constant', cval=0.0, prefilter=False))
        rows.append(('128^3', f'SciPy map_coordinates order {order}', method, t / vol.size * 1e9,
                     ours.get(('3d', method))))

    # 2-D: OpenCV and SciPy on a 1024^2 image turned by 30 degrees.
    n = 1024
    img = rng.random((n, n), dtype=np.float32)
    c = (n - 1) / 2
    sn, cs = sincos(30.0)
    warp = np.array([[cs, sn, c - cs * c - sn * c], [-sn, cs, c + sn * c - cs * c]])
    dst = np.empty_like(img)
    for flag, method in ((cv2.INTER_NEAREST, 'nearest'), (cv2.INTER_CUBIC, 'cubic')):
        t = best_time(lambda: cv2.warpAffine(img, warp, (n, n), dst=dst,
                                             flags=flag | cv2.WARP_INVERSE_MAP,
                                             borderMode=cv2.BORDER_CONSTANT, borderValue=0.0))
        name = 'OpenCV warpAffine ' + ('INTER_NEAREST' if method == 'nearest' else 'INTER_CUBIC')
        rows.append(('1024^2', name, method, t / img.size * 1e9, ours.get(('2d', method))))
    y, x = np.meshgrid(np.arange(n) - c, np.arange(n) - c, indexing='ij')
    coords = np.stack([c - sn * x + cs * y, c + cs * x + sn * y]).astype(np.float32)
    for order, method in ((0, 'nearest'), (3, 'cubic')):
        t = best_time(lambda: ndimage.map_coordinates(img, coords, output=dst, order=order,
                                                      mode='constant', cval=0.0, prefilter=False))
        rows.append(('1024^2', f'SciPy map_coordinates order {order}', method,
                     t / img.size * 1e9, ours.get(('2d', method))))

    print('\nPeers on the same work, one thread: ns per output sample, and over zelrot')
    for size, name, method, ns, ref in rows:
        ratio = f'{ns / ref:6.2f}x zelrot {method}' if ref else ''
        print(f'  {size:7s} {name:36s} {ns:8.2f}   {ratio}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
