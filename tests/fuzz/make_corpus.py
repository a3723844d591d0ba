#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, tests/fuzz/corpus/<target>/,
from the edge cases of the kernel and gateway tests, in the byte formats that
kernels_fuzz.cpp, gateway_fuzz.cpp, rotate_mex_fuzz.cpp, batch_fuzz.cpp and
resample_mex_fuzz.cpp decode. Run it
after changing any of them; the files it writes are kept in the repository."""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def f32(v):
    return struct.pack('<f', v)


def u16(v):
    return struct.pack('<H', v & 0xffff)


def i16(v):
    return struct.pack('<h', v)


def u32(v):
    return struct.pack('<I', v & 0xffffffff)


NAN = float('nan')
INF = float('inf')

# ---------------------------------------------------------------------------
# kernels: mode, [interp], sizes, angles, centre, samples

TABLE = [0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330]
SPECIAL_CENTRES = ['nan', '-nan', 'inf', '-inf', '-0', '1+2^-23']


def angle(v):
    if isinstance(v, str):  # a named special: index into special_angles
        return bytes([3, {'nan': 0, 'inf': 2, '-inf': 3, '-0': 4, '30.000002': 5,
                          '360': 6, '-90': 8}[v]])
    if v in TABLE:
        return bytes([1, TABLE.index(v)])
    if v == int(v) and -32768 <= v < 32768:
        return bytes([2]) + i16(int(v))
    return bytes([0]) + f32(v)


def centre(v):
    if isinstance(v, str):
        return bytes([3, SPECIAL_CENTRES.index(v)])
    return bytes([0]) + f32(v)


def kernel_case(sizes, angles, centres, samples=None, interp=None, guard_before=False,
                fill=0, size_kind=0, tall=False):
    volume = len(angles) == 3
    mode = (1 if volume else 0) | (2 if interp is not None else 0) | (size_kind << 2)
    mode |= (16 if guard_before else 0) | (fill << 5)
    out = bytes([mode])
    if interp is not None:
        out += interp.encode()
    out += bytes([0xff if tall else 0x7f])  # every form
    if size_kind == 3:
        out += sizes  # already encoded
    elif size_kind == 2 and tall:
        out += bytes([sizes[0] - 1]) + u16(sizes[1] - 1) + bytes([s - 1 for s in sizes[2:]])
    elif size_kind == 2:
        out += bytes([s - 1 for s in sizes])
    else:
        out += bytes([s + 1 for s in sizes])
    for a in angles:
        out += angle(a)
    for c in centres:
        out += centre(c)
    for s in samples or []:
        out += f32(s)
    return out


def ramp(n):
    return [float(i + 1) for i in range(n)]


def kernel_seeds():
    s = {}
    # 2-D
    s['2d_copy_whole_centre'] = kernel_case([6, 5], [0], [2, 3], ramp(30))
    s['2d_quarter_turn'] = kernel_case([7, 7], [90], [3, 3], ramp(49))
    s['2d_half_sample_centre'] = kernel_case([5, 3], [0], [2.5, 1], ramp(15))
    s['2d_thirty_fractional_centre'] = kernel_case([64, 32], [30], [20.5, 10.25], fill=4,
                                                   size_kind=2)
    s['2d_nan_angle'] = kernel_case([4, 4], ['nan'], [1, 1], fill=4)
    s['2d_infinite_centre'] = kernel_case([4, 4], [10], ['inf', 1], fill=4)
    s['2d_one_sample'] = kernel_case([1, 1], [45], [0, 0], [7.0])
    s['2d_other_interp'] = kernel_case([4, 3], [30], [1, 1], fill=4, interp='c')
    s['2d_no_rows'] = kernel_case([5, 0], [30], [1, 1])
    s['2d_nan_sample'] = kernel_case([3, 3], [0], [1, 1], [1, 2, 3, 4, NAN, 6, 7, 8, 9])
    s['2d_guard_before'] = kernel_case([9, 8], [-73.5], [4, 3.5], fill=4, guard_before=True)
    s['2d_medium_tiles'] = kernel_case([130, 70], [17.25], [64.5, 35], fill=4, size_kind=2)
    s['2d_specials'] = kernel_case([8, 8], [-30], [3.5, 3.5], fill=6) + bytes(range(64))
    s['2d_empty_huge_rows'] = kernel_case(bytes([1]) + u32(2**31 - 1) + bytes([0]), [30],
                                          [1, 1], size_kind=3)
    s['2d_tall_bands'] = kernel_case([20, 530], [88], [9.5, 260], fill=4, size_kind=2,
                                     tall=True)
    s['2d_tall_near_zero'] = kernel_case([9, 300], [3], [4, 150], fill=4, size_kind=2, tall=True)
    # The most negative width: its last index has no 32-bit value.
    s['2d_most_negative_width'] = kernel_case(bytes([0, 2, 2]), [30], [1, 1], size_kind=3)
    # 3-D
    s['3d_copy_whole_centre'] = kernel_case([5, 4, 3], [0, 0, 0], [2, 1, 1], ramp(60))
    s['3d_phi_quarter'] = kernel_case([5, 5, 3], [90, 0, 0], [2, 2, 1], ramp(75))
    s['3d_theta_quarter'] = kernel_case([4, 5, 5], [0, 0, 90], [1, 2, 2], ramp(100))
    s['3d_thirty_sixty'] = kernel_case([6, 6, 4], [30, 60, 0], [2.5, 3, 1], fill=4)
    s['3d_half_sample_centre'] = kernel_case([5, 2, 2], [0, 0, 0], [2.5, 0, 0], ramp(20))
    s['3d_nan_theta'] = kernel_case([4, 4, 4], [0, 0, 'nan'], [1, 1, 1], fill=4)
    s['3d_nan_phi'] = kernel_case([5, 5, 5], ['nan', 0, 90], [2, 2, 2], fill=4)
    s['3d_nan_cz'] = kernel_case([4, 4, 3], [0, 0, 90], [1, 3, 'nan'], fill=4)
    s['3d_centre_above_one'] = kernel_case([8, 3, 2], [0, 0, 0], ['1+2^-23', 1, 0], fill=4)
    s['3d_infinite_sample'] = kernel_case([3, 3, 3], [0, 0, 0], [1, 1, 1],
                                          [float(i) if i != 13 else INF for i in range(27)])
    s['3d_size_one_axis'] = kernel_case([4, 1, 3], [30, 45, 10], [1.5, 0, 1], fill=4)
    s['3d_other_interp'] = kernel_case([3, 3, 3], [0, 0, 0], [1, 1, 1], fill=4, interp='n')
    s['3d_no_slices'] = kernel_case([3, 3, 0], [0, 0, 0], [1, 1, 1])
    s['3d_minus_ninety_and_360'] = kernel_case([5, 4, 3], ['-90', '360', 45], [2, 1.5, 1],
                                               fill=4)
    s['3d_just_above_thirty'] = kernel_case([4, 4, 4], ['30.000002', 0, '-0'], [1.5, 1.5, 1],
                                            fill=4)
    s['3d_centre_outside'] = kernel_case([4, 4, 4], [20, 30, 40], [100, -50, 2], fill=4)
    s['3d_guard_before'] = kernel_case([16, 9, 5], [10, 20, 30], [8, 4, 2], fill=4,
                                       guard_before=True)
    s['3d_medium_blocks'] = kernel_case([37, 33, 18], [30, 45, 10], [18, 16, 8.5], fill=4,
                                        size_kind=2)
    s['3d_empty_huge_planes'] = kernel_case(bytes([2]) + u32(2**31 - 1) + u32(3) + bytes([1]),
                                            [0, 0, 0], [1, 1, 1], size_kind=3)
    s['3d_tall_ylanes'] = kernel_case([10, 290, 7], [0, 90, 90], [4, 140, 3], fill=4,
                                      size_kind=2, tall=True)
    s['3d_tall_turned'] = kernel_case([12, 270, 8], [30, 60, 80], [5.5, 135, 3], fill=4,
                                      size_kind=2, tall=True)
    s['3d_most_negative_rows'] = kernel_case(bytes([1]) + u32(5) + bytes([2, 3]), [10, 20, 30],
                                             [1, 1, 1], size_kind=3)
    return s

# ---------------------------------------------------------------------------
# gateway: nrhs, nlhs, then per argument its kind and data

SINGLE, DOUBLE, CHAR, INT32 = 0, 1, 2, 3


def dims_bytes(dims):
    out = bytes([len(dims)])
    for d in dims:
        out += bytes([d]) if d < 9 else bytes([0xf0, d - 9]) if d < 265 else bytes([0xf8]) + u32(d)
    return out


def array(cls, dims, content=b'', fill=0, complex=False):
    return bytes([cls | (0x40 if complex else 0)]) + dims_bytes(dims) + bytes([fill]) + content


def view_of(i, first, dims):
    """A view into the storage of input i (from 0), from element `first` on."""
    return bytes([0xc0 | i]) + u16(first) + dims_bytes(dims)


def view_of_spare(first, dims):
    return bytes([0xe0]) + u16(first) + dims_bytes(dims)


def singles(*values):
    return array(SINGLE, [1, len(values)], b''.join(f32(v) for v in values))


def doubles(*values):
    return array(DOUBLE, [1, len(values)], b''.join(struct.pack('<d', v) for v in values))


def image(dims, fill=1):
    return array(SINGLE, dims, fill=fill)


def text(t):
    if t == 'linear':
        return bytes([CHAR, 0])
    return bytes([CHAR, 4, len(t)]) + t.encode()


def same_as(i):
    return bytes([0x80 | i])


def call(args, nrhs=5, nlhs=0, spare=0):
    rhs = 0 if nrhs == 5 else 0xc0 + nrhs
    return bytes([rhs, nlhs]) + u16(spare) + b''.join(args)


def gateway_seeds():
    im = [image([8, 6]), image([8, 6], fill=3), singles(30), text('linear'), singles(3.5, 2)]
    vol = [image([6, 5, 4]), image([6, 5, 4], fill=3), singles(30, 45, 10), text('linear'),
           singles(2.5, 2, 1.5)]

    def with_(base, **changes):
        args = list(base)
        for k, v in changes.items():
            args[int(k[1:])] = v
        return args

    s = {}
    s['image'] = call(im)
    s['image_one_output'] = call(im, nlhs=1)
    s['volume'] = call(vol)
    s['volume_extra_elements'] = call(with_(vol, a2=singles(-20, 135.5, 61, 99),
                                            a4=singles(6, 4.5, 3, -7)), nlhs=1)
    s['no_inputs'] = call([], nrhs=0)
    s['four_inputs'] = call(im[:4], nrhs=4)
    s['six_inputs'] = call(im + [singles(1)], nrhs=6)
    s['four_inputs_two_outputs'] = call(im[:4], nrhs=4, nlhs=2)
    s['two_outputs'] = call(im, nlhs=2)
    s['double_input'] = call(with_(im, a0=array(DOUBLE, [8, 6], fill=3)))
    s['int32_output'] = call(with_(im, a1=array(INT32, [8, 6], fill=3)))
    s['image_in_volume_out'] = call(with_(im, a1=image([8, 6, 2], fill=3)))
    s['image_in_volume_out_wrong_interp'] = call(with_(im, a1=image([8, 6, 2], fill=3),
                                                       a3=text('Linear')))
    s['interp_capitalised'] = call(with_(im, a3=text('Linear')))
    s['interp_trailing_blank'] = call(with_(im, a3=text('linear ')))
    s['interp_prefix'] = call(with_(vol, a3=text('lin')))
    s['interp_empty'] = call(with_(im, a3=text('')))
    s['interp_with_nul'] = call(with_(im, a3=text('linear\0x')))
    s['interp_double'] = call(with_(im, a3=doubles(108)))
    s['images_64x64_64x32'] = call(with_(im, a0=image([64, 64]), a1=image([64, 32], fill=3)))
    s['volume_third_size_differs'] = call(with_(vol, a1=image([6, 5, 3], fill=3)))
    s['four_dimensions'] = call(with_(im, a0=image([4, 3, 2, 2]),
                                      a1=image([4, 3, 2, 2], fill=3)))
    s['five_dimensions_unequal'] = call(with_(im, a0=image([2, 3, 2, 2, 2]),
                                              a1=image([2, 3, 2, 5, 2], fill=3)))
    s['angles_double'] = call(with_(im, a2=doubles(30)))
    s['angles_empty'] = call(with_(im, a2=array(SINGLE, [1, 0])))
    s['volume_two_angles'] = call(with_(vol, a2=singles(30, 45)))
    s['center_int32'] = call(with_(im, a4=array(INT32, [1, 2], fill=3)))
    s['volume_two_center_values'] = call(with_(vol, a4=singles(3, 2)))
    s['angles_huge_empty'] = call(with_(vol, a2=array(SINGLE, [2, 1500000000, 0])))
    s['shared_storage'] = call(with_(im, a1=same_as(0)))
    s['output_also_angles'] = call(with_(vol, a2=same_as(1)))
    s['empty_images'] = call(with_(im, a0=image([0, 7]), a1=image([0, 7])))
    s['empty_shared'] = call(with_(im, a0=image([5, 0]), a1=same_as(0)))
    s['nan_centre'] = call(with_(vol, a4=singles(NAN, 1, INF)))
    s['complex_input'] = call(with_(im, a0=array(SINGLE, [8, 6], fill=1, complex=True)))
    s['complex_output_volume'] = call(with_(vol, a1=array(SINGLE, [6, 5, 4], fill=3,
                                                          complex=True)))
    s['complex_angles'] = call(with_(im, a2=array(SINGLE, [1, 1], f32(30) + f32(1),
                                                  complex=True)))
    # Views into one array's storage, as Octave passes column ranges.
    s['views_overlapping'] = call(with_(im, a0=view_of_spare(0, [8, 6]),
                                        a1=view_of_spare(8, [8, 6])), spare=8 * 7)
    s['views_side_by_side'] = call(with_(im, a0=view_of_spare(0, [8, 6]),
                                         a1=view_of_spare(48, [8, 6])), spare=96)
    s['all_views_of_one_array'] = call(with_(vol, a0=view_of_spare(0, [6, 5, 4]),
                                             a1=view_of_spare(120, [6, 5, 4]),
                                             a2=view_of_spare(240, [1, 3]),
                                             a4=view_of(2, 0, [1, 3])), spare=250)
    return s


# rotate_mex: nrhs, nlhs, then per argument its kind and data

R_DOUBLE, R_SINGLE, R_INT8, R_UINT8, R_INT16, R_UINT16, R_INT32, R_UINT32, R_INT64, R_UINT64, \
    R_CHAR, R_LOGICAL = range(12)


def r_array(cls, dims, content=None, fill=1, complex=False):
    """An argument of class cls; with content, those raw bytes."""
    out = bytes([cls | (0x40 if complex else 0), len(dims)])
    for d in dims:
        out += bytes([d]) if d < 9 else bytes([0xf0, d - 9])
    return out + (bytes([0]) + content if content is not None else bytes([fill]))


def r_call(args, nrhs=None, nlhs=2):
    n = len(args) if nrhs is None else nrhs
    rhs = n - 2 if n in (2, 3) and nrhs is None else 0xc0 + n
    return bytes([rhs, nlhs]) + b''.join(args)


def rotate_mex_seeds():
    d = lambda *v: b''.join(struct.pack('<d', x) for x in v)
    i32 = lambda *v: b''.join(struct.pack('<i', x) for x in v)
    image, volume = r_array(R_DOUBLE, [8, 6]), r_array(R_SINGLE, [6, 5, 4])
    return {
        'image_default': r_call([image, r_array(R_DOUBLE, [1, 1], d(30))]),
        'image_centre': r_call([r_array(R_UINT16, [7, 9], fill=3), r_array(R_INT8, [1, 1], bytes([45])),
                                r_array(R_INT32, [1, 2], i32(3, -2))]),
        'image_empty_centre': r_call([image, r_array(R_DOUBLE, [1, 1], d(90)), r_array(R_DOUBLE, [0, 0])]),
        'image_rounding': r_call([r_array(R_INT32, [2, 2], i32(16777217, -16777219, 2147483647, 5)),
                                  r_array(R_SINGLE, [1, 1], f32(30))]),
        'volume_default': r_call([volume, r_array(R_DOUBLE, [1, 3], d(30, 20, 10))]),
        'volume_centre': r_call([volume, r_array(R_INT16, [3, 1], fill=1), r_array(R_UINT8, [1, 3], fill=1)]),
        'image_nan': r_call([image, r_array(R_DOUBLE, [1, 1], d(float('nan')))]),
        'declined_int64': r_call([r_array(R_INT64, [4, 4]), r_array(R_DOUBLE, [1, 1], d(30))]),
        'declined_complex': r_call([r_array(R_DOUBLE, [4, 4], complex=True), r_array(R_DOUBLE, [1, 1], d(30))]),
        'declined_triple_on_image': r_call([image, r_array(R_DOUBLE, [1, 3], d(30, 0, 0))]),
        'declined_four_d': r_call([r_array(R_SINGLE, [2, 2, 2, 2]), r_array(R_DOUBLE, [1, 3], d(1, 2, 3))]),
        'declined_logical_centre': r_call([image, r_array(R_DOUBLE, [1, 1], d(30)), r_array(R_LOGICAL, [1, 2])]),
        'declined_four_args': r_call([image, r_array(R_DOUBLE, [1, 1], d(30)), r_array(R_DOUBLE, [1, 2]),
                                      r_array(R_CHAR, [1, 7])], nrhs=4),
        'declined_three_outputs': r_call([image, r_array(R_DOUBLE, [1, 1], d(30))], nlhs=3),
    }


# batch: nrhs, nlhs, spare, then per argument its kind and data, as the
# gateway's (the same classes in the same order)

def b_call(args, nlhs=0, nrhs=None, spare=0):
    n = len(args) if nrhs is None else nrhs
    rhs = n - 4 if n in (4, 5) and nrhs is None else 0xc0 + n
    return bytes([rhs, nlhs]) + u16(spare) + b''.join(args)


def b_singles(dims, *values):
    return array(SINGLE, dims, b''.join(f32(v) for v in values))


def batch_seeds():
    two = doubles(2)
    im = image([8, 6])
    vol = image([6, 5, 4])
    turns = b_singles([3, 1], 30, -17.5, 250)
    triples = b_singles([2, 3], 30, 5, 20, -40, 10, 90)
    c2, c3 = singles(3.5, 2), singles(2, 2, 1)
    s = {}
    s['image_turns'] = b_call([im, turns, c2, two], nlhs=1)
    s['image_turns_statement'] = b_call([im, turns, c2, two])
    s['image_turns_in_place'] = b_call([im, turns, c2, two, image([8, 6, 3], fill=3)])
    s['volume_turns_in_place'] = b_call([vol, triples, c3, two, image([6, 5, 4, 2], fill=3)])
    s['image_as_volume_in_place'] = b_call([im, triples, c3, two, image([8, 6, 1, 2], fill=3)])
    s['image_as_volume_once_in_place'] = b_call([im, singles(30, 20, 10), c3, doubles(1),
                                                 image([8, 6], fill=3)])
    s['no_turns_in_place'] = b_call([im, array(SINGLE, [0, 1]), c2, two, image([8, 6, 0])])
    s['wrong_k'] = b_call([im, turns, c2, two, image([8, 6, 2], fill=3)])
    s['volume_output_without_k'] = b_call([vol, triples, c3, two, image([6, 5, 4], fill=3)])
    s['double_output'] = b_call([im, turns, c2, two, array(DOUBLE, [8, 6, 3], fill=3)])
    s['complex_output'] = b_call([im, turns, c2, two, array(SINGLE, [8, 6, 3], fill=3,
                                                            complex=True)])
    s['output_is_input'] = b_call([im, singles(30), c2, two, same_as(0)])
    s['output_is_angle'] = b_call([image([1, 1]), singles(30), c2, two, same_as(1)])
    s['output_is_centre'] = b_call([image([1, 2]), singles(30), c2, two, same_as(2)])
    s['output_is_threads'] = b_call([image([1, 1]), singles(30), c2, b_singles([1, 1], 1),
                                     same_as(3)])
    s['output_overlaps_input'] = b_call([view_of_spare(0, [8, 6]), turns, c2, two,
                                         view_of_spare(40, [8, 6, 3])], spare=200)
    s['output_beside_input'] = b_call([view_of_spare(0, [8, 6]), turns, c2, two,
                                       view_of_spare(48, [8, 6, 3])], spare=200)
    s['output_overlaps_angles'] = b_call([im, view_of_spare(0, [3, 1]), c2, two,
                                          view_of_spare(2, [8, 6, 3])], spare=150)
    s['result_asked_of_in_place'] = b_call([im, turns, c2, two, image([8, 6, 3])], nlhs=1)
    s['two_results'] = b_call([im, turns, c2, two], nlhs=2)
    s['three_inputs'] = b_call([im, turns, c2], nrhs=3)
    s['six_inputs'] = b_call([im, turns, c2, two, image([8, 6, 3]), two], nrhs=6)
    s['int32_threads'] = b_call([vol, triples, c3, array(INT32, [1, 1], struct.pack('<i', 3)),
                                 image([6, 5, 4, 2])])
    s['half_thread'] = b_call([im, turns, c2, doubles(1.5), image([8, 6, 3])])
    s['nan_threads'] = b_call([im, turns, c2, doubles(NAN), image([8, 6, 3])])
    s['volume_one_column'] = b_call([vol, turns, c2, two, image([6, 5, 4, 3])])
    s['centre_three_for_image'] = b_call([im, turns, c3, two, image([8, 6, 3])])
    s['past_32_bit_sizes'] = b_call([array(SINGLE, [65536, 1]), array(SINGLE, [65536, 1]),
                                     c2, two, image([1, 1])])
    return s


# resample_mex: form, spoil, sizes, then the turns, centres, fill and samples

def resample_mex_seeds():
    def form(volume, matrices, method, cls):
        return bytes([(1 if volume else 0) | (2 if matrices else 0) | (method << 2) | (cls << 4)])

    def call(volume, matrices, method, cls, n, k, m, threads, turns, centre, outs, fill, samples,
             spoil=0):
        sizes = bytes(n) + bytes([k]) + bytes(m) + bytes([threads - 1])
        return (form(volume, matrices, method, cls) + bytes([spoil]) + sizes +
                b''.join(f32(v) for v in turns + centre + outs) + fill + samples)

    image = b''.join(f32(i * 0.25) for i in range(7 * 5))
    volume = b''.join(f32(i * 0.5 - 9) for i in range(5 * 4 * 3))
    return {
        'image_nearest_two_angles': call(False, False, 0, 0, [7, 5], 2, [8, 6], 2, [30, 90],
                                         [3, 2], [3, 3.5, 2, 2.5], f32(-1), image),
        'image_cubic_matrix': call(False, True, 2, 0, [7, 5], 1, [7, 5], 1, [0.6, 0.8, -0.8, 0.6],
                                   [3, 2], [3.25, 2], f32(NAN), image),
        'volume_linear_shifted': call(True, False, 1, 0, [5, 4, 3], 1, [5, 4, 3], 3, [30, 20, 40],
                                      [2, 2, 1], [2.5, 1.75, 1.5], f32(0), volume),
        'volume_nearest_int16': call(True, False, 0, 4, [5, 4, 3], 3, [6, 6, 4], 4,
                                     [90, 0, 45, 0, 0, 10, 0, 90, 0], [2, 2, 1],
                                     [2, 2, 3, 2, 2, 2, 1, 1, 0], bytes([0x00, 0x80]),
                                     bytes(range(120))),
        'logical_image': call(False, False, 0, 1, [7, 5], 1, [9, 9], 1, [45], [3, 2], [4, 4],
                              bytes([1]), bytes([i % 2 for i in range(35)])),
        'refused_int8_cubic': call(False, False, 2, 2, [7, 5], 1, [7, 5], 1, [30], [3, 2], [3, 2],
                                   bytes([0]), bytes(range(35))),
        'spoiled_argument': call(False, False, 1, 0, [7, 5], 1, [7, 5], 1, [30], [3, 2], [3, 2],
                                 f32(0), image, spoil=12) + bytes([3, 0, 2, 1, 3]),
    }


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    write('kernels', kernel_seeds())
    write('gateway', gateway_seeds())
    write('rotate_mex', rotate_mex_seeds())
    write('batch', batch_seeds())
    write('resample_mex', resample_mex_seeds())
