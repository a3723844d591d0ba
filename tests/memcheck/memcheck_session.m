function memcheck_session(moddir)
% The Octave session that scripts/memcheck.sh runs under valgrind: the module
% built into moddir, every message it gives (test_messages), then one 2-D and
% one 3-D call checked against results known exactly.
  test_messages(moddir);

  % 2-D, angle 0 and a whole-numbered centre: an exact copy.
  in = img(9, 7);
  out = zeros(size(in), 'single');
  zelrot(in, out, single(0), 'linear', single([4 3]));
  assert(same_bits(out, in), '2-D copy differs');
  % 2-D at 30 degrees: every sample written, the input untouched.
  out = nan(size(in), 'single');
  zelrot(in, out, single(30), 'linear', single([4 3]));
  assert(!any(isnan(out(:))) && same_bits(in, img(9, 7)), '2-D turn');

  % 3-D, a quarter turn about z (exact in 3-D) about a whole-numbered centre:
  % output (x, y, z) = input (c + (y - c), c - (x - c), z).
  vol = img(5, 5, 3);
  out = zeros(size(vol), 'single');
  zelrot(vol, out, single([90 0 0]), 'linear', single([2 2 1]));
  expected = zeros(size(vol), 'single');
  for x = 0:4
    for y = 0:4
      expected(x + 1, y + 1, :) = vol(y + 1, 4 - x + 1, :);
    end
  end
  assert(same_bits(out, expected), '3-D quarter turn differs');
  disp('memcheck session: all calls done');
end
