function octave_speed(cxx_program, repeats)
% OCTAVE_SPEED  What the batch work costs from Octave, call by call, beside C++.
%   OCTAVE_SPEED(CXX_PROGRAM, REPEATS)
%
%   For a 256^3 volume, a 4096^2 image, 64 orientations of a 512^2 image
%   and 1000 orientations of a 64^3 volume, on 1 thread and on every thread
%   (nproc), the time of one call of:
%     allocating    out = zelrot_batch(in, angles, center, threads)
%     in place      zelrot_batch(in, angles, center, threads, out), into an
%                   output allocated once, before the timing
%     zelrot_rotate out = zelrot_rotate(in, angles, center, 'Threads', threads)
%     raw loop      zelrot(in, out(:, :, j), angles(j), 'linear', center) for
%                   every orientation j (out(:, :, :, j) for a volume), into
%                   the same preallocated output: one thread whatever the row
%     C++ batch     rotate_batch_2d / rotate_batch_3d from C++, into an output
%                   allocated once, the same thread count (CXX_PROGRAM, the
%                   program bench/batch_speed.cpp builds; left out when empty),
%                   run once per row before that row's Octave calls: starting
%                   a program forks Octave, after which the first write to
%                   each page of Octave's arrays costs a fault (about 1 us a
%                   page here, 17 ms for 64 MiB), which the untimed calls
%                   then take
%   Each figure is the median of REPEATS timed calls (default 7, and 5 for
%   1000 x 64^3, whose output is 1 GiB), after one untimed call, with the
%   lowest and highest beside it; within a repeat the Octave calls of a row
%   take turns, so that a change of load (the machine may be shared) falls
%   on all of them alike. Then the ratios of
%   the medians: allocating / in place (what the fresh output costs),
%   raw loop / in place (what the batch call gains over a loop of raw
%   calls), raw loop / zelrot_rotate (the same for the friendly call) and
%   in place / C++ (what the host adds). The machine's load is printed
%   before and after. After the timing, each row's outputs are checked to be
%   the allocating call's, so that every column did the same work.
%
%   Only the public calls are used, so the script runs on any build:
%     octave-cli --path <folder build_zelrot built into> --path bench \
%       --eval "octave_speed('build-bench/bench/zelrot_batch_speed')"
%   It needs about three times the largest output free (3 GiB for
%   1000 x 64^3) and skips a case the machine has no room for.
  if nargin < 1
    cxx_program = '';
  end
  if nargin < 2
    repeats = [];
  end
  every = nproc();
  thread_counts = unique([1 every]);
  % {name for the C++ program, label, size of the input, K, volume, repeats}
  cases = {
    'vol256',     '256^3 volume',   [256 256 256], 1,    true,  7
    'img4096',    '4096^2 image',   [4096 4096],   1,    false, 7
    'img512x64',  '64 x 512^2',     [512 512],     64,   false, 7
    'vol64x1000', '1000 x 64^3',    [64 64 64],    1000, true,  5
  };
  printf('zelrot_batch from Octave %s, %d threads reported; %s\n', OCTAVE_VERSION, every, ...
         strtrim(datestr(now, 'yyyy-mm-dd HH:MM:SS')));
  printf('load before: %s\n', load_text());
  printf(['milliseconds per call, median [lowest highest]; the raw loop runs on one thread ' ...
          'and is shown on both rows\n']);
  printf('%-14s %7s  %-22s %-22s %-22s %-22s %-22s\n', 'case', 'threads', 'allocating', ...
         'in place', 'zelrot_rotate', 'raw loop', 'C++ batch');
  ratios = {};
  for i = 1:rows(cases)
    [name, label, dims, k, volume, r] = cases{i, :};
    if ~isempty(repeats)
      r = repeats;
    end
    out_bytes = prod(dims) * k * 4;
    if 3 * out_bytes > available_bytes()
      printf('%-14s skipped: %.1f GiB available, %.1f GiB needed\n', label, ...
             available_bytes() / 2^30, 3 * out_bytes / 2^30);
      continue;
    end
    rand('state', i);
    in = single(rand(dims));
    j = (0:k - 1)';
    if volume
      angles = single([30 + 0.37 * j, 20 - 0.11 * j, 40 + 0.23 * j]);
      centre = single(floor(dims / 2));
    else
      angles = single(30 + 0.37 * j);
      centre = single((dims - 1) / 2);
    end
    out = zeros([dims k], 'single');

    raw = zeros(r, 1);
    for t = thread_counts
      times = zeros(r, 3);
      cxx = cxx_times(cxx_program, name, t, r);
      time_alloc(in, angles, centre, t);
      time_in_place(in, angles, centre, t, out);
      time_rotate(in, angles, centre, t);
      if t == 1
        time_raw(in, angles, centre, out, volume);
      end
      for rep = 1:r
        times(rep, 1) = time_alloc(in, angles, centre, t);
        times(rep, 2) = time_in_place(in, angles, centre, t, out);
        times(rep, 3) = time_rotate(in, angles, centre, t);
        if t == 1
          raw(rep) = time_raw(in, angles, centre, out, volume);
        end
      end
      printf('%-14s %7d  %-22s %-22s %-22s %-22s %-22s\n', label, t, figure_text(times(:, 1)), ...
             figure_text(times(:, 2)), figure_text(times(:, 3)), figure_text(raw), ...
             figure_text(cxx));
      m = median(times);
      cxx_median = NaN;
      if ~isempty(cxx)
        cxx_median = cxx(1);
      end
      ratios(end + 1, :) = {label, t, m(1) / m(2), median(raw) / m(2), median(raw) / m(3), ...
                            m(2) / cxx_median};
    end
    clear out;
    check_same_work(in, angles, centre, every, [dims k], volume, label);
  end
  printf('\nratios of the medians\n');
  printf('%-14s %7s  %20s %18s %23s %13s\n', 'case', 'threads', 'allocating/in place', ...
         'raw loop/in place', 'raw loop/zelrot_rotate', 'in place/C++');
  for i = 1:rows(ratios)
    printf('%-14s %7d  %20.2f %18.2f %23.2f %13.2f\n', ratios{i, :});
  end
  printf('load after: %s\n', load_text());
end

% Each timing calls the function itself, with no function handle between,
% and lets its result go only after the clock has stopped.
function t = time_alloc(in, angles, centre, threads)
  tic;
  r = zelrot_batch(in, angles, centre, threads);
  t = toc();
end

function t = time_in_place(in, angles, centre, threads, out)
  tic;
  zelrot_batch(in, angles, centre, threads, out);
  t = toc();
end

function t = time_rotate(in, angles, centre, threads)
  tic;
  r = zelrot_rotate(in, angles, centre, 'Threads', threads);
  t = toc();
end

% A contiguous page out(:, :, j) reaches the module as a view into out, so
% each raw call writes its page of the one preallocated output.
function t = time_raw(in, angles, centre, out, volume)
  k = rows(angles);
  tic;
  if k == 1
    zelrot(in, out, angles, 'linear', centre);
  elseif volume
    for j = 1:k
      zelrot(in, out(:, :, :, j), angles(j, :), 'linear', centre);
    end
  else
    for j = 1:k
      zelrot(in, out(:, :, j), angles(j), 'linear', centre);
    end
  end
  t = toc();
end

% The C++ program's median, lowest and highest of REPEATS calls, or nothing
% without the program.
function t = cxx_times(program, name, threads, repeats)
  t = [];
  if isempty(program)
    return;
  end
  [status, text] = system(sprintf('"%s" %s %d %d', program, name, threads, repeats));
  figures = sscanf(text, '%*s %*d %f %f %f');
  if status ~= 0 || numel(figures) ~= 3
    printf('C++ batch: %s failed: %s\n', program, strtrim(text));
    return;
  end
  t = figures(:)';
end

% Times in seconds as "median [lowest highest]" in milliseconds; the C++
% program's three figures come already reduced.
function text = figure_text(times)
  if isempty(times)
    text = '-';
  elseif size(times, 1) == 1 && numel(times) == 3
    text = sprintf('%.1f [%.1f %.1f]', times * 1e3);
  else
    text = sprintf('%.1f [%.1f %.1f]', median(times) * 1e3, min(times) * 1e3, max(times) * 1e3);
  end
end

% Untimed: the in-place output, the raw loop's and zelrot_rotate's are the
% allocating call's, sample for sample. The output is this function's own,
% so that filling it between the calls copies nothing.
function check_same_work(in, angles, centre, threads, out_size, volume, label)
  want = zelrot_batch(in, angles, centre, threads);
  out = zeros(out_size, 'single');
  out(:) = -1;
  zelrot_batch(in, angles, centre, threads, out);
  ok = isequal(out, want);
  out(:) = -1;
  time_raw(in, angles, centre, out, volume);
  ok = ok && isequal(out, want);
  ok = ok && isequal(zelrot_rotate(in, angles, centre, 'Threads', threads), want);
  if ~ok
    error('octave_speed:work', 'octave_speed: %s: the calls did not write the same samples', label);
  end
end

function text = load_text()
  parts = strsplit(strtrim(fileread('/proc/loadavg')), ' ');
  text = sprintf('load average %s %s %s (1, 5, 15 min), %.1f GiB memory available', ...
                 parts{1:3}, available_bytes() / 2^30);
end

function bytes = available_bytes()
  info = fileread('/proc/meminfo');
  kib = sscanf(regexp(info, 'MemAvailable:\s*(\d+)', 'tokens', 'once'){1}, '%d');
  bytes = kib * 1024;
end
