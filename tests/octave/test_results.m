function test_results(moddir)
% What the module writes, checked against an independent transcription:
% 2-D calls against a single-precision Octave loop of the bilinear formula,
% 3-D calls at multiples of 90 degrees against exact index permutations.
  use_module(moddir);
  check_2d();
  check_3d_quarter_turns();
  check_3d_half_sample_centre();
  check_extra_elements_ignored();
  check_four_dimensions_untouched();
  check_in_place();
end

function check_2d()
  rand('state', 7);
  base = single(rand(7, 5) * 2 - 1);
  with_inf = base;
  with_inf(4, 3) = Inf;
  % {input, phi, centre}
  cases = {
    base,                   0,     [0 0]
    base,                   0,     [2.5 -1.5]
    base,                   30,    [3 2]
    base,                   90,    [3 2]
    base,                   -45,   [2.25 1.75]
    base,                   200.5, [10 -4]
    base,                   1e-3,  [6 4]
    single(rand(4, 4)),     90,    [1.5 1.5]
    single(rand(4, 4)),     360,   [1.5 1.5]
    single(rand(1, 6)),     17,    [0 2.5]
    single(5),              123,   [0 0]
    single(5),              90,    [0.5 0.5]
    single(rand(4, 3)),     30,    [100 100]
    with_inf,               0,     [0 0]
    with_inf,               12,    [3 2]
    base,                   NaN,   [3 2]
  };
  for i = 1:rows(cases)
    [in, phi, centre] = cases{i, :};
    out = zeros(size(in), 'single');
    zelrot(in, out, single(phi), 'linear', single(centre));
    expected = rot2d_formula(in, single(phi), single(centre(1)), single(centre(2)));
    assert(same_bits(out, expected), '2-D case %d (phi %g, centre [%g %g]) differs', ...
           i, phi, centre(1), centre(2));
  end
  % The border samples of a quarter turn: 90 degrees is not exact in 2-D.
  in = single(reshape(1:16, 4, 4));
  out = zeros(4, 'single');
  zelrot(in, out, single(90), 'linear', single([1.5 1.5]));
  assert(out(4, 1) == 0 && out(4, 2) == in(2, 1), 'quarter-turn border');
end

% The bilinear formula, one sample at a time, every operation in single
% precision in the order that fixes the rounding.
function out = rot2d_formula(in, phi, cx, cy)
  [nx, ny] = size(in);
  r = single((double(phi) * pi) / 180);
  s = sin(r);
  c = cos(r);
  lastx = single(nx - 1);
  lasty = single(ny - 1);
  out = zeros(nx, ny, 'single');
  dy = -cy;
  for y = 1:ny
    dx = -cx;
    for x = 1:nx
      sx = (cx + c * dx) + s * dy;
      value = single(0);
      if ~(sx < 0 || sx > lastx)
        sy = (cy - s * dx) + c * dy;
        if ~(sy < 0 || sy > lasty)
          if isnan(sx)
            value = single(NaN);
          else
            ix = fix(sx);
            iy = fix(sy);
            fx = sx - ix;
            fy = sy - iy;
            c00 = in(ix + 1, iy + 1);
            r0 = c00;
            if sx < lastx
              r0 = c00 + fx * (in(ix + 2, iy + 1) - c00);
            end
            r1 = single(0);
            if sy < lasty
              c01 = in(ix + 1, iy + 2);
              r1 = c01;
              if sx < lastx
                r1 = c01 + fx * (in(ix + 2, iy + 2) - c01);
              end
            end
            value = r0 + fy * (r1 - r0);
          end
        end
      end
      out(x, y) = value;
      dx = dx + 1;
    end
    dy = dy + 1;
  end
end

function check_3d_quarter_turns()
  rand('state', 11);
  vol = single(rand(4, 5, 6));
  % {[phi psi theta], centre}
  cases = {
    [0 0 0],       [1 2 3]
    [0 0 0],       [-7 20 2]
    [90 0 0],      [1 2 3]
    [0 90 0],      [1 2 3]
    [0 0 90],      [1 2 3]
    [90 0 90],     [2 2 2]
    [0 90 90],     [2 2 2]
    [270 180 90],  [1 2 2]
    [180 270 270], [2 1 3]
    [90 90 180],   [0 0 0]
  };
  for i = 1:rows(cases)
    [angles, centre] = cases{i, :};
    out = zeros(size(vol), 'single');
    zelrot(vol, out, single(angles), 'linear', single(centre));
    expected = permuted(vol, angles, centre);
    assert(same_bits(out, expected), '3-D case %d ([%g %g %g]) differs', i, angles);
  end
end

% At multiples of 90 degrees about a whole-numbered centre every source
% position is a whole sample: output p takes input centre + R'(p - centre),
% R = Rz(psi) Rx(theta) Rz(phi), or 0 when that lies outside.
function out = permuted(vol, angles, centre)
  rz = @(a) [cosd(a) -sind(a) 0; sind(a) cosd(a) 0; 0 0 1];
  rx = @(a) [1 0 0; 0 cosd(a) -sind(a); 0 sind(a) cosd(a)];
  R = round(rz(angles(2)) * rx(angles(3)) * rz(angles(1)));
  n = size(vol);
  out = zeros(n, 'single');
  for z = 0:n(3) - 1
    for y = 0:n(2) - 1
      for x = 0:n(1) - 1
        src = centre(:) + R' * ([x; y; z] - centre(:));
        if all(src >= 0) && all(src <= n(:) - 1)
          out(x + 1, y + 1, z + 1) = vol(src(1) + 1, src(2) + 1, src(3) + 1);
        end
      end
    end
  end
end

% No turn, cx = 2.5 on 5 samples: the relative coordinate is truncated to a
% whole sample, so row samples 0..4 take the input at 0.5 1.5 2.5 2.5 3.5.
function check_3d_half_sample_centre()
  vol = single(reshape(1:5 * 2 * 3, 5, 2, 3) .^ 2);
  out = zeros(size(vol), 'single');
  zelrot(vol, out, single([0 0 0]), 'linear', single([2.5 0 0]));
  half = single(0.5);
  lo = vol([1 2 3 3 4], :, :);
  hi = vol([2 3 4 4 5], :, :);
  assert(same_bits(out, (hi - lo) * half + lo), 'half-sample centre');
end

% Only the first angle and two centre coordinates reach a 2-D call, only
% the first three of each a 3-D call, whatever the shape of the vector.
function check_extra_elements_ignored()
  in = single(magic(6));
  a = zeros(6, 'single');
  b = zeros(6, 'single');
  zelrot(in, a, single(25), 'linear', single([2 3]));
  zelrot(in, b, single([25; 99; 7]), 'linear', single([2; 3; 40]));
  assert(same_bits(a, b), '2-D extra elements');
  vol = single(rand(4, 4, 4));
  a = zeros(4, 4, 4, 'single');
  b = zeros(4, 4, 4, 'single');
  zelrot(vol, a, single([90 0 90]), 'linear', single([1 2 1]));
  zelrot(vol, b, single([90; 0; 90; 45]), 'linear', single([1 2 1 9]'));
  assert(same_bits(a, b), '3-D extra elements');
end

function check_four_dimensions_untouched()
  for out_size = {[2 3 2 2], [2 3 2 5]}
    out = img(out_size{1});
    printed = evalc('zelrot(img(2, 3, 2, 2), out, single(0), ''linear'', single(0));');
    assert(isempty(printed), '4-D call printed [%s]', printed);
    assert(same_bits(out, img(out_size{1})), '4-D call wrote to its output');
  end
end

% The result lands in the caller's variable, and in every variable that
% shares its storage. Asking for one output is allowed: the rotation is
% written, and Octave then finds no value to assign.
function check_in_place()
  in = single(magic(5));
  out = zeros(5, 'single');
  alias = out;
  printed = evalc('zelrot(in, out, single(0), ''linear'', single([2 2]));');
  assert(isempty(printed), 'a good call printed [%s]', printed);
  assert(same_bits(out, in), 'output variable not written');
  assert(same_bits(alias, in), 'variable sharing the output storage not written');

  out = zeros(5, 'single');
  message = '';
  try
    r = zelrot(in, out, single(0), 'linear', single([2 2]));
  catch err
    message = err.message;
  end
  assert(~isempty(message), 'an output value was set');
  assert(isempty(strfind(message, 'zelrot:')), 'one output refused: %s', message);
  assert(same_bits(out, in), 'one output asked for: not written');
end
