% OCTAVE_CALLS  The cost of one call through Octave on the smallest arrays.
%   Run with the module's folder on the path (scripts/bench.sh builds it with
%   build_zelrot into build-bench/octave/):
%
%     octave-cli --eval "addpath('build-bench/octave'); addpath('bench'); octave_calls"
%
%   Times the raw call zelrot(in, out, angles, 'linear', centre) into an
%   output allocated once, and zelrot_batch(in, angles, centre, threads) with
%   one orientation on one thread and on every thread (it allocates and
%   returns its output, so that allocation is part of its cost), on 1 x 1,
%   64^2, 1^3, 8^3 and 16^3, each turned about the middle (30 degrees; 3-D
%   (30, 20, 40)). Each figure is the median over batches of calls of about
%   20 ms each. Prints one JSON object a line.
function octave_calls()
  shapes = {'1x1', [1 1]; '64^2', [64 64]; '1^3', [1 1 1]; '8^3', [8 8 8]; '16^3', [16 16 16]};
  have_batch = exist('zelrot_batch') == 3;
  every = nproc();
  printf('{"what": "octave", "threads": %d, "zelrot_batch": %s}\n', every, ...
         ifelse_text(have_batch, 'true', 'false'));
  for s = 1:rows(shapes)
    name = shapes{s, 1};
    dims = shapes{s, 2};
    in = rand(dims, 'single');
    out = zeros(dims, 'single');
    if numel(dims) == 2
      angles = single(30);
    else
      angles = single([30 20 40]);
    end
    centre = single((dims - 1) / 2);
    report(name, 'raw', 1, time_raw(in, out, angles, centre));
    if have_batch
      for threads = unique([1 every])
        report(name, 'batch', threads, time_batch(in, angles, centre, threads));
      end
    end
  end
end

% Each timing loop calls the function itself (no function handle in
% between, whose own cost would be counted).
function t = time_raw(in, out, angles, centre)
  n = 1;
  times = [];
  while isempty(times)
    tic;
    for i = 1:n
      zelrot(in, out, angles, 'linear', centre);
    end
    if toc() > 0.02 || n >= 1e6
      times = zeros(1, 7);
    else
      n = n * 4;
    end
  end
  for b = 1:numel(times)
    tic;
    for i = 1:n
      zelrot(in, out, angles, 'linear', centre);
    end
    times(b) = toc() / n;
  end
  t = [median(times), min(times), n * numel(times)];
end

function t = time_batch(in, angles, centre, threads)
  n = 1;
  times = [];
  while isempty(times)
    tic;
    for i = 1:n
      r = zelrot_batch(in, angles, centre, threads);
    end
    if toc() > 0.02 || n >= 1e6
      times = zeros(1, 7);
    else
      n = n * 4;
    end
  end
  for b = 1:numel(times)
    tic;
    for i = 1:n
      r = zelrot_batch(in, angles, centre, threads);
    end
    times(b) = toc() / n;
  end
  t = [median(times), min(times), n * numel(times)];
end

function report(shape, call, threads, t)
  printf(['{"what": "octave", "shape": "%s", "call": "%s", "threads": %d, ', ...
          '"us_per_call": %.6g, "best_us_per_call": %.6g, "calls": %d}\n'], ...
         shape, call, threads, t(1) * 1e6, t(2) * 1e6, t(3));
end

function text = ifelse_text(condition, yes, no)
  if condition
    text = yes;
  else
    text = no;
  end
end
