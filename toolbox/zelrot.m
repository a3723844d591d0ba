function zelrot(varargin)
%ZELROT  Rotate a single-precision image or volume, in place, bit-reproducibly.
%   ZELROT(INPUT_IMAGE, OUTPUT_IMAGE, ANGLES, 'linear', CENTER)
%
%   Turns INPUT_IMAGE about CENTER and writes the result into the storage of
%   OUTPUT_IMAGE, which you allocate beforehand. Nothing is returned.
%     2-D image:  one angle, bilinear interpolation.
%     3-D volume: three z-x-z Euler angles, trilinear interpolation.
%   A call with arrays of 4 or more dimensions passes the checks of
%   arguments 1, 2 and 4 and then does nothing: no message, nothing written.
%   An N-by-M-by-1 array is 2-D (MATLAB and Octave drop the trailing 1), so
%   it is turned as an image by phi alone; psi and theta are ignored.
%
%   Arguments
%     INPUT_IMAGE   single, real, 2-D (image) or 3-D (volume). Only read.
%     OUTPUT_IMAGE  single, real, the same size as INPUT_IMAGE, its storage
%                   apart from INPUT_IMAGE's. Overwritten in place with the
%                   rotated image or volume.
%     ANGLES        single, in degrees. 2-D: ANGLES(1) is the angle phi.
%                   3-D: [phi psi theta], in that order (theta, the turn
%                   about x, comes third). Extra elements are ignored.
%     'linear'      the interpolation; exactly this text, lower case.
%     CENTER        single, the centre of rotation in samples counted from 0:
%                   [cx cy] for an image, [cx cy cz] for a volume. The middle
%                   of an N-sample axis is (N-1)/2; subtract 1 from a
%                   1-based index. It may lie anywhere, even outside the array.
%
%   Conventions that trip people up
%     - The first array dimension is x, the second y, the third z: sample
%       (x, y, z) is A(x+1, y+1, z+1). Shown with imshow(A), x runs down
%       the rows and y across the columns, so a positive 2-D angle turns
%       the picture anticlockwise on screen.
%     - Angles are in degrees.
%     - The sense of a turn: a positive turn about z (and the 2-D angle)
%       carries +x towards +y; a positive turn about x carries +y towards +z.
%     - 3-D order (z-x-z Euler angles about the array's fixed axes): first
%       phi about z, then theta about x, then psi about z. With theta = 0
%       the two turns about z add up to one turn by phi + psi.
%     - In 3-D the position of an output sample relative to the centre is
%       truncated to whole samples before it is turned, so a centre with a
%       fraction moves the whole volume off the sample grid. With all angles
%       0 and cx = k + f, an output sample at x <= k takes the input at
%       x + f, one at x > k the input at x - (1 - f). With the middle
%       (N-1)/2 of an even axis, every sample lands halfway between two
%       neighbours: a profile 0 1 2 3 4 5 6 7 along x with cx = 3.5 comes
%       out as 0.5 1.5 2.5 3.5 3.5 4.5 5.5 6.5. Give volumes a
%       whole-numbered centre, e.g. floor(size(vol) / 2). In 2-D the
%       fraction is kept.
%     - Every output sample whose source position lies outside the input
%       becomes 0. There is no clamping, wrapping or other fill value.
%     - The 2-D call takes its sine and cosine from plain sin/cos in single
%       precision, so 90 degrees is not an exact quarter turn, nor are 180,
%       270 and 360 degrees exact: cos(90 degrees) comes out as about
%       -4.4e-8, and each source position is off by that times its
%       distance from the centre. Turned by 90 degrees about its middle, a
%       1024x1024 image of values in [0, 1] changes by up to 5e-5 and 675
%       samples on its border become 0, and a 2x2 image [1 3; 2 4] gives
%       [3 4; 0 0]; a 6x6 image turned by 360 degrees about its middle
%       loses 8 of its 36 samples to 0. The 3-D call uses exact values at
%       0, 30, 45, 60, 90, ... 330 degrees (the multiples of 30 and 45
%       below 360), so there a quarter turn about a whole-numbered centre
%       moves samples exactly (-90 and 360 are not in that table). For an
%       exact quarter turn of an image, use rot90(img), or the 3-D call on
%       cat(3, img, img) with a whole-numbered centre [cx cy 0] and keep
%       the first slice of the result.
%     - A NaN or infinite angle, or a NaN centre coordinate, makes every
%       output sample NaN. An infinite centre coordinate makes every sample
%       0, except in a 2-D call at exactly 0 degrees, where every sample is
%       NaN.
%     - A NaN or infinite sample of INPUT_IMAGE spreads: every output sample
%       whose interpolation cell holds it is NaN, also where its weight is
%       0, because 0 times infinity (or NaN) is NaN. At all angles 0 about
%       a whole-numbered centre (2-D: also a centre of halves), where every
%       other sample is copied, one such sample at (x, y) in 2-D makes NaN
%       the output samples (x, y), (x-1, y), (x, y-1) and (x-1, y-1), up to
%       4, those that lie in the image; in 3-D the up to 8 samples
%       (x-a, y-b, z-c), a, b and c each 0 or 1. An infinite sample comes
%       out NaN there, not infinite: in 2-D each interpolation step has the
%       difference form a + w*(b - a), and the weight 0 times an infinite
%       difference is NaN; in 3-D the first step along x has that form and
%       the later ones multiply the infinite sample, or the infinite line
%       or plane it gave, by a weight of 0. At other angles an infinite
%       sample can also give +-Inf where it enters with weights above 0.
%     - ANGLES and CENTER are read by their real part: a complex single
%       angle or centre is taken without a word, while complex arrays as
%       INPUT_IMAGE or OUTPUT_IMAGE are refused.
%
%   In-place write: allocate OUTPUT_IMAGE fresh
%     The module writes straight into OUTPUT_IMAGE's storage. Every variable
%     that shares that storage sees the write: after B = zeros(...); C = B;
%     a call with B as OUTPUT_IMAGE changes C as well. So allocate the output
%     fresh for each call and do not copy it beforehand:
%       out = zeros(size(in), 'single');
%       zelrot(in, out, single(30), 'linear', single((size(in) - 1) / 2));
%     The same holds for slices and ranges: Octave passes a contiguous part
%     of an array, such as out(:, :, 1) or A(:, 2:7), as a view into that
%     array's storage, so zelrot(V(:, :, 1), out(:, :, 1), ...) writes into
%     out itself. An input and output whose storage overlaps in any part
%     (the same array, a copy still sharing its storage, or overlapping
%     ranges such as A(:, 1:6) and A(:, 2:7)) is refused with a message.
%
%   Example, a volume
%     vol = rand(64, 64, 64, 'single');
%     out = zeros(size(vol), 'single');
%     zelrot(vol, out, single([90 0 0]), 'linear', single([32 32 32]));
%
%   Messages (checked in this order; OUTPUT_IMAGE is untouched by any of them)
%     A call without exactly 5 inputs first prints the number of inputs it
%     got (a bare number, no newline), then raises
%       5 input arguments required.
%        Syntax: rot3d(input_image,output_image,[Angle(s)],Interpolation_type,[center])
%     so in Octave the count stands right before the error, as in
%       4error: zelrot: 5 input arguments required.
%     The syntax line names rot3d, whatever the call; it means zelrot.
%     Too many output arguments.          (more than one output asked for)
%     Input volumes must be single.       (argument 1 or 2 not single)
%     Image volumes must have same dimensions.   (2-D with 3-D, and so on)
%     Unknown interpolation type ... only linear interpolation implemented
%                                         (argument 4 not exactly 'linear')
%     Volumes must have same size.        (3-D, sizes differ)
%     Images must have same size.         (2-D, sizes differ)
%     Input volumes must be real.         (argument 1 or 2 complex)
%     Output image must not share storage with the input image.
%                                         (storage overlaps, see above)
%     Angle(s) must be single, with at least 1 element for an image or 3 for a volume.
%     Center must be single, with at least 2 elements for an image or 3 for a volume.
%   The messages that speak of input volumes cover OUTPUT_IMAGE too: a
%   double or complex OUTPUT_IMAGE is answered with "Input volumes must be
%   single." or "Input volumes must be real.".
%   Octave shows each message prefixed with "zelrot: ".

%   Results are fixed to the bit: every single-precision product and sum is
%   rounded on its own, so the same inputs give the same output samples on
%   any 64-bit x86 machine, whichever vector unit it has. Only the sine and
%   cosine of an angle outside the exact table differ between platforms:
%   they come from the platform's math library, except on 64-bit Windows,
%   where zelrot computes them itself, correctly rounded.
%
%   See also ZELROT_ROTATE, ZELROT_BATCH.

% This body runs only when the compiled module is missing: a module
% (zelrot.mex, zelrot.mexa64, ...) in the same folder takes precedence over
% this file, which then serves only as its help text.
error('zelrot:noModule', ...
      ['zelrot: the compiled module was not found ahead of this help file ' ...
       '(zelrot.m in %s). Run build_zelrot there, or put the folder that ' ...
       'holds the module first on the path.'], fileparts(mfilename('fullpath')));
end
