function test_resample(moddir)
% zelrot_rotate's resampling options ('Method', 'FillValue', 'Shift',
% 'Matrix', 'BoundingBox') as build_zelrot placed them beside the module,
% against models written here from their definitions: the raw call's
% samples for linear, exact quarter turns for nearest, quadratics for
% cubic, whole shifts, the outside mask, matrices from angles, loose sizes
% from the turned corners, K orientations page by page, the classes kept,
% and every refusal with its identifier.
  use_module(moddir);
  compiled = fullfile(moddir, 'private', 'zelrot_resample_mex.mex');
  assert(isfile(compiled), 'no compiled %s', compiled);
  rand('state', 42);

  linear_is_the_raw_call();
  nearest_quarter_turns();
  nearest_ties_and_classes();
  cubic_reproduces_quadratics();
  whole_shifts();
  outside_masks();
  matrices_from_angles();
  loose_sizes();
  many_orientations();
  fractional_centre_at_zero();
  refusals();
  documented();
end

% help zelrot_rotate names every option, its values and every refusal.
function documented()
  flat = regexprep(evalc('help zelrot_rotate'), '\s+', ' ');
  for w = {'''Method''', '''nearest''', '''cubic''', '''FillValue''', '''Shift''', ...
           '''Matrix''', '''BoundingBox''', '''loose''', 'ties toward +Inf', 'a = -0.5', ...
           'Rz(PSI) * Rx(THETA) * Rz(PHI)', 'zelrot_rotate:method', 'zelrot_rotate:fill', ...
           'zelrot_rotate:shift', 'zelrot_rotate:matrix', 'zelrot_rotate:boundingBox', ...
           'zelrot_rotate:platform'}
    assert(~isempty(strfind(flat, w{1})), 'help zelrot_rotate lacks "%s"', w{1});
  end
end

function b = bits(a)
  b = typecast(reshape(single(a), [], 1), 'uint32');
end

function assert_same(got, expected, what)
  assert(isequal(size(got), size(expected)), '%s: size %s, expected %s', what, ...
         mat2str(size(got)), mat2str(size(expected)));
  assert(strcmp(class(got), class(expected)), '%s: class %s, expected %s', what, class(got), ...
         class(expected));
  if isfloat(got)
    same = bits(got) == bits(expected) | (isnan(got(:)) & isnan(expected(:)));
    assert(all(same), '%s: %d samples differ', what, nnz(~same));
  else
    assert(isequal(got, expected), '%s: samples differ', what);
  end
end

% R of the README: R(phi) in 2-D, Rz(psi) * Rx(theta) * Rz(phi) in 3-D.
function R = rotation(a)
  if numel(a) == 1
    R = [cosd(a) -sind(a); sind(a) cosd(a)];
  else
    z = @(t) [cosd(t) -sind(t) 0; sind(t) cosd(t) 0; 0 0 1];
    x = @(t) [1 0 0; 0 cosd(t) -sind(t); 0 sind(t) cosd(t)];
    R = z(a(2)) * x(a(3)) * z(a(1));
  end
end

% The source position of every output sample in double: p = c + R' (q - c -
% shift), q the output position in the input's frame.
function p = sources(R, c, shift, out_size, frame)
  d = numel(c);
  grids = cell(1, d);
  axes_ = arrayfun(@(m) 0:m - 1, out_size, 'UniformOutput', false);
  [grids{:}] = ndgrid(axes_{:});
  q = cell2mat(cellfun(@(g) g(:), grids, 'UniformOutput', false));
  p = (R' * (q - frame - c - shift)')' + c;
end

function linear_is_the_raw_call()
  img = single(rand(9, 7) * 4 - 2);
  vol = single(rand(7, 6, 5));
  cases = {img, 30, [4 2.5]; img, -47.5, []; img, 90, [1.25 -3]; vol, [30 20 40], [3 2 2];
           vol, [17 -8 33], []; vol, [90 0 90], [1 4 2]; img, [10 0 20], [4 3 0]};
  for i = 1:rows(cases)
    [in, a, c] = cases{i, :};
    if isempty(c)
      expected = zelrot_rotate(in, a);
      got = zelrot_rotate(in, a, 'Method', 'linear');
    else
      expected = zelrot_rotate(in, a, c);
      got = zelrot_rotate(in, a, c, 'method', 'LINEAR', 'BoundingBox', 'crop');
    end
    assert_same(got, expected, sprintf('linear case %d', i));
    % Fill 0 stands where the raw call writes 0 for a source outside.
    got = zelrot_rotate(in, a, c, 'FillValue', 0, 'Shift', zeros(1, 2 + (numel(a) == 3)));
    assert_same(got, expected, sprintf('linear case %d with explicit defaults', i));
  end
end

% A quarter turn of an odd-sized image or volume about its middle moves every
% sample, the border included, for every class nearest keeps.
function nearest_quarter_turns()
  n = 7;
  img = rand(n, n);
  vol = rand(n, n, n);
  [x, y, z] = ndgrid(0:n - 1);
  c = (n - 1) / 2;
  for turn = [90 180 270 -90]
    R = round(rotation(turn));
    % Output (x, y) takes the input at c + R' (x - c, y - c).
    s = (R' * [x(:, :, 1)(:) - c, y(:, :, 1)(:) - c]')' + c;
    expected = reshape(img(s(:, 1) + 1 + n * s(:, 2)), n, n);
    assert_same(zelrot_rotate(img, turn, 'Method', 'nearest'), single(expected), ...
                sprintf('image %d', turn));
    assert_same(zelrot_rotate(img > 0.5, turn, 'Method', 'nearest'), expected > 0.5, ...
                sprintf('logical image %d', turn));
    u = uint16(img * 60000);
    assert_same(zelrot_rotate(u, turn, 'Method', 'nearest'), uint16(expected * 60000), ...
                sprintf('uint16 image %d', turn));
  end
  for a = {[90 0 0], [0 0 90], [90 0 90], [0 -90 180]}
    R = round(rotation(a{1}));
    s = (R' * ([x(:) y(:) z(:)] - c)')' + c;
    expected = reshape(vol(1 + s(:, 1) + n * s(:, 2) + n * n * s(:, 3)), n, n, n);
    assert_same(zelrot_rotate(vol, a{1}, 'Method', 'nearest'), single(expected), ...
                sprintf('volume %s', mat2str(a{1})));
    assert_same(zelrot_rotate(int32(vol * 1e6), a{1}, 'Method', 'nearest'), ...
                int32(expected * 1e6), sprintf('int32 volume %s', mat2str(a{1})));
  end
end

function nearest_ties_and_classes()
  % Ties toward +infinity: half a sample either way along x, at angle 0.
  row = single([10; 20; 30; 40]);
  % Shifted by -0.5, output x takes the input at x + 0.5: sample x + 1.
  got = zelrot_rotate(row, 0, [0 0], 'Method', 'nearest', 'Shift', [-0.5 0], 'FillValue', -1);
  assert_same(got, single([20; 30; 40; -1]), 'a tie goes up');
  % Shifted by 0.5, output 0 takes the input at -0.5, which is sample 0.
  got = zelrot_rotate(row, 0, [0 0], 'Method', 'nearest', 'Shift', [0.5 0], 'FillValue', -1);
  assert_same(got, single([10; 20; 30; 40]), 'half a sample beyond the edge is inside');
  % Classes: nearest keeps logical and integers; everything else is single.
  in = magic(5);
  for cls = {'logical', 'int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', 'uint64'}
    if strcmp(cls{1}, 'logical')
      a = in > 12;
    else
      a = cast(in, cls{1});
    end
    got = zelrot_rotate(a, 30, 'Method', 'nearest', 'FillValue', 1);
    assert(strcmp(class(got), cls{1}), 'nearest of %s gives %s', cls{1}, class(got));
    assert_same(double(got), double(zelrot_rotate(single(a), 30, 'Method', 'nearest', ...
                                                  'FillValue', 1)), ['nearest of ' cls{1}]);
    assert(strcmp(class(zelrot_rotate(a, 30, 'Method', 'cubic')), 'single'));
  end
  assert(strcmp(class(zelrot_rotate(in, 30, 'Method', 'nearest')), 'single'));
  assert(strcmp(class(zelrot_rotate(true(4), 30, 'Method', 'linear')), 'single'));
  % The fill of an integer class, at its extremes.
  got = zelrot_rotate(int8(in), 45, 'Method', 'nearest', 'FillValue', -128);
  assert(any(got(:) == -128) && strcmp(class(got), 'int8'));
  % A NaN source position is no position: nearest gives the fill value,
  % linear and cubic NaN, as the raw call does.
  assert(all(zelrot_rotate(single(in), NaN, 'Method', 'nearest', 'FillValue', 3)(:) == 3));
  assert(all(isnan(zelrot_rotate(single(in), NaN, 'Method', 'cubic')(:))));
  assert(all(isnan(zelrot_rotate(single(in), NaN, 'Method', 'linear', 'FillValue', 3)(:))));
end

% Keys' cubic convolution reproduces a quadratic away from the border.
function cubic_reproduces_quadratics()
  f2 = @(x, y) 0.5 + 0.03 * x - 0.02 * y + 0.004 * x .^ 2 - 0.003 * x .* y + 0.002 * y .^ 2;
  f3 = @(x, y, z) f2(x, y) + 0.01 * z + 0.001 * z .^ 2 - 0.0015 * y .* z;
  n = 20;
  [x, y, z] = ndgrid(0:n - 1);
  img = f2(x(:, :, 1), y(:, :, 1));
  vol = f3(x, y, z);
  for a = {23, -61.5}
    c = [9.5 9.25];
    shift = [0.3 -0.6];
    got = zelrot_rotate(img, a{1}, c, 'Method', 'cubic', 'Shift', shift);
    p = sources(rotation(a{1}), c, shift, [n n], 0);
    interior = all(p >= 1 & p <= n - 2, 2);
    err = abs(double(got(interior)) - f2(p(interior, 1), p(interior, 2)));
    assert(nnz(interior) > 100 && max(err) < 1e-5, 'image %g: error %g', a{1}, max(err));
  end
  a = [30 25 40];
  c = [9.5 9 10.25];
  got = zelrot_rotate(vol, a, c, 'Method', 'cubic');
  p = sources(rotation(a), c, [0 0 0], [n n n], 0);
  interior = all(p >= 1 & p <= n - 2, 2);
  err = abs(double(got(interior)) - f3(p(interior, 1), p(interior, 2), p(interior, 3)));
  assert(nnz(interior) > 1000 && max(err) < 1e-5, 'volume: error %g', max(err));
end

% A whole shift moves the samples by exactly that much, by every method.
function whole_shifts()
  img = single(rand(9, 8));
  vol = single(rand(8, 7, 6));
  for method = {'nearest', 'linear', 'cubic'}
    a = zelrot_rotate(img, 23, [4 3.5], 'Method', method{1});
    b = zelrot_rotate(img, 23, [4 3.5], 'Method', method{1}, 'Shift', [2 -3]);
    assert_same(b(3:end, 1:end - 3), a(1:end - 2, 4:end), ['image shift, ' method{1}]);
    a = zelrot_rotate(vol, [23 -40 61], [4 3 3], 'Method', method{1});
    b = zelrot_rotate(vol, [23 -40 61], [4 3 3], 'Method', method{1}, 'Shift', [-1 2 1]);
    assert_same(b(1:end - 1, 3:end, 2:end), a(2:end, 1:end - 2, 1:end - 1), ...
                ['volume shift, ' method{1}]);
  end
end

% The samples set to the fill value are those whose source lies outside, as
% the definition places them (positions within 1e-4 of an edge, where the
% single-precision positions may fall either way, left out).
function outside_masks()
  img = single(rand(11, 8) + 1);
  vol = single(rand(9, 8, 7) + 1);
  cases = {img, 33, [5 3.5], [0.7 -1.2]; vol, [20 35 -50], [4 3.5 3], [0.5 1 -0.25]};
  for i = 1:rows(cases)
    [in, a, c, shift] = cases{i, :};
    n = size(in);
    for method = {'nearest', 'linear', 'cubic'}
      got = zelrot_rotate(in, a, c, 'Method', method{1}, 'Shift', shift, 'FillValue', NaN);
      p = sources(rotation(a), c, shift, n, 0);
      if strcmp(method{1}, 'nearest')
        lo = -0.5;
        hi = n - 0.5;
      else
        lo = 0;
        hi = n - 1;
      end
      outside = any(p < lo | p > hi, 2);
      near = any(abs(p - lo) < 1e-4 | abs(p - hi) < 1e-4, 2);
      assert(isequal(isnan(got(~near)), outside(~near)), 'case %d, %s: the fill mask differs', ...
             i, method{1});
      assert(any(outside) && any(~outside));
    end
  end
end

% 'Matrix' with the README's matrix of the angles agrees with the angles.
function matrices_from_angles()
  [x, y, z] = ndgrid(linspace(-1, 1, 12));
  vol = single(exp(-(x .^ 2 + 2 * y .^ 2 + 3 * z .^ 2)));
  img = vol(:, :, 6);
  for method = {'nearest', 'linear', 'cubic'}
    for a = {[30 20 40], [-75 10 160]}
      by_angles = zelrot_rotate(vol, a{1}, [5.5 5 6], 'Method', method{1});
      by_matrix = zelrot_rotate(vol, [], [5.5 5 6], 'Matrix', rotation(a{1}), 'Method', method{1});
      agree(by_angles, by_matrix, method{1}, sprintf('volume %s', mat2str(a{1})));
    end
    by_angles = zelrot_rotate(img, 37, 'Method', method{1});
    by_matrix = zelrot_rotate(img, [], 'Matrix', rotation(37), 'Method', method{1});
    agree(by_angles, by_matrix, method{1}, 'image');
  end
  % Exact matrices for exact turns: a quarter turn is a permutation.
  assert_same(zelrot_rotate(img, [], 'Matrix', [0 -1; 1 0], 'Method', 'nearest'), ...
              zelrot_rotate(img, 90, 'Method', 'nearest'), 'quarter-turn matrix');
  % A 3-by-3 matrix turns an image as a volume of one slice, as triples do.
  assert_same(size(zelrot_rotate(img, [], 'Matrix', rotation([30 0 0]))), [12 12], 'image by 3x3');
end

% To 1e-4; nearest, which may pick the neighbour where a position lies within
% a rounding of a tie, the same sample nearly everywhere.
function agree(a, b, method, what)
  if strcmp(method, 'nearest')
    assert(mean(a(:) ~= b(:)) < 0.01, '%s, nearest: %d samples differ', what, nnz(a ~= b));
  else
    assert(max(abs(a(:) - b(:))) <= 1e-4, '%s, %s: differ by %g', what, method, ...
           max(abs(a(:) - b(:))));
  end
end

% Loose: along each axis the rounded span of the turned corner positions,
% plus one, the corners enumerated here one by one.
function loose_sizes()
  cases = {[100 50], 30; [64 64], 45; [7 5], 90; [31 17], -10; [10 20], 180; [6 9 5], [30 20 10];
           [8 8 8], [45 45 45]; [5 9 4], [90 0 0]};
  for i = 1:rows(cases)
    [n, a] = cases{i, :};
    d = numel(n);
    corners = dec2bin(0:2 ^ d - 1) - '0';
    turned = (rotation(a) * (corners .* (n - 1))')';
    expected = round(max(turned, [], 1) - min(turned, [], 1)) + 1;
    in = single(rand(n));
    got = zelrot_rotate(in, a, 'BoundingBox', 'loose');
    assert(isequal(size(got), expected), 'case %d: size %s, expected %s', i, ...
           mat2str(size(got)), mat2str(expected));
  end
  % The whole image stays in a loose frame: a quarter turn of a 7-by-5 image
  % is the 5-by-7 image turned, every sample, whatever the centre.
  img = single(rand(7, 5));
  for c = {[], [1 1], [6.5 -2]}
    got = zelrot_rotate(img, 90, c{:}, 'Method', 'nearest', 'BoundingBox', 'loose');
    assert_same(got, flipud(img.'), 'loose quarter turn');
  end
  % A shift moves the content within the loose frame.
  got = zelrot_rotate(img, 90, 'Method', 'nearest', 'BoundingBox', 'loose', 'Shift', [1 0], ...
                      'FillValue', -1);
  turned = flipud(img.');
  expected = [-ones(1, 7, 'single'); turned(1:end - 1, :)];
  assert_same(got, expected, 'loose quarter turn, shifted');
end

% Every option with K orientations: page k is the call with row k (page k of
% the matrices) alone, on any number of threads. (A loose frame is the
% largest of the orientations': the loose case takes turns of equal spans.)
function many_orientations()
  img = single(rand(9, 6));
  vol = single(rand(7, 6, 5));
  phi = [30; -45; 90; 200.5];
  triples = [30 20 40; 90 0 90; 17 -8 33; 0 0 0];
  options = {{'Method', 'nearest'}, {'Method', 'cubic', 'FillValue', NaN}, ...
             {'Shift', [0.5 -1.25]}, {'BoundingBox', 'loose', 'Method', 'cubic'}};
  for o = 1:numel(options)
    opts = options{o};
    if o == 4
      phi = [30; -30; 150; -150];
      triples = [45 0 0; -45 0 180; 135 0 0; -135 0 180];
    end
    for t = {{}, {'Threads', 1}, {'Threads', 3}}
      got = zelrot_rotate(img, phi, opts{:}, t{1}{:});
      for k = 1:4
        assert_same(got(:, :, k), zelrot_rotate(img, phi(k), opts{:}), ...
                    sprintf('image, options %d, row %d', o, k));
      end
      vopts = opts;
      if o == 3
        vopts = {'Shift', [0.5 -1.25 2]};
      end
      got = zelrot_rotate(vol, triples, vopts{:}, t{1}{:});
      for k = 1:4
        assert_same(got(:, :, :, k), zelrot_rotate(vol, triples(k, :), vopts{:}), ...
                    sprintf('volume, options %d, row %d', o, k));
      end
    end
  end
  % Loose frames of different sizes: the largest along each axis.
  sizes = [size(zelrot_rotate(img, 0, 'BoundingBox', 'loose')); ...
           size(zelrot_rotate(img, 50, 'BoundingBox', 'loose'))];
  assert(isequal(size(zelrot_rotate(img, [0; 50], 'BoundingBox', 'loose')), ...
                 [max(sizes, [], 1), 2]));
  % K pages of R.
  R = cat(3, rotation([30 20 40]), rotation([90 0 90]), eye(3));
  got = zelrot_rotate(vol, [], 'Matrix', R, 'Method', 'linear');
  assert(isequal(size(got), [7 6 5 3]));
  for k = 1:3
    assert_same(got(:, :, :, k), zelrot_rotate(vol, [], 'Matrix', R(:, :, k)), ...
                sprintf('matrix page %d', k));
  end
  got = zelrot_rotate(img, [], 'Matrix', cat(3, eye(2), rotation(30)), 'Method', 'nearest');
  assert(isequal(size(got), [9 6 2]));
  assert_same(got(:, :, 1), zelrot_rotate(img, 0, 'Method', 'nearest'), 'identity page');
  % An image with K triples stays an image per page.
  assert(isequal(size(zelrot_rotate(img, triples, 'Method', 'nearest')), [9 6 1 4]));
  % No rows at all: an empty output of that shape.
  assert(isequal(size(zelrot_rotate(img, zeros(0, 1), 'Method', 'cubic')), [9 6 0]));
  assert(isequal(size(zelrot_rotate(vol, zeros(0, 3), 'Method', 'nearest')), [7 6 5 0]));
end

% At angle 0 a fractional 3-D centre no longer moves the data.
function fractional_centre_at_zero()
  vol = single(rand(6, 5, 7));
  for method = {'nearest', 'linear', 'cubic'}
    assert_same(zelrot_rotate(vol, [0 0 0], [2.5 1.25 3.75], 'Method', method{1}), vol, ...
                ['fractional centre, ' method{1}]);
  end
end

function refusals()
  img = ones(4);
  vol = ones(4, 4, 4);
  cases = {'method', {img, 30, 'Method', 'bicubic'}; 'method', {img, 30, 'Method', 2};
           'fill', {img, 30, 'FillValue', [1 2]}; 'fill', {img, 30, 'FillValue', 'x'};
           'fill', {int8(img), 30, 'Method', 'nearest', 'FillValue', 200};
           'fill', {uint8(img), 30, 'Method', 'nearest', 'FillValue', -1};
           'fill', {int16(img), 30, 'Method', 'nearest', 'FillValue', 1.5};
           'fill', {int32(img), 30, 'Method', 'nearest', 'FillValue', NaN};
           'fill', {true(4), 30, 'Method', 'nearest', 'FillValue', 2};
           'fill', {int64(img), 30, 'Method', 'nearest', 'FillValue', 2^63};
           'shift', {img, 30, 'Shift', [1 2 3]}; 'shift', {vol, [0 0 0], 'Shift', [1 2]};
           'shift', {img, 30, 'Shift', [NaN 1]}; 'shift', {img, 30, 'Shift', 1};
           'matrix', {img, 30, 'Matrix', eye(2)}; 'matrix', {img, [], 'Matrix', [1 0; 0 -1]};
           'matrix', {img, [], 'Matrix', [1 0.1; 0 1]}; 'matrix', {vol, [], 'Matrix', eye(2)};
           'matrix', {img, [], 'Matrix', eye(4)}; 'matrix', {img, [], 'Matrix', 2 * eye(2)};
           'matrix', {img, [], 'Matrix', cat(3, eye(2), -eye(2) * [0 1; 1 0])};
           'matrix', {img, [], 'Matrix', [NaN 0; 0 1]}; 'matrix', {img, [], 'Matrix', 'eye'};
           'boundingBox', {img, 30, 'BoundingBox', 'same'};
           'boundingBox', {img, NaN, 'BoundingBox', 'loose'};
           'option', {img, 30, 'Method'}; 'option', {img, 30, 'Interp', 'cubic'};
           'notNumeric', {true(4), 30}; 'notNumeric', {{1}, 30, 'Method', 'nearest'};
           'angles', {vol, 30, 'Method', 'cubic'}; 'center', {img, 30, [1 1 1], 'Method', 'cubic'}};
  for i = 1:rows(cases)
    [id, args] = cases{i, :};
    try
      zelrot_rotate(args{:});
      error('case %d (%s): no error', i, id);
    catch err
      assert(strcmp(err.identifier, ['zelrot_rotate:' id]), 'case %d: %s (%s)', i, ...
             err.message, err.identifier);
      assert(strncmp(err.message, 'zelrot_rotate: ', 15), 'case %d: %s', i, err.message);
    end
  end
end
