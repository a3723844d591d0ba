function out = zelrot_rotate(in, angles, center)
%ZELROT_ROTATE  Rotate an image or a volume; the result is a new array.
%   OUT = ZELROT_ROTATE(IN, ANGLES) turns IN about its middle.
%   OUT = ZELROT_ROTATE(IN, ANGLES, CENTER) turns IN about CENTER.
%
%   OUT is a new single-precision array of the size of IN, holding exactly
%   the samples that the raw call
%     zelrot(single(IN), OUT, single(ANGLES), 'linear', single(CENTER))
%   writes into a freshly allocated OUT (for an image with three angles,
%   those the module gives a volume of one slice, a case the raw call
%   takes as an image). IN is never changed, and OUT shares storage with
%   nothing you hold, so none of the raw call's in-place care is needed.
%
%   Arguments
%     IN      a real numeric array of any class, converted to single:
%             2-D, an image (bilinear interpolation), or 3-D, a volume
%             (trilinear interpolation). An N-by-M-by-1 array is 2-D.
%     ANGLES  in degrees, any real numeric class.
%               image:  one angle, PHI.
%               volume: three, [PHI PSI THETA]: the volume turns first by
%                       PHI about z, then by THETA about x, then by PSI
%                       about z.
%             Three angles with a 2-D image turn it as a volume of one
%             slice (N-by-M-by-1), so PSI and THETA are not lost. One angle
%             with a 3-D volume is refused.
%     CENTER  optional, the centre of rotation in samples counted from 0,
%             any real numeric class: [CX CY] for an image, [CX CY CZ] for
%             a volume or an image turned by three angles. Omitted or [],
%             the middle:
%               image:  (size(IN) - 1) / 2, the exact middle;
%               volume: floor(size(IN) / 2), a whole-numbered centre, since
%                       the volume's positions relative to the centre are
%                       counted in whole samples (a centre such as 63.5
%                       would repeat one row).
%
%   Conventions (those of zelrot, see "help zelrot")
%     - The first array dimension is x, the second y, the third z. Shown
%       with imshow, x runs down and y across, so a positive angle turns
%       the picture anticlockwise on screen.
%     - A positive turn about z (and the 2-D angle) carries +x towards +y;
%       a positive turn about x carries +y towards +z.
%     - Every output sample whose source lies outside IN is 0.
%     - Angles and centres that are NaN or infinite are passed on as they
%       are and behave as in the raw call.
%
%   Example
%     img = single(magic(64)) / 4096;
%     out = zelrot_rotate(img, 30);               % about [31.5 31.5]
%     vol = rand(64, 64, 48);                     % double is fine
%     out = zelrot_rotate(vol, [30 0 45]);        % about [32 32 24]
%     out = zelrot_rotate(vol, [90 0 0], [10 10 10]);
%
%   Refusals, before anything is computed; each message begins
%   "zelrot_rotate:" and says what is wrong: fewer than two inputs; IN or
%   ANGLES or CENTER not numeric, or complex; IN of 4 or more dimensions;
%   ANGLES without one element (image) or three (image or volume); CENTER
%   without two elements (image, one angle) or three (volume).
%
%   See also ZELROT, BUILD_ZELROT.

  if nargin < 2
    error('zelrot_rotate:notEnoughInputs', ...
          ['zelrot_rotate: needs an image or volume and its angle(s): ' ...
           'OUT = zelrot_rotate(IN, ANGLES) or OUT = zelrot_rotate(IN, ANGLES, CENTER)']);
  end
  validateattributes(in, {'numeric'}, {'real'}, 'zelrot_rotate', 'IN', 1);
  validateattributes(angles, {'numeric'}, {'real'}, 'zelrot_rotate', 'ANGLES', 2);
  if nargin < 3
    center = [];
  else
    validateattributes(center, {'numeric'}, {'real'}, 'zelrot_rotate', 'CENTER', 3);
  end

  if ndims(in) > 3
    error('zelrot_rotate:dimensions', ...
          'zelrot_rotate: IN must be a 2-D image or a 3-D volume; it has %d dimensions', ...
          ndims(in));
  end
  is_volume = ndims(in) == 3;
  if is_volume && numel(angles) ~= 3
    error('zelrot_rotate:angles', ...
          'zelrot_rotate: a volume takes three angles [phi psi theta]; ANGLES has %d element(s)', ...
          numel(angles));
  end
  if ~is_volume && numel(angles) ~= 1 && numel(angles) ~= 3
    error('zelrot_rotate:angles', ...
          ['zelrot_rotate: an image takes one angle, or three [phi psi theta] to turn it ' ...
           'as a volume of one slice; ANGLES has %d element(s)'], numel(angles));
  end
  as_volume = is_volume || numel(angles) == 3;

  if as_volume
    extent = [size(in, 1), size(in, 2), size(in, 3)];
    if isempty(center)
      center = floor(extent / 2);
    elseif numel(center) ~= 3
      error('zelrot_rotate:center', ...
            'zelrot_rotate: CENTER must be [cx cy cz] for a volume or three angles; it has %d element(s)', ...
            numel(center));
    end
  else
    if isempty(center)
      center = (size(in) - 1) / 2;
    elseif numel(center) ~= 2
      error('zelrot_rotate:center', ...
            'zelrot_rotate: CENTER must be [cx cy] for an image and one angle; it has %d element(s)', ...
            numel(center));
    end
  end

  if issparse(in)
    in = full(in);
  end
  in = single(in);
  angles = single(reshape(angles, 1, []));
  center = single(reshape(center, 1, []));

  if as_volume && ~is_volume
    out = turn_one_slice(in, angles, center);
  else
    % Allocated here and never seen by the caller before it is written.
    out = zeros(size(in), 'single');
    zelrot(in, out, angles, 'linear', center);
  end
end

% An image turned as a volume of one slice, with the raw call, which takes
% 2-D arrays as images. The image becomes slice 0 of a two-slice volume whose
% slice 1 is +0. Where the source position has sz = 0 that zero slice enters
% each sample as the +0 the kernel gives a missing neighbour, so the samples
% are those of the one-slice volume. Where 0 < sz <= 1 the one-slice volume
% is out of range and gives 0, while the two-slice one blends: a second call
% on a probe, 0 in slice 0 and 1 in slice 1, gives exactly there a positive
% value (p1 * fz with p1 about 1 and fz > 0) and elsewhere +-0 or NaN.
function out = turn_one_slice(in, angles, center)
  zero = zeros(size(in), 'single');
  volume = cat(3, in, zero);
  turned = zeros(size(volume), 'single');
  zelrot(volume, turned, angles, 'linear', center);
  probe = cat(3, zero, ones(size(in), 'single'));
  reached = zeros(size(volume), 'single');
  zelrot(probe, reached, angles, 'linear', center);
  out = turned(:, :, 1);
  out(reached(:, :, 1) > 0) = 0;
end

% Bits of two single arrays, for the tests below.
%!function b = bits(a)
%!  b = typecast(reshape(a, [], 1), 'uint32');
%!endfunction

% The raw call into a fresh output.
%!function out = raw(in, angles, center)
%!  out = zeros(size(in), 'single');
%!  zelrot(in, out, single(angles), 'linear', single(center));
%!endfunction

%!test
%! % Images: the raw call's samples bit for bit, whatever the classes.
%! rand('state', 3);
%! img = rand(9, 6) * 4 - 2;
%! img(2, 3) = NaN;
%! cases = {img, 30, [4 2.5]; img, -45, []; img, 90, [1.25 -3]; img, 1e-3, [];
%!          int16(magic(7)), 200.5, [3 3]; uint8(magic(4)), int8(17), int32([1 2]);
%!          img, NaN, []; img, 12, [Inf 2]; single(5), 33, []; zeros(0, 4), 10, []};
%! for i = 1:rows(cases)
%!   [in, phi, c] = cases{i, :};
%!   if isempty(c)
%!     expected = raw(single(in), phi, (size(in) - 1) / 2);
%!     got = zelrot_rotate(in, phi);
%!     assert(bits(zelrot_rotate(in, phi, [])), bits(got));
%!   else
%!     expected = raw(single(in), phi, c);
%!     got = zelrot_rotate(in, phi, c);
%!   end
%!   assert(class(got), 'single');
%!   assert(size(got), size(in));
%!   assert(bits(got), bits(expected), sprintf('image case %d', i));
%! end

%!test
%! % Volumes: the raw call's samples bit for bit; the default centre is
%! % floor(size / 2).
%! rand('state', 5);
%! vol = rand(7, 6, 5);
%! cases = {[30 20 40], [3 2 2]; [90 0 90], []; [17 -8 33], [2.5 1 4]; ...
%!          single([45; 90; 30]), uint8([3 3 2]); [0 NaN 0], []};
%! for i = 1:rows(cases)
%!   [a, c] = cases{i, :};
%!   if isempty(c)
%!     expected = raw(single(vol), a, [3 3 2]);
%!     got = zelrot_rotate(vol, a);
%!   else
%!     expected = raw(single(vol), a, c);
%!     got = zelrot_rotate(vol, a, c);
%!   end
%!   assert(size(got), size(vol));
%!   assert(bits(got), bits(expected), sprintf('volume case %d', i));
%! end

%!test
%! % The input is untouched, and each result is an array of its own: a
%! % later call changes neither an earlier result nor a copy of the input.
%! in = single(magic(6));
%! copy = in;
%! first = zelrot_rotate(in, 30);
%! kept = first;
%! second = zelrot_rotate(in, 60);
%! assert(bits(in), bits(single(magic(6))));
%! assert(bits(copy), bits(single(magic(6))));
%! assert(bits(first), bits(kept));
%! assert(bits(first), bits(raw(single(magic(6)), 30, [2.5 2.5])));
%! assert(bits(second), bits(raw(single(magic(6)), 60, [2.5 2.5])));
%! % A sparse array is taken as its full form.
%! assert(bits(zelrot_rotate(sparse(magic(6)), 30)), bits(first));

%!test
%! % An image with three angles is turned as a volume of one slice. With
%! % theta = 0 every source lies in that slice: the samples are those of
%! % slice 0 of any two-slice volume that holds the image there.
%! rand('state', 9);
%! img = single(rand(8, 7));
%! got = zelrot_rotate(img, [17 8 0]);
%! turned = raw(cat(3, img, single(rand(8, 7)) + 1), [17 8 0], [4 3 0]);
%! assert(bits(got), bits(turned(:, :, 1)));
%! % Theta = 30 about [4 3 0] tilts the image out of its plane: only the row
%! % through the centre (y = 3) stays in the slice, unchanged; all else is 0,
%! % also where a second slice would have been blended in.
%! got = zelrot_rotate(img, [0 0 30], [4 3 0]);
%! expected = zeros(8, 7, 'single');
%! expected(:, 4) = img(:, 4);
%! assert(bits(got), bits(expected));
%! assert(all(isnan(zelrot_rotate(img, [NaN 0 0])(:))));

%!error <zelrot_rotate: needs an image or volume> zelrot_rotate(ones(4))
%!error <zelrot_rotate: needs an image or volume> zelrot_rotate()
%!error <zelrot_rotate: IN .*must be real> zelrot_rotate(complex(ones(4), 1), 30)
%!error <zelrot_rotate: IN .*must be of class> zelrot_rotate('text', 30)
%!error <zelrot_rotate: IN .*must be of class> zelrot_rotate(true(4), 30)
%!error <zelrot_rotate: IN .*must be of class> zelrot_rotate({ones(4)}, 30)
%!error <zelrot_rotate: ANGLES .*must be real> zelrot_rotate(ones(4), 30 + 1i)
%!error <zelrot_rotate: ANGLES .*must be of class> zelrot_rotate(ones(4), '30')
%!error <zelrot_rotate: CENTER .*must be real> zelrot_rotate(ones(4), 30, [1 1i])
%!error <zelrot_rotate: CENTER .*must be of class> zelrot_rotate(ones(4), 30, {1, 1})
%!error <zelrot_rotate: IN must be a 2-D image or a 3-D volume; it has 4 dimensions> zelrot_rotate(ones(2, 2, 2, 2), [0 0 0])
%!error <zelrot_rotate: a volume takes three angles .*ANGLES has 1 element> zelrot_rotate(ones(4, 4, 4), 30)
%!error <zelrot_rotate: a volume takes three angles .*ANGLES has 0 element> zelrot_rotate(ones(4, 4, 4), [])
%!error <zelrot_rotate: an image takes one angle.*ANGLES has 2 element> zelrot_rotate(ones(4), [30 40])
%!error <zelrot_rotate: an image takes one angle.*ANGLES has 0 element> zelrot_rotate(ones(4), [])
%!error <zelrot_rotate: CENTER must be \[cx cy\] .*it has 3 element> zelrot_rotate(ones(4), 30, [1 1 1])
%!error <zelrot_rotate: CENTER must be \[cx cy\] .*it has 1 element> zelrot_rotate(ones(4), 30, 1)
%!error <zelrot_rotate: CENTER must be \[cx cy cz\] .*it has 2 element> zelrot_rotate(ones(4, 4, 4), [0 0 0], [1 1])
%!error <zelrot_rotate: CENTER must be \[cx cy cz\] .*it has 2 element> zelrot_rotate(ones(4), [0 0 0], [1 1])

%!demo
%! % An image turned by 30 degrees about its middle: input left, result right.
%! [x, y] = ndgrid(0:127);
%! img = single(0.2 + 0.8 * ((x > 20 & x < 108 & y > 30 & y < 46) | ...
%!                           (x > 20 & x < 40 & y > 30 & y < 100) | ...
%!                           (x > 56 & x < 72 & y > 30 & y < 80)));   % an "F"
%! out = zelrot_rotate(img, 30);
%! imshow([img, ones(128, 4, 'single'), out]);
%! title('zelrot\_rotate(img, 30): anticlockwise on screen');

%!demo
%! % The same image turned by several angles, about a corner.
%! [x, y] = ndgrid(0:127);
%! img = single(mod(floor(x / 16) + floor(y / 16), 2));             % a checkerboard
%! panels = arrayfun(@(phi) zelrot_rotate(img, phi, [0 0]), [0 15 30 45], ...
%!                   'UniformOutput', false);
%! imshow(cat(2, panels{:}));
%! title('turned by 0, 15, 30 and 45 degrees about sample [0 0]');
