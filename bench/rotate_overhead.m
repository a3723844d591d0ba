function rotate_overhead(calls, runs)
% What zelrot_rotate costs on top of the raw call, per call, in Octave (or
% MATLAB): a 64 x 64 image turned by one angle and a 32 x 32 x 32 volume by
% three, single inputs, about the default centre and about a given one.
% Each figure is the time of one call, from ROUNDS of CALLS calls (defaults
% 20000 and 7), the rounds of all variants interleaved; printed are the
% median and the spread (lowest to highest) over the rounds. The fixed
% cost is zelrot_rotate's time minus that of the raw call with a fresh
% output of its own, zeros(...) and zelrot(...), which is what a caller who
% keeps each result does; the raw call into one output allocated once is
% printed too, and so is a function that does nothing but the raw call's
% work (size, zeros, the default centre, zelrot): what any function wrapped
% around the raw call costs before it checks anything. Both raw calls take
% the angles of the class zelrot_rotate gets (double) and convert them, and
% a centre computed once. Needs zelrot and zelrot_rotate on the path:
%   octave-cli --path <folder build_zelrot built into> --path bench --eval rotate_overhead
  if nargin < 1
    calls = 20000;
  end
  if nargin < 2
    runs = 7;
  end
  rand('state', 1);
  img = single(rand(64, 64));
  vol = single(rand(32, 32, 32));
  cases = {'64x64, 1 angle', img, single(30), single([31.5 31.5]), [29.5 30.5]; ...
           '32x32x32, 3 angles', vol, single([30 0 45]), single([16 16 16]), [15 16 17]};
  fprintf('zelrot_rotate against the raw call, microseconds per call (median [lowest highest] of %d rounds of %d calls)\n', ...
         runs, calls);
  for c = 1:size(cases, 1)
    [name, in, angles, middle, centre] = cases{c, :};
    n = calls;
    if numel(in) > 4096
      n = max(1, round(calls / 4));
    end
    if numel(middle) == 2
      bare = @() bare_image(in, double(angles), n);
    else
      bare = @() bare_volume(in, double(angles), n);
    end
    variants = {@() raw_once(in, double(angles), middle, n), ...
                @() raw_fresh(in, double(angles), middle, n), ...
                @() friendly(in, double(angles), n), ...
                @() friendly_centre(in, double(angles), centre, n), ...
                bare};
    times = zeros(runs, numel(variants));
    for r = 1:runs
      for v = 1:numel(variants)
        times(r, v) = variants{v}() / n * 1e6;
      end
    end
    m = median(times);
    fprintf('%s\n', name);
    labels = {'raw call, one output allocated once', 'raw call, fresh output (zeros + zelrot)', ...
              'zelrot_rotate(in, angles)', 'zelrot_rotate(in, angles, center)', ...
              'a function doing only the raw call''s work'};
    for v = 1:numel(variants)
      fprintf('  %-42s %8.1f  [%.1f %.1f]\n', labels{v}, m(v), min(times(:, v)), max(times(:, v)));
    end
    fixed = times(:, 3) - times(:, 2);
    fixed_centre = times(:, 4) - times(:, 2);
    fprintf('  fixed cost over the raw call with a fresh output: %.1f [%.1f %.1f] (default centre), %.1f [%.1f %.1f] (given centre)\n', ...
           median(fixed), min(fixed), max(fixed), median(fixed_centre), min(fixed_centre), max(fixed_centre));
    verdict = {'missed', 'met'};
    fprintf('  target, a fixed cost of at most 20: %s (default centre), %s (given centre)\n', ...
           verdict{1 + (median(fixed) <= 20)}, verdict{1 + (median(fixed_centre) <= 20)});
    fprintf('  over the raw call into one output: %.1f (default centre), ratio %.2f\n', ...
           m(3) - m(1), m(3) / m(1));
    bare_cost = times(:, 5) - times(:, 2);
    fprintf('  a function doing only the raw call''s work costs over it: %.1f [%.1f %.1f]; zelrot_rotate over that: %.1f\n', ...
           median(bare_cost), min(bare_cost), max(bare_cost), median(fixed - bare_cost));
  end
end

function t = raw_once(in, angles, centre, n)
  out = zeros(size(in), 'single');
  angles = single(angles);
  tic;
  for i = 1:n
    zelrot(in, out, angles, 'linear', centre);
  end
  t = toc;
end

function t = raw_fresh(in, angles, centre, n)
  tic;
  for i = 1:n
    out = zeros(size(in), 'single');
    zelrot(in, out, single(angles), 'linear', single(centre));
  end
  t = toc;
end

function t = friendly(in, angles, n)
  tic;
  for i = 1:n
    out = zelrot_rotate(in, angles);
  end
  t = toc;
end

function t = friendly_centre(in, angles, centre, n)
  tic;
  for i = 1:n
    out = zelrot_rotate(in, angles, centre);
  end
  t = toc;
end

function t = bare_image(in, angles, n)
  tic;
  for i = 1:n
    out = raw_image(in, angles);
  end
  t = toc;
end

function t = bare_volume(in, angles, n)
  tic;
  for i = 1:n
    out = raw_volume(in, angles);
  end
  t = toc;
end

function out = raw_image(in, angles)
  s = size(in);
  out = zeros(s, 'single');
  zelrot(in, out, single(angles), 'linear', single((s - 1) / 2));
end

function out = raw_volume(in, angles)
  s = size(in);
  out = zeros(s, 'single');
  zelrot(in, out, single(angles), 'linear', single(floor(s / 2)));
end
