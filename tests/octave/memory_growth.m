function memory_growth(moddir, calls)
% Prints how much the Octave process grows over many calls of the module:
% a good call, and a call refused after the interpolation text was read
% (sizes differ). Linux only (reads VmRSS from /proc/self/status). Not a
% test: a figure to look at. From the build tree:
%   cd build && octave-cli --path ../tests/octave --eval "memory_growth('tests/octave/module')"
  if nargin < 2
    calls = 200000;
  end
  use_module(make_absolute_filename(moddir));
  in = single(reshape(1:64, 8, 8));
  out = zeros(8, 'single');
  small = zeros(8, 7, 'single');
  angle = single(30);
  centre = single([3.5 3.5]);
  % Warm up, so that what Octave allocates once is not counted.
  for i = 1:1000
    zelrot(in, out, angle, 'linear', centre);
    try
      zelrot(in, small, angle, 'linear', centre);
    catch
    end
  end
  start = rss_kib();
  for i = 1:calls
    zelrot(in, out, angle, 'linear', centre);
  end
  good = rss_kib() - start;
  start = rss_kib();
  for i = 1:calls
    try
      zelrot(in, small, angle, 'linear', centre);
    catch
    end
  end
  refused = rss_kib() - start;
  printf('%d calls: good calls grow the process by %d KiB (%.1f bytes a call), ', ...
         calls, good, good * 1024 / calls);
  printf('refused calls by %d KiB (%.1f bytes a call)\n', refused, refused * 1024 / calls);
end

function kib = rss_kib()
  status = fileread('/proc/self/status');
  kib = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
