function zelrot_demo(outdir)
%ZELROT_DEMO  Rotate a synthetic image and a synthetic volume; write pictures.
%   ZELROT_DEMO(OUTDIR) needs the built module and zelrot_rotate on the path
%   (build_zelrot).
%   It makes a 2-D test image and a 3-D phantom in code, rotates them, and
%   writes PNG pictures with input and output side by side into OUTDIR
%   (default 'demo-output'). It prints the sizes and the time per call.
%
%   Pictures show an array A the way imshow(A) does: the first dimension, x,
%   runs down the rows and the second, y, across the columns. A positive
%   2-D angle carries +x towards +y, which on screen is anticlockwise.

  if nargin < 1
    outdir = 'demo-output';
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  printf('zelrot demo: pictures go to %s\n', outdir);
  demo_image(outdir);
  demo_volume(outdir);
end

function demo_image(outdir)
  n = 256;
  img = test_image(n);
  % zelrot_rotate turns an image about its middle, (n - 1) / 2.
  angles = [30 90 -45];
  panels = {img};
  printf('\n2-D image: %d x %d single, centre [%g %g]\n', n, n, (n - 1) / 2, (n - 1) / 2);
  for phi = angles
    panels{end + 1} = zelrot_rotate(img, phi);
    printf('  phi = %4g degrees\n', phi);
  end
  name = fullfile(outdir, 'image_rotations.png');
  imwrite(to_uint8(montage_row(panels)), name);
  printf('  wrote %s: input, then phi = 30, 90, -45 (anticlockwise on screen)\n', name);

  big = test_image(1024);
  out = zeros(size(big), 'single');
  t = time_call(@() zelrot(big, out, single(30), 'linear', single([511.5 511.5])), 20);
  printf('  time per call, 1024 x 1024, phi = 30: %.2f ms\n', 1e3 * t);
  t = time_call(@() zelrot_rotate(big, 30), 20);
  printf('  the same with zelrot_rotate, a new output each call: %.2f ms\n', 1e3 * t);
end

function demo_volume(outdir)
  n = 128;
  vol = phantom3(n);
  % A whole-numbered centre, zelrot_rotate's default floor(n / 2): the 3-D
  % kernel counts relative positions in whole samples, so a centre of 63.5
  % would shift the volume by half a sample.
  centre = single([64 64 64]);
  triples = [30 0 0; 0 0 90; 30 60 45];
  printf('\n3-D volume: %d x %d x %d single, centre [%g %g %g]\n', n, n, n, centre);
  for k = 1:rows(triples)
    a = triples(k, :);
    out = zelrot_rotate(vol, a);
    name = fullfile(outdir, sprintf('volume_phi%d_psi%d_theta%d.png', a));
    % Shown twice the size, each sample as a 2 x 2 block.
    imwrite(to_uint8(kron(slices_picture(vol, out, centre + 1), ones(2))), name);
    printf('  [phi psi theta] = [%g %g %g]: wrote %s\n', a, name);
  end
  out = zeros(size(vol), 'single');
  t = time_call(@() zelrot(vol, out, single([30 60 45]), 'linear', centre), 5);
  printf('  time per call, %d^3, [30 60 45]: %.1f ms\n', n, 1e3 * t);
  printf(['  each volume picture: left the input, right the output; rows are the\n' ...
          '  slices through the centre, z = %d (x down, y across), y = %d (x down,\n' ...
          '  z across) and x = %d (y down, z across), counted from 0\n'], ...
         centre(3), centre(2), centre(1));
end

% A grey background with a grid, a bright upright "F" (it shows both the
% turn and its sense), a disc and a smooth ramp.
function img = test_image(n)
  s = n / 256;
  [x, y] = ndgrid(0:n - 1);
  img = 0.12 + 0.18 * (y / (n - 1));
  grid = mod(x, round(32 * s)) < max(1, round(2 * s)) | mod(y, round(32 * s)) < max(1, round(2 * s));
  img(grid) = 0.45;
  box = @(x0, x1, y0, y1) x >= x0 * s & x <= x1 * s & y >= y0 * s & y <= y1 * s;
  f = box(56, 200, 84, 106) | box(56, 78, 84, 176) | box(118, 138, 84, 154);
  img(f) = 1;
  img((x - 190 * s) .^ 2 + (y - 190 * s) .^ 2 <= (26 * s) ^ 2) = 0.7;
  img = single(img);
end

% Ellipsoids plus three markers: a bar along +x, a ball at +y, a cube at +z.
function vol = phantom3(n)
  c = 64 * n / 128;
  [x, y, z] = ndgrid((0:n - 1) - c);
  s = n / 128;
  vol = 0.25 * ((x / (54 * s)) .^ 2 + (y / (44 * s)) .^ 2 + (z / (36 * s)) .^ 2 <= 1);
  vol((x / (18 * s)) .^ 2 + ((y + 14 * s) / (12 * s)) .^ 2 + (z / (20 * s)) .^ 2 <= 1) = 0.5;
  vol(x >= 0 & x <= 48 * s & abs(y) <= 3 * s & abs(z) <= 3 * s) = 1;
  vol(x .^ 2 + (y - 32 * s) .^ 2 + z .^ 2 <= (8 * s) ^ 2) = 0.8;
  vol(abs(x) <= 6 * s & abs(y) <= 6 * s & abs(z - 26 * s) <= 6 * s) = 0.65;
  vol = single(vol);
end

% Three central slices of input (left) and output (right), one per row.
% mid holds 1-based indices.
function pic = slices_picture(vol, out, mid)
  views = {@(v) v(:, :, mid(3)), @(v) squeeze(v(:, mid(2), :)), @(v) squeeze(v(mid(1), :, :))};
  rows_ = {};
  for k = 1:3
    rows_{k} = montage_row({views{k}(vol), views{k}(out)});
  end
  pic = rows_{1};
  for k = 2:3
    pic = [pic; ones(6, columns(pic)); rows_{k}];
  end
end

function row = montage_row(panels)
  gap = ones(rows(panels{1}), 6);
  row = panels{1};
  for k = 2:numel(panels)
    row = [row, gap, panels{k}];
  end
end

function u = to_uint8(a)
  u = uint8(round(255 * min(max(double(a), 0), 1)));
end

% Median wall-clock time of one call over a few runs, after one warm-up.
function t = time_call(f, runs)
  f();
  times = zeros(runs, 1);
  for k = 1:runs
    t0 = tic;
    f();
    times(k) = toc(t0);
  end
  t = median(times);
end
