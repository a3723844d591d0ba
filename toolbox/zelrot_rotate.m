function out = zelrot_rotate(in, angles, varargin)
%ZELROT_ROTATE  Rotate an image or a volume; the result is a new array.
%   OUT = ZELROT_ROTATE(IN, ANGLES) turns IN about its middle.
%   OUT = ZELROT_ROTATE(IN, ANGLES, CENTER) turns IN about CENTER.
%   OUT = ZELROT_ROTATE(..., 'Threads', N) runs on N threads: several
%   rotations (K rows of ANGLES), or one rotation of a large IN.
%   OUT = ZELROT_ROTATE(..., NAME, VALUE) resamples as the options say:
%   'Method', 'FillValue', 'Shift', 'Matrix', 'BoundingBox' (below).
%
%   OUT is a new single-precision array of the size of IN, holding exactly
%   the samples that the raw call
%     zelrot(single(IN), OUT, single(ANGLES), 'linear', single(CENTER))
%   writes into a freshly allocated OUT (for an image with three angles,
%   those the module gives a volume of one slice, a case the raw call
%   takes as an image). IN is never changed, and OUT shares storage with
%   nothing you hold, so none of the raw call's in-place care is needed.
%   With K rows of angles OUT holds the K rotations one after the other:
%   N-by-M-by-K for an image and K single angles, N-by-M-by-P-by-K for a
%   volume (or N-by-M-by-1-by-K for an image) and K triples; page k is
%   bit for bit the rotation by row k alone.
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
%             Several rotations: one row per rotation, a K-by-1 column of
%             angles for an image, a K-by-3 matrix of [PHI PSI THETA] rows
%             for a volume or an image. For a volume one triple may also
%             be a column [PHI; PSI; THETA]; for an image a column of three
%             is three angles. K = 0 rows give an empty OUT of that shape.
%     CENTER  optional, the centre of rotation in samples counted from 0,
%             any real numeric class: [CX CY] for an image, [CX CY CZ] for
%             a volume or an image turned by three angles; the same for
%             every row of ANGLES. Omitted or [], the middle:
%               image:  (size(IN) - 1) / 2, the exact middle;
%               volume: floor(size(IN) / 2), a whole-numbered centre, since
%                       the volume's positions relative to the centre are
%                       counted in whole samples (a centre such as 63.5
%                       would repeat one row).
%     'Threads', N  optional, after CENTER (or after ANGLES): how many
%             threads to use, a whole number of at least 1. Default: every
%             core the host reports (nproc in Octave, maxNumCompThreads in
%             MATLAB, which is 1 inside a parfor worker). Several rows run
%             in the compiled batch function zelrot_batch where the build
%             has one; otherwise (32-bit builds) one raw call per row, on
%             the calling thread, with the same result. A single row of a
%             large IN (from 2^17 samples, 512-by-256 or 51^3) runs on the
%             same threads in zelrot_rotate's compiled part; a smaller one,
%             and every call of a 32-bit build, on the calling thread. A
%             call uses no more threads than its work pays for. The samples
%             never depend on the number of threads.
%
%   Resampling options, name-value pairs after CENTER (names in any case).
%   They run in zelrot_rotate's compiled part, which the 64-bit builds have;
%   the 32-bit builds refuse them (zelrot_rotate:platform).
%     'Method', M       'linear' (the default), 'nearest' or 'cubic'.
%                       nearest: the input sample at the whole position
%                       nearest the source position p, ties toward +Inf
%                       (floor(p), plus 1 when p - floor(p) >= 0.5); inside
%                       when that index lies in 0 ... n-1 on every axis, so
%                       a quarter turn of an odd-sized image or volume about
%                       its middle is exact, border included.
%                       cubic: Keys' cubic convolution with a = -0.5 (the
%                       kernel of imrotate's 'bicubic'), 4 samples per axis,
%                       samples beyond an edge taken as the edge sample;
%                       inside when p lies in [0, n-1] on every axis, as for
%                       linear. It reproduces quadratic functions.
%     'FillValue', V    one real number for every output sample whose source
%                       lies outside; NaN and +-Inf allowed. Default 0.
%     'Shift', S        2 (image) or 3 (volume, or triples) numbers, in
%                       samples along x, y (and z), applied after the
%                       rotation in the same resampling: what the rotation
%                       alone puts at p ends at p + S.
%     'Matrix', R       with ANGLES given as []: the turn as a matrix, 2-by-2
%                       for an image, 3-by-3 for a volume (or an image turned
%                       as a volume of one slice), or K pages of them for K
%                       outputs. R turns input coordinates about the centre
%                       into output coordinates: a feature at C + D appears
%                       at C + R*D. The angles' own matrix is
%                         image:  [cosd(PHI) -sind(PHI); sind(PHI) cosd(PHI)]
%                         volume: Rz(PSI) * Rx(THETA) * Rz(PHI), with
%                                 Rz(a) = [cosd(a) -sind(a) 0; sind(a) cosd(a) 0; 0 0 1]
%                                 Rx(a) = [1 0 0; 0 cosd(a) -sind(a); 0 sind(a) cosd(a)]
%                       so that the two agree to 1e-4. Anything not
%                       orthonormal within 1e-6, or with a determinant of 0
%                       or less, is refused.
%     'BoundingBox', B  'crop' (the default): OUT has the size of IN.
%                       'loose': along each axis the rounded span of the
%                       turned corner sample positions, plus one (in 2-D the
%                       sizes of imrotate(..., 'loose')); with K orientations
%                       the largest of theirs; an image stays one slice. The
%                       rotation carries the input's middle to the output's
%                       middle, and a shift moves it on from there.
%   With any of these options:
%     - 'nearest' returns logical for a logical IN and IN's class for an
%       integer IN (the fill value must then be a value of that class, else
%       zelrot_rotate:fill); every other result is single, a logical IN taken
%       as single.
%     - A 3-D centre may be fractional and is honoured as it is. Linear about
%       a whole-numbered centre (for an image, any centre), without a shift
%       and 'crop', gives the raw call's samples bit for bit, the fill value
%       in place of its 0 outside.
%     - A source position that is NaN (a NaN angle or centre) gives NaN with
%       linear and cubic, as the raw call does, and the fill value with
%       nearest, which finds no sample nearest to it.
%     - Several rows of ANGLES (or pages of 'Matrix') run on 'Threads'
%       threads, in the shapes described under ANGLES.
%   Without them every call gives the samples described above, bit for bit.
%
%   Conventions (those of zelrot, see "help zelrot")
%     - The first array dimension is x, the second y, the third z. Shown
%       with imshow, x runs down and y across, so a positive angle turns
%       the picture anticlockwise on screen.
%     - A positive turn about z (and the 2-D angle) carries +x towards +y;
%       a positive turn about x carries +y towards +z.
%     - Every output sample whose source lies outside IN is 0 (or the
%       'FillValue').
%     - Angles and centres that are NaN or infinite are passed on as they
%       are and behave as in the raw call.
%     - A NaN or infinite sample of IN spreads: every output sample whose
%       interpolation cell holds it is NaN, also where its weight is 0,
%       because 0 times infinity is NaN. At angle 0 about a whole-numbered
%       centre (an image also about a centre of halves) one such sample at
%       (x, y, z) makes NaN the output samples (x-a, y-b, z-c), a, b and c
%       each 0 or 1, that lie in the array: up to 4 in an image, up to 8 in
%       a volume; an infinite sample comes out NaN there, never infinite
%       (a weight of 0 times infinity). Turned by other angles, an
%       infinite sample can also give +-Inf nearby. "help zelrot" has the
%       rule in full.
%
%   Example
%     img = single(magic(64)) / 4096;
%     out = zelrot_rotate(img, 30);               % about [31.5 31.5]
%     vol = rand(64, 64, 48);                     % double is fine
%     out = zelrot_rotate(vol, [30 0 45]);        % about [32 32 24]
%     out = zelrot_rotate(vol, [90 0 0], [10 10 10]);
%     turns = zelrot_rotate(img, (0:15:345)');    % 64-by-64-by-24
%     views = zelrot_rotate(vol, [0 0 0; 90 0 0; 0 0 90], 'Threads', 2);
%     mask = zelrot_rotate(img > 0.5, 90, 'Method', 'nearest');  % logical
%     big = zelrot_rotate(img, 30, 'Method', 'cubic', 'BoundingBox', 'loose');
%     moved = zelrot_rotate(vol, [30 0 45], 'Shift', [0.5 -2 1], 'FillValue', NaN);
%
%   Refusals, before anything is computed. Each message begins
%   "zelrot_rotate:" and says what is wrong; each has an identifier, for
%   try/catch (err.identifier):
%     zelrot_rotate:notEnoughInputs  fewer than two inputs
%     zelrot_rotate:notNumeric       IN, ANGLES or CENTER not of a numeric
%                                    class (char, logical, cell, ...)
%     zelrot_rotate:complex          IN, ANGLES or CENTER complex
%     zelrot_rotate:dimensions       IN of 4 or more dimensions
%     zelrot_rotate:angles           ANGLES not one angle or one triple, nor
%                                    K rows of them (K-by-1 for an image,
%                                    K-by-3 for an image or a volume)
%     zelrot_rotate:center           CENTER without two elements (image,
%                                    single angles) or three (volume, triples)
%     zelrot_rotate:option           after CENTER, something other than
%                                    name-value pairs of the options
%     zelrot_rotate:threads          N not a whole number of at least 1
%     zelrot_rotate:method           'Method' not 'nearest', 'linear', 'cubic'
%     zelrot_rotate:fill             'FillValue' not one real number, or no
%                                    value of IN's class (nearest)
%     zelrot_rotate:shift            'Shift' not 2 or 3 finite numbers, one
%                                    per axis
%     zelrot_rotate:matrix           'Matrix' with ANGLES not [], of the wrong
%                                    size, or not a rotation
%     zelrot_rotate:boundingBox      'BoundingBox' not 'crop' or 'loose', or
%                                    'loose' with non-finite angles
%     zelrot_rotate:platform         a resampling option in a 32-bit build
%   Asking for more than one output is refused by the host itself ("called
%   with too many outputs", Octave:invalid-fun-call in Octave).
%
%   See also ZELROT, ZELROT_BATCH.

  % The common calls, one rotation about the default centre or a given one,
  % go first to private/zelrot_rotate_mex, which converts the arguments,
  % turns IN into a new OUT and says whether it did; it declines every other
  % call, which then meets the checks below. Where the build has it
  % compiled, no interpreted step stands between the arguments and the
  % kernels: in a loop over many small images each step counts (one to a
  % few microseconds in Octave). Elsewhere (the 32-bit modules) its
  % interpreted form hands the same calls to the raw call. Any error here
  % (too few arguments; a refusal by the raw call) falls through to the
  % checks too, which name what is wrong.
  try
    [out, done] = zelrot_rotate_mex(in, angles, varargin{:});
  catch
    done = false;
  end
  if done
    return
  end

  % Every other call: the arguments in turn, each refusal with a message
  % that names the argument.
  if nargin < 2
    error('zelrot_rotate:notEnoughInputs', ...
          ['zelrot_rotate: needs an image or volume and its angle(s): ' ...
           'OUT = zelrot_rotate(IN, ANGLES) or OUT = zelrot_rotate(IN, ANGLES, CENTER)']);
  end
  center = [];
  threads = [];
  resampling = [];
  if nargin > 2
    [center, threads, resampling] = options(varargin);
  end
  % With a resampling option a logical IN is taken too, and 'nearest', which
  % only copies samples, keeps logical and integer samples as they are.
  keep_class = ~isempty(resampling) && strcmp(resampling.method, 'nearest');
  if isa(in, 'single')
    if ~isreal(in)
      not_real('IN', 1);
    end
  elseif islogical(in) && ~isempty(resampling)
    in = full(in);
    if ~keep_class
      in = single(in);
    end
  elseif ~isnumeric(in)
    not_numeric('IN', 1, in);
  elseif ~isreal(in)
    not_real('IN', 1);
  elseif issparse(in)
    in = single(full(in));
  elseif ~(keep_class && isinteger(in))
    in = single(in);
  end
  if ~isnumeric(angles)
    not_numeric('ANGLES', 2, angles);
  elseif ~isreal(angles)
    not_real('ANGLES', 2);
  end

  [nx, ny, nz, more] = size(in);
  if more ~= 1
    error('zelrot_rotate:dimensions', ...
          'zelrot_rotate: IN must be a 2-D image or a 3-D volume; it has %d dimensions', ...
          ndims(in));
  end
  % Turns given as matrices stand, for the checks below, as that many rows of
  % zero angles of their kind.
  if ~isempty(resampling) && ~isempty(resampling.matrix)
    [angles, resampling.matrix] = matrix_turns(angles, resampling.matrix, nz);
  end
  % K rows of angles, one rotation each: triples [phi psi theta] (a volume,
  % or an image turned as a volume of one slice) or single angles (an image).
  [rows, columns] = size(angles);
  if nz ~= 1
    if columns == 3 && ismatrix(angles)
      count = rows;
    elseif rows * columns == 3
      count = 1;
    else
      error('zelrot_rotate:angles', ...
            ['zelrot_rotate: a volume takes three angles [phi psi theta], or one such ' ...
             'row per rotation (K-by-3); ANGLES has %d element(s)%s'], ...
            numel(angles), size_text(angles));
    end
    triples = true;
  elseif columns == 1
    % (A size of 1 after the first dimension: a K-by-1 column.)
    count = rows;
    triples = false;
  elseif columns == 3 && ismatrix(angles)
    count = rows;
    triples = true;
  elseif rows * columns == 3 && rows == 1
    count = 1;
    triples = true;
  else
    error('zelrot_rotate:angles', ...
          ['zelrot_rotate: an image takes one angle, or three [phi psi theta] to turn it ' ...
           'as a volume of one slice, or one such row per rotation (K-by-1 or K-by-3); ' ...
           'ANGLES has %d element(s)%s'], numel(angles), size_text(angles));
  end

  if triples
    if isempty(center)
      center = single(floor([nx, ny, nz] / 2));
    elseif numel(center) == 3
      center = single(center);
    else
      error('zelrot_rotate:center', ...
            'zelrot_rotate: CENTER must be [cx cy cz] for a volume or three angles; it has %d element(s)', ...
            numel(center));
    end
  elseif isempty(center)
    center = single([nx - 1, ny - 1] / 2);
  elseif numel(center) == 2
    center = single(center);
  else
    error('zelrot_rotate:center', ...
          'zelrot_rotate: CENTER must be [cx cy] for an image and single angles; it has %d element(s)', ...
          numel(center));
  end
  if ~isa(angles, 'single')
    if issparse(angles)
      angles = full(angles);
    end
    angles = single(angles);
  end
  if ~isempty(resampling)
    out = resample(in, angles, center, count, triples, threads, resampling);
    return
  end

  if count == 1
    if triples && nz == 1
      out = turn_one_slice(in, angles, center);
    else
      % Allocated here and never seen by the caller before it is written.
      out = zeros(nx, ny, nz, 'single');
      zelrot(in, out, angles, 'linear', center);
    end
  elseif exist('zelrot_batch') == 3
    if isempty(threads)
      threads = host_threads();
    end
    out = zelrot_batch(in, angles, reshape(center, 1, []), threads);
  else
    out = rotate_each(in, angles, center, count, triples);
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

% The centre, if it comes before the options, and the options: name-value
% pairs, names matched without regard to case. RESAMPLING is [] unless one
% of the resampling options is given; then it holds every one of them, the
% defaults filled in.
function [center, threads, resampling] = options(args)
  center = [];
  threads = [];
  resampling = [];
  names = {'Threads', 'Method', 'FillValue', 'Shift', 'Matrix', 'BoundingBox'};
  first = 1;
  if ~(ischar(args{1}) || isa(args{1}, 'string'))
    center = args{1};
    if ~isnumeric(center)
      not_numeric('CENTER', 3, center);
    elseif ~isreal(center)
      not_real('CENTER', 3);
    elseif issparse(center)
      center = full(center);
    end
    first = 2;
  end
  for i = first:2:numel(args)
    name = args{i};
    if ~((ischar(name) && size(name, 1) <= 1) || (isa(name, 'string') && isscalar(name)))
      error('zelrot_rotate:option', ...
            ['zelrot_rotate: after IN, ANGLES and CENTER come options as name-value pairs; ' ...
             'argument #%d is not an option name'], i + 2);
    end
    known = find(strcmpi(name, names), 1);
    if isempty(known)
      error('zelrot_rotate:option', ...
            'zelrot_rotate: unknown option ''%s''; the options are %s', char(name), ...
            strjoin(strcat('''', names, ''''), ', '));
    elseif i == numel(args)
      error('zelrot_rotate:option', ...
            'zelrot_rotate: the option ''%s'' needs a value: zelrot_rotate(..., ''%s'', VALUE)', ...
            names{known}, names{known});
    end
    value = args{i + 1};
    if known == 1
      if ~(isnumeric(value) && isreal(value) && isscalar(value) && ...
           value >= 1 && value == fix(value) && isfinite(value))
        error('zelrot_rotate:threads', ...
              'zelrot_rotate: ''Threads'' must be a whole number of at least 1, the threads to use');
      end
      threads = double(value);
      continue
    end
    if isempty(resampling)
      resampling = struct('method', 'linear', 'fill', 0, 'shift', [], 'matrix', [], ...
                          'loose', false);
    end
    switch known
      case 2
        choices = {'nearest', 'linear', 'cubic'};
        if ~(ischar(value) || (isa(value, 'string') && isscalar(value))) || ...
           ~any(strcmpi(value, choices))
          error('zelrot_rotate:method', ...
                'zelrot_rotate: ''Method'' is ''nearest'', ''linear'' or ''cubic''');
        end
        resampling.method = lower(char(value));
      case 3
        if ~((isnumeric(value) || islogical(value)) && isreal(value) && isscalar(value))
          error('zelrot_rotate:fill', ...
                'zelrot_rotate: ''FillValue'' must be one real number (NaN and Inf allowed)');
        end
        resampling.fill = double(full(value));
      case 4
        if ~(isnumeric(value) && isreal(value) && isvector(value) && ...
             any(numel(value) == [2 3]) && all(isfinite(value)))
          error('zelrot_rotate:shift', ...
                'zelrot_rotate: ''Shift'' must be 2 or 3 finite real numbers, in samples');
        end
        resampling.shift = reshape(double(full(value)), 1, []);
      case 5
        if ~(isnumeric(value) && isreal(value) && ~isempty(value) && ndims(value) <= 3)
          error('zelrot_rotate:matrix', ...
                ['zelrot_rotate: ''Matrix'' must be a real 2-by-2 (image) or 3-by-3 ' ...
                 '(volume) rotation matrix, or K of them as pages']);
        end
        resampling.matrix = double(full(value));
      case 6
        if ~(ischar(value) || (isa(value, 'string') && isscalar(value))) || ...
           ~any(strcmpi(value, {'crop', 'loose'}))
          error('zelrot_rotate:boundingBox', ...
                'zelrot_rotate: ''BoundingBox'' is ''crop'' or ''loose''');
        end
        resampling.loose = strcmpi(value, 'loose');
    end
  end
end

% Turns given as rotation matrices (pages of R): each checked to be a
% rotation, and a stand-in for ANGLES of the same kind and count (zeros:
% K-by-1 for 2-by-2 pages, K-by-3 for 3-by-3), which the checks of ANGLES
% then take.
function [angles, R] = matrix_turns(angles, R, nz)
  if ~isempty(angles)
    error('zelrot_rotate:matrix', ...
          'zelrot_rotate: with ''Matrix'', ANGLES must be []: the matrix gives the turn');
  end
  [d, columns, count] = size(R);
  if d ~= columns || (d ~= 2 && d ~= 3) || (nz ~= 1 && d ~= 3)
    error('zelrot_rotate:matrix', ...
          ['zelrot_rotate: ''Matrix'' must be 2-by-2 (an image) or 3-by-3 (a volume, or an ' ...
           'image turned as a volume of one slice), or K such pages; it is %s'], ...
          regexprep(sprintf('%d-by-', size(R)), '-by-$', ''));
  end
  for k = 1:count
    P = R(:, :, k);
    if ~(all(isfinite(P(:))) && max(max(abs(P' * P - eye(d)))) <= 1e-6 && det(P) > 0)
      error('zelrot_rotate:matrix', ...
            ['zelrot_rotate: ''Matrix'' page %d is no rotation: a rotation matrix is ' ...
             'orthonormal (R''*R = I within 1e-6) with determinant +1'], k);
    end
  end
  angles = zeros(count, 1 + 2 * (d == 3));
end

% The rotation matrix R of each orientation, in double, as the 'Matrix'
% option takes it: R turns input coordinates about the centre into output
% coordinates. From angles: R(phi) in 2-D, Rz(psi) * Rx(theta) * Rz(phi) in
% 3-D.
function R = turn_matrices(angles, count, triples, given)
  if ~isempty(given)
    R = given;
    return
  end
  d = 2 + triples;
  R = zeros(d, d, count);
  a = double(angles);
  for k = 1:count
    if triples
      R(:, :, k) = rot_z(a(k, 2)) * rot_x(a(k, 3)) * rot_z(a(k, 1));
    else
      R(:, :, k) = [cosd(a(k)), -sind(a(k)); sind(a(k)), cosd(a(k))];
    end
  end
end

function R = rot_z(a)
  R = [cosd(a), -sind(a), 0; sind(a), cosd(a), 0; 0, 0, 1];
end

function R = rot_x(a)
  R = [1, 0, 0; 0, cosd(a), -sind(a); 0, sind(a), cosd(a)];
end

% A call with a resampling option, its arguments checked: the output size
% and frame, the output-side centre of each orientation (the centre moved by
% the shift and by a loose frame), the fill value in the output's class, and
% then the compiled part.
function out = resample(in, angles, center, count, triples, threads, r)
  [nx, ny, nz] = size(in);
  d = 2 + triples;
  n = [nx, ny, nz];
  n = n(1:d);
  shift = r.shift;
  if isempty(shift)
    shift = zeros(1, d);
  elseif numel(shift) ~= d
    error('zelrot_rotate:shift', ...
          'zelrot_rotate: ''Shift'' must have %d elements here, one per axis; it has %d', ...
          d, numel(shift));
  end
  c = double(center(:)');
  frame = zeros(count, d);
  m = n;
  if r.loose && count > 0
    R = turn_matrices(angles, count, triples, r.matrix);
    if ~all(isfinite(R(:)))
      error('zelrot_rotate:boundingBox', ...
            'zelrot_rotate: ''BoundingBox'', ''loose'' needs finite angles');
    end
    % Along each axis the rounded span of the turned corner positions, plus
    % one; the largest over the orientations. An image turned as a volume of
    % one slice stays one slice.
    spans = zeros(count, d);
    for k = 1:count
      spans(k, :) = (abs(R(:, :, k)) * (n(:) - 1))';
    end
    m = round(max(spans, [], 1)) + 1;
    if triples && nz == 1 && ndims(in) == 2
      m(3) = 1;
    end
    % Each orientation's frame: the rotation carries the input's middle to
    % the output's middle.
    middle = (n - 1) / 2;
    for k = 1:count
      frame(k, :) = (m - 1) / 2 - c - (R(:, :, k) * (middle - c)')';
    end
  end
  % (Rows copied by indexing: repmat costs tens of microseconds in Octave.)
  c_row = single(center(:)');
  rows_k = ones(count, 1);
  out_centers = c_row(rows_k, :) + single(shift(rows_k, :) + frame);

  if strcmp(r.method, 'nearest') && ~isa(in, 'single')
    fill = r.fill;
    if islogical(in)
      if ~(fill == 0 || fill == 1)
        error('zelrot_rotate:fill', ...
              'zelrot_rotate: the fill value of a logical IN must be 0 or 1 (false or true)');
      end
      fill = logical(fill);
    else
      lo = double(intmin(class(in)));
      hi = double(intmax(class(in)));
      if ~(fill == fix(fill) && fill >= lo && fill <= hi && (hi < 2^53 || fill < hi))
        error('zelrot_rotate:fill', ...
              'zelrot_rotate: the fill value %g has no value in class %s, the class of IN', ...
              fill, class(in));
      end
      fill = cast(fill, class(in));
    end
  else
    fill = single(r.fill);
  end
  if isempty(threads)
    threads = host_threads();
  end
  if isempty(r.matrix)
    turns = {reshape(angles, count, 1 + 2 * triples), []};
  else
    turns = {single([]), r.matrix};
  end
  code = find(strcmp(r.method, {'nearest', 'linear', 'cubic'})) - 1;
  out = zelrot_resample_mex(in, turns{:}, single(center(:)'), out_centers, m, code, fill, ...
                            threads);
  if islogical(in)
    out = logical(out);
  end
  % The shapes of zelrot_rotate's other results: an image stays N-by-M, a
  % volume N-by-M-by-P; K orientations follow as one more dimension (for an
  % image with triples, after a third dimension of 1).
  if count ~= 1
    shape = [m(1:2), ones(1, triples), count];
    shape(3:end - 1) = m(3:end);
    out = reshape(out, shape);
  end
end

function not_numeric(name, position, value)
  error('zelrot_rotate:notNumeric', ...
        ['zelrot_rotate: %s (argument #%d) must be of class numeric (double, single or ' ...
         'an integer class), but was of class %s'], name, position, class(value));
end

function not_real(name, position)
  error('zelrot_rotate:complex', 'zelrot_rotate: %s (argument #%d) must be real', name, position);
end

% " (R-by-C-...)" for a message about an array that is no row or column.
function text = size_text(a)
  if isvector(a) || isempty(a)
    text = '';
  else
    text = sprintf(' (%s)', regexprep(sprintf('%d-by-', size(a)), '-by-$', ''));
  end
end

% Every core the host reports: in Octave nproc, in MATLAB maxNumCompThreads
% (which is 1 on a parallel pool's worker).
function threads = host_threads()
  if exist('OCTAVE_VERSION', 'builtin') > 0
    threads = double(nproc());
  else
    threads = double(maxNumCompThreads());
  end
end

% Without the batch function (a build that has none), one raw call per row,
% each into a fresh page of the array the batch function returns:
% N-by-M-by-K for single angles, N-by-M-by-P-by-K for triples (P = 1 for an
% image turned as a volume of one slice).
function out = rotate_each(in, angles, center, count, triples)
  [nx, ny, nz] = size(in);
  if ~triples
    out = zeros(nx, ny, count, 'single');
    for k = 1:count
      page = zeros(nx, ny, 'single');
      zelrot(in, page, angles(k), 'linear', center);
      out(:, :, k) = page;
    end
  elseif nz == 1
    out = zeros(nx, ny, 1, count, 'single');
    for k = 1:count
      out(:, :, 1, k) = turn_one_slice(in, angles(k, :), center);
    end
  else
    out = zeros(nx, ny, nz, count, 'single');
    for k = 1:count
      page = zeros(nx, ny, nz, 'single');
      zelrot(in, page, angles(k, :), 'linear', center);
      out(:, :, :, k) = page;
    end
  end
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
%!          img, NaN, []; img, 12, [Inf 2]; single(5), 33, []; zeros(0, 4), 10, [];
%!          % Classes whose conversion to single rounds, and 64-bit integers.
%!          int32([16777217 -16777219 5; 2147483647 -2147483648 7]), 30, uint32([1 0]);
%!          uint32([4294967295 16777217; 3 33554435]), int16(45), [];
%!          uint16(magic(5)) * 1000, single(-30), int8([2 -1]);
%!          int64(2) .^ int64([60 3; 5 62]) + 1, 30, int64([1 1]); img, int64(30), uint64([4 2])};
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
%!          single([45; 90; 30]), uint8([3 3 2]); [0 NaN 0], []; int8([30 -20 40]), uint32([1 2 3]);
%!          single([30 20 40]), zeros(0, 3)};
%! for i = 1:rows(cases)
%!   [a, c] = cases{i, :};
%!   if isempty(c)
%!     expected = raw(single(vol), a, [3 3 2]);
%!     got = zelrot_rotate(vol, a);
%!     assert(bits(zelrot_rotate(vol, a, c)), bits(got));
%!   else
%!     expected = raw(single(vol), a, c);
%!     got = zelrot_rotate(vol, a, c);
%!   end
%!   assert(size(got), size(vol));
%!   assert(bits(got), bits(expected), sprintf('volume case %d', i));
%! end
%! % A single volume is handed to the raw call as it is.
%! assert(bits(zelrot_rotate(single(vol), [30 20 40])), bits(raw(single(vol), [30 20 40], [3 3 2])));
%! assert(bits(zelrot_rotate(single(vol), [17 -8 33], [2.5 1 4])), ...
%!        bits(raw(single(vol), [17 -8 33], [2.5 1 4])));

%!test
%! % Outputs of 64 KiB and more (which the compiled functions make another
%! % way in Octave) hold the same samples: one rotation of a volume, and
%! % several rows of angles on an image.
%! rand('state', 7);
%! vol = rand(48, 40, 20);
%! got = zelrot_rotate(vol, [30 20 40]);
%! assert(size(got), [48 40 20]);
%! assert(bits(got), bits(raw(single(vol), [30 20 40], [24 20 10])));
%! img = single(rand(128, 96));
%! got = zelrot_rotate(img, [15; -40], 'Threads', 2);
%! assert(size(got), [128 96 2]);
%! for k = 1:2
%!   assert(bits(got(:, :, k)), bits(raw(img, [15; -40](k), [63.5 47.5])));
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

%!test
%! % K rows of angles: K rotations, page k bit for bit the raw call with row
%! % k, in an N-by-M-by-K array (single angles, an image) or N-by-M-by-P-by-K
%! % (triples). With the batch function present this runs it, on one thread,
%! % two, and every core; without it, one raw call per row.
%! rand('state', 11);
%! img = single(rand(9, 6) * 4 - 2);
%! img(2, 3) = NaN;
%! vol = rand(7, 6, 5);
%! threads = {{}, {'Threads', 1}, {'threads', 2}, {'Threads', int8(3)}};
%! for K = [1 2 7]
%!   phi = [30; -45; 90; 1e-3; 200.5; NaN; 12](1:K);
%!   triples = [30 20 40; 90 0 90; 17 -8 33; 0 0 0; 45 90 30; 0 NaN 0; -60 10 5](1:K, :);
%!   for t = 1:numel(threads)
%!     opts = threads{t};
%!     for c = {[], [4 2.5]}
%!       centre = c{1};
%!       if isempty(centre)
%!         got = zelrot_rotate(img, phi, opts{:});
%!         centre = (size(img) - 1) / 2;
%!       else
%!         got = zelrot_rotate(img, phi, centre, opts{:});
%!       end
%!       assert(class(got), 'single');
%!       assert(size(got), [9 6 K](1:2 + (K > 1)));
%!       for k = 1:K
%!         assert(bits(got(:, :, k)), bits(raw(img, phi(k), centre)), ...
%!                sprintf('image, K = %d, row %d, options %d', K, k, t));
%!       end
%!     end
%!     got = zelrot_rotate(vol, triples, opts{:});
%!     assert(size(got), [7 6 5 K](1:3 + (K > 1)));
%!     for k = 1:K
%!       assert(bits(got(:, :, :, k)), bits(raw(single(vol), triples(k, :), [3 3 2])), ...
%!              sprintf('volume, K = %d, row %d, options %d', K, k, t));
%!     end
%!     % An image with K triples: each page the image turned as a volume of
%!     % one slice, as with one triple.
%!     got = zelrot_rotate(img, triples, [4 3 0], opts{:});
%!     assert(size(got), [9 6 1 K](1:2 + 2 * (K > 1)));
%!     for k = 1:K
%!       assert(bits(got(:, :, 1, k)), bits(zelrot_rotate(img, triples(k, :), [4 3 0])), ...
%!              sprintf('image with triples, K = %d, row %d, options %d', K, k, t));
%!     end
%!   end
%! end
%! % No rows: an empty array of the shape K rows would give.
%! assert(size(zelrot_rotate(img, zeros(0, 1))), [9 6 0]);
%! assert(size(zelrot_rotate(vol, zeros(0, 3), 'Threads', 2)), [7 6 5 0]);
%! assert(size(zelrot_rotate(img, zeros(0, 3))), [9 6 1 0]);
%! assert(class(zelrot_rotate(vol, zeros(0, 3))), 'single');
%! % One triple for a volume may be a row or a column, as before.
%! assert(bits(zelrot_rotate(vol, [30; 20; 40])), bits(raw(single(vol), [30 20 40], [3 3 2])));

%!test
%! % Every refusal carries an identifier of zelrot_rotate's own and a
%! % message that begins "zelrot_rotate:".
%! cases = {'notEnoughInputs', {ones(4)};
%!          'notNumeric', {'text', 30}; 'notNumeric', {true(4), 30};
%!          'notNumeric', {{ones(4)}, 30}; 'notNumeric', {ones(4), '30'};
%!          'notNumeric', {ones(4), true}; 'notNumeric', {ones(4), 30, {1, 1}};
%!          'complex', {complex(ones(4), 1), 30}; 'complex', {complex(single(ones(4)), 1), 30};
%!          'complex', {ones(4), 30 + 1i}; 'complex', {ones(4), 30, [1 1i]};
%!          'complex', {ones(4, 4, 4), single([1 2 3i])};
%!          'dimensions', {ones(2, 2, 2, 2), [0 0 0]};
%!          'dimensions', {single(ones(2, 2, 2, 2)), 30}; 'dimensions', {single(ones(2, 2, 1, 2)), 30, [1 1]};
%!          'dimensions', {single(ones(2, 2, 2, 2)), [0 0 0], [1 1 1]};
%!          'angles', {single(ones(4, 4, 4)), 30}; 'angles', {single(ones(4, 4, 4)), 30, [1 1]};
%!          'angles', {ones(4, 4, 4), 30}; 'angles', {ones(4), [30 40]};
%!          'angles', {ones(4), ones(2, 2)}; 'angles', {ones(4, 4, 4), ones(2, 4)};
%!          'angles', {ones(4), ones(1, 1, 3, 2)}; 'angles', {ones(4), []};
%!          'center', {ones(4), 30, [1 1 1]}; 'center', {ones(4, 4, 4), [0 0 0], [1 1]};
%!          'center', {ones(4), [1; 2], [1 1 1]};
%!          'option', {ones(4), 30, [1 1], 'Thread', 2}; 'option', {ones(4), 30, 'Threads'};
%!          'option', {ones(4), 30, [1 1], 2, 'Threads'}; 'option', {ones(4), 30, 'Colour', 2};
%!          'threads', {ones(4), 30, 'Threads', 0}; 'threads', {ones(4), 30, 'Threads', 1.5};
%!          'threads', {ones(4), 30, 'Threads', [1 2]}; 'threads', {ones(4), 30, 'Threads', Inf};
%!          'threads', {ones(4), 30, 'Threads', NaN}; 'threads', {ones(4), 30, 'Threads', '2'};
%!          'threads', {ones(4), 30, 'Threads', 2i}};
%! for i = 1:rows(cases)
%!   [id, args] = cases{i, :};
%!   try
%!     zelrot_rotate(args{:});
%!     error('case %d (%s): no error', i, id);
%!   catch err
%!     assert(err.identifier, ['zelrot_rotate:' id], sprintf('case %d: %s', i, err.message));
%!     assert(strncmp(err.message, 'zelrot_rotate: ', 15), sprintf('case %d: %s', i, err.message));
%!   end
%! end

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
%!error <zelrot_rotate: an image takes one angle.*ANGLES has 4 element\(s\) \(2-by-2\)> zelrot_rotate(ones(4), ones(2))
%!error <zelrot_rotate: unknown option 'Colour'; the options are 'Threads', 'Method'> zelrot_rotate(ones(4), 30, 'Colour', 2)
%!error <zelrot_rotate: 'Threads' must be a whole number of at least 1> zelrot_rotate(ones(4), 30, 'Threads', 0)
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
